// Bessel functions J, Y, I, K of any real order and the Airy functions, for a real argument.
// Nothing raises except a cancel through the breath function: undefined values are NaN or
// infinities.
#pragma once

double BesselJ0(double x);
double BesselJ1(double x);
double BesselY0(double x);
double BesselY1(double x);
double BesselI0(double x);
double BesselI1(double x);
double BesselK0(double x);
double BesselK1(double x);

// Any real order of magnitude up to 1e6; an order that is NaN or beyond gives NaN. A non-integer
// order has a value only for x > 0. Each call breathes once, so a loop of them can be cancelled.
double GenBesselJ(double order, double x);
double GenBesselY(double order, double x);
double GenBesselI(double order, double x);
double GenBesselK(double order, double x);

void Airy(double x, double* ai, double* bi);
double AiryAi(double x);
double AiryBi(double x);
