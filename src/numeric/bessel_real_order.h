// Bessel functions of real order with their derivatives: J, Y and I, K for x > 0 and
// 0 <= order <= 1e6. Out of that range all four results are NaN.
#pragma once

// Temme's Gamma1(mu) and Gamma2(mu) by Chebyshev sums, with gampl = 1/Gamma(1 + mu) and
// gammi = 1/Gamma(1 - mu); for |mu| > 1/2 or NaN, gam1 and gam2 are NaN.
void cheb(double mu, double* gam1, double* gam2, double* gampl, double* gammi);
void BesselJY(double x, double nu, double* J, double* Y, double* Jp, double* Yp);
void BesselIK(double x, double nu, double* I, double* K, double* Ip, double* Kp);
