// The FLINT and Arb functions the program calls, each once: F(result, name, (parameters),
// (arguments)). A function used anywhere else must be added here (the link fails, naming it,
// until it is).
#pragma once

// Lists the FLINT functions as a table of macro calls, and the Arb functions likewise in a second
// table, so that one list can be expanded several ways by handing it a different F. The loader
// expands each list three times: into a struct of function pointers typed from the library's own
// declarations, into one symbol lookup per entry, and into extern "C" definitions that forward
// through that struct. Parameters and arguments are parenthesised so that their commas stay within
// one macro argument. The forwarding definitions load both libraries on the first call, so callers
// need no set-up step.
#define QUANTORA_FLINT_CALLS(F) \
  F(void, _fmpq_poly_set_length, (fmpq_poly_t poly, slong len), (poly, len)) \
  F(void, _fmpz_clear_mpz, (fmpz f), (f)) \
  F(__mpz_struct *, _fmpz_new_mpz, (), ()) \
  F(__mpz_struct *, _fmpz_promote, (fmpz_t f), (f)) \
  F(void, _fmpz_vec_set, (fmpz * vec1, const fmpz * vec2, slong len2), (vec1, vec2, len2)) \
  F(void, flint_free, (void * ptr), (ptr)) \
  F(char *, fmpq_get_str, (char * str, int b, const fmpq_t x), (str, b, x)) \
  F(void, fmpq_add, (fmpq_t res, const fmpq_t op1, const fmpq_t op2), (res, op1, op2)) \
  F(void, fmpq_add_si, (fmpq_t res, const fmpq_t op1, slong c), (res, op1, c)) \
  F(void, fmpq_addmul, (fmpq_t res, const fmpq_t op1, const fmpq_t op2), (res, op1, op2)) \
  F(void, fmpq_canonicalise, (fmpq_t res), (res)) \
  F(int, fmpq_cmp, (const fmpq_t x, const fmpq_t y), (x, y)) \
  F(void, fmpq_div, (fmpq_t res, const fmpq_t op1, const fmpq_t op2), (res, op1, op2)) \
  F(void, fmpq_div_2exp, (fmpq_t res, const fmpq_t x, ulong exp), (res, x, exp)) \
  F(void, fmpq_div_fmpz, (fmpq_t res, const fmpq_t op, const fmpz_t x), (res, op, x)) \
  F(void, fmpq_inv, (fmpq_t dest, const fmpq_t src), (dest, src)) \
  F(void, fmpq_mat_clear, (fmpq_mat_t mat), (mat)) \
  F(void, fmpq_mat_init, (fmpq_mat_t mat, slong rows, slong cols), (mat, rows, cols)) \
  F(slong, fmpq_mat_rref, (fmpq_mat_t B, const fmpq_mat_t A), (B, A)) \
  F(void, fmpq_mpoly_add, (fmpq_mpoly_t A, const fmpq_mpoly_t B, const fmpq_mpoly_t C, const fmpq_mpoly_ctx_t ctx), (A, B, C, ctx)) \
  F(void, fmpq_mpoly_add_si, (fmpq_mpoly_t A, const fmpq_mpoly_t B, slong c, const fmpq_mpoly_ctx_t ctx), (A, B, c, ctx)) \
  F(void, fmpq_mpoly_derivative, (fmpq_mpoly_t A, const fmpq_mpoly_t B, slong var, const fmpq_mpoly_ctx_t ctx), (A, B, var, ctx)) \
  F(int, fmpq_mpoly_divides, (fmpq_mpoly_t poly1, const fmpq_mpoly_t poly2, const fmpq_mpoly_t poly3, const fmpq_mpoly_ctx_t ctx), (poly1, poly2, poly3, ctx)) \
  F(int, fmpq_mpoly_factor, (fmpq_mpoly_factor_t f, const fmpq_mpoly_t A, const fmpq_mpoly_ctx_t ctx), (f, A, ctx)) \
  F(void, fmpq_mpoly_factor_clear, (fmpq_mpoly_factor_t f, const fmpq_mpoly_ctx_t ctx), (f, ctx)) \
  F(void, fmpq_mpoly_factor_init, (fmpq_mpoly_factor_t f, const fmpq_mpoly_ctx_t ctx), (f, ctx)) \
  F(int, fmpq_mpoly_gcd, (fmpq_mpoly_t G, const fmpq_mpoly_t A, const fmpq_mpoly_t B, const fmpq_mpoly_ctx_t ctx), (G, A, B, ctx)) \
  F(int, fmpq_mpoly_get_fmpq_poly, (fmpq_poly_t A, const fmpq_mpoly_t B, slong var, const fmpq_mpoly_ctx_t ctx), (A, B, var, ctx)) \
  F(void, fmpq_mpoly_get_term_coeff_fmpq, (fmpq_t c, const fmpq_mpoly_t A, slong i, const fmpq_mpoly_ctx_t ctx), (c, A, i, ctx)) \
  F(void, fmpq_mpoly_get_term_exp_ui, (ulong * exps, const fmpq_mpoly_t A, slong i, const fmpq_mpoly_ctx_t ctx), (exps, A, i, ctx)) \
  F(void, fmpq_mpoly_mul, (fmpq_mpoly_t A, const fmpq_mpoly_t B, const fmpq_mpoly_t C, const fmpq_mpoly_ctx_t ctx), (A, B, C, ctx)) \
  F(int, fmpq_mpoly_pow_ui, (fmpq_mpoly_t A, const fmpq_mpoly_t B, ulong k, const fmpq_mpoly_ctx_t ctx), (A, B, k, ctx)) \
  F(void, fmpq_mpoly_push_term_fmpq_ui, (fmpq_mpoly_t A, const fmpq_t c, const ulong * exp, const fmpq_mpoly_ctx_t ctx), (A, c, exp, ctx)) \
  F(void, fmpq_mpoly_reduce, (fmpq_mpoly_t A, const fmpq_mpoly_ctx_t ctx), (A, ctx)) \
  F(void, fmpq_mpoly_scalar_div_fmpq, (fmpq_mpoly_t A, const fmpq_mpoly_t B, const fmpq_t c, const fmpq_mpoly_ctx_t ctx), (A, B, c, ctx)) \
  F(void, fmpq_mpoly_scalar_mul_fmpq, (fmpq_mpoly_t A, const fmpq_mpoly_t B, const fmpq_t c, const fmpq_mpoly_ctx_t ctx), (A, B, c, ctx)) \
  F(void, fmpq_mpoly_set_fmpq, (fmpq_mpoly_t A, const fmpq_t c, const fmpq_mpoly_ctx_t ctx), (A, c, ctx)) \
  F(void, fmpq_mpoly_set_fmpq_poly, (fmpq_mpoly_t A, const fmpq_poly_t B, slong var, const fmpq_mpoly_ctx_t ctx), (A, B, var, ctx)) \
  F(void, fmpq_mpoly_sub, (fmpq_mpoly_t A, const fmpq_mpoly_t B, const fmpq_mpoly_t C, const fmpq_mpoly_ctx_t ctx), (A, B, C, ctx)) \
  F(void, fmpq_mul, (fmpq_t res, const fmpq_t op1, const fmpq_t op2), (res, op1, op2)) \
  F(void, fmpq_mul_si, (fmpq_t res, const fmpq_t op1, slong c), (res, op1, c)) \
  F(void, fmpq_poly_add, (fmpq_poly_t res, const fmpq_poly_t poly1, const fmpq_poly_t poly2), (res, poly1, poly2)) \
  F(void, fmpq_poly_clear, (fmpq_poly_t poly), (poly)) \
  F(void, fmpq_poly_compose, (fmpq_poly_t res, const fmpq_poly_t poly1, const fmpq_poly_t poly2), (res, poly1, poly2)) \
  F(void, fmpq_poly_content, (fmpq_t res, const fmpq_poly_t poly), (res, poly)) \
  F(void, fmpq_poly_derivative, (fmpq_poly_t res, const fmpq_poly_t poly), (res, poly)) \
  F(void, fmpq_poly_div, (fmpq_poly_t Q, const fmpq_poly_t poly1, const fmpq_poly_t poly2), (Q, poly1, poly2)) \
  F(void, fmpq_poly_divrem, (fmpq_poly_t Q, fmpq_poly_t R, const fmpq_poly_t poly1, const fmpq_poly_t poly2), (Q, R, poly1, poly2)) \
  F(int, fmpq_poly_equal, (const fmpq_poly_t poly1, const fmpq_poly_t poly2), (poly1, poly2)) \
  F(void, fmpq_poly_evaluate_fmpq, (fmpq_t res, const fmpq_poly_t poly, const fmpq_t a), (res, poly, a)) \
  F(void, fmpq_poly_fit_length, (fmpq_poly_t poly, slong len), (poly, len)) \
  F(void, fmpq_poly_gcd, (fmpq_poly_t G, const fmpq_poly_t A, const fmpq_poly_t B), (G, A, B)) \
  F(void, fmpq_poly_get_coeff_fmpq, (fmpq_t x, const fmpq_poly_t poly, slong n), (x, poly, n)) \
  F(void, fmpq_poly_init, (fmpq_poly_t poly), (poly)) \
  F(void, fmpq_poly_integral, (fmpq_poly_t res, const fmpq_poly_t poly), (res, poly)) \
  F(void, fmpq_poly_make_monic, (fmpq_poly_t res, const fmpq_poly_t poly), (res, poly)) \
  F(void, fmpq_poly_mul, (fmpq_poly_t res, const fmpq_poly_t poly1, const fmpq_poly_t poly2), (res, poly1, poly2)) \
  F(void, fmpq_poly_neg, (fmpq_poly_t poly1, const fmpq_poly_t poly2), (poly1, poly2)) \
  F(void, fmpq_poly_pow, (fmpq_poly_t rpoly, const fmpq_poly_t poly, ulong e), (rpoly, poly, e)) \
  F(void, fmpq_poly_rem, (fmpq_poly_t R, const fmpq_poly_t poly1, const fmpq_poly_t poly2), (R, poly1, poly2)) \
  F(void, fmpq_poly_resultant, (fmpq_t r, const fmpq_poly_t f, const fmpq_poly_t g), (r, f, g)) \
  F(void, fmpq_poly_scalar_div_fmpq, (fmpq_poly_t rop, const fmpq_poly_t op, const fmpq_t c), (rop, op, c)) \
  F(void, fmpq_poly_scalar_div_si, (fmpq_poly_t rop, const fmpq_poly_t op, slong c), (rop, op, c)) \
  F(void, fmpq_poly_scalar_mul_fmpq, (fmpq_poly_t rop, const fmpq_poly_t op, const fmpq_t c), (rop, op, c)) \
  F(void, fmpq_poly_scalar_mul_si, (fmpq_poly_t rop, const fmpq_poly_t op, slong c), (rop, op, c)) \
  F(void, fmpq_poly_set, (fmpq_poly_t poly1, const fmpq_poly_t poly2), (poly1, poly2)) \
  F(void, fmpq_poly_set_coeff_fmpq, (fmpq_poly_t poly, slong n, const fmpq_t x), (poly, n, x)) \
  F(void, fmpq_poly_set_coeff_fmpz, (fmpq_poly_t poly, slong n, const fmpz_t x), (poly, n, x)) \
  F(void, fmpq_poly_set_coeff_si, (fmpq_poly_t poly, slong n, slong x), (poly, n, x)) \
  F(void, fmpq_poly_set_fmpq, (fmpq_poly_t poly, const fmpq_t x), (poly, x)) \
  F(void, fmpq_poly_set_fmpz_poly, (fmpq_poly_t rop, const fmpz_poly_t op), (rop, op)) \
  F(void, fmpq_poly_set_si, (fmpq_poly_t poly, slong x), (poly, x)) \
  F(void, fmpq_poly_sub, (fmpq_poly_t res, const fmpq_poly_t poly1, const fmpq_poly_t poly2), (res, poly1, poly2)) \
  F(void, fmpq_poly_sub_fmpq, (fmpq_poly_t res, const fmpq_poly_t poly, const fmpq_t c), (res, poly, c)) \
  F(void, fmpq_poly_swap, (fmpq_poly_t poly1, fmpq_poly_t poly2), (poly1, poly2)) \
  F(void, fmpq_poly_xgcd, (fmpq_poly_t G, fmpq_poly_t S, fmpq_poly_t T, const fmpq_poly_t A, const fmpq_poly_t B), (G, S, T, A, B)) \
  F(void, fmpq_poly_zero, (fmpq_poly_t poly), (poly)) \
  F(void, fmpq_pow_si, (fmpq_t rop, const fmpq_t op, slong e), (rop, op, e)) \
  F(void, fmpq_set_fmpz_frac, (fmpq_t res, const fmpz_t p, const fmpz_t q), (res, p, q)) \
  F(void, fmpq_set_si, (fmpq_t res, slong p, ulong q), (res, p, q)) \
  F(void, fmpq_sub, (fmpq_t res, const fmpq_t op1, const fmpq_t op2), (res, op1, op2)) \
  F(void, fmpq_sub_si, (fmpq_t res, const fmpq_t op1, slong c), (res, op1, c)) \
  F(void, fmpq_submul, (fmpq_t res, const fmpq_t op1, const fmpq_t op2), (res, op1, op2)) \
  F(void, fmpz_abs, (fmpz_t f1, const fmpz_t f2), (f1, f2)) \
  F(ulong, fmpz_bits, (const fmpz_t f), (f)) \
  F(int, fmpz_cmp_si, (const fmpz_t f, slong g), (f, g)) \
  F(int, fmpz_cmpabs, (const fmpz_t f, const fmpz_t g), (f, g)) \
  F(void, fmpz_divexact, (fmpz_t f, const fmpz_t g, const fmpz_t h), (f, g, h)) \
  F(int, fmpz_equal, (const fmpz_t f, const fmpz_t g), (f, g)) \
  F(void, fmpz_factor, (fmpz_factor_t factor, const fmpz_t n), (factor, n)) \
  F(void, fmpz_factor_clear, (fmpz_factor_t factor), (factor)) \
  F(void, fmpz_factor_init, (fmpz_factor_t factor), (factor)) \
  F(int, fmpz_factor_trial_range, (fmpz_factor_t factor, const fmpz_t n, ulong start, ulong num_primes), (factor, n, start, num_primes)) \
  F(int, fmpz_fits_si, (const fmpz_t f), (f)) \
  F(void, fmpz_gcd, (fmpz_t f, const fmpz_t g, const fmpz_t h), (f, g, h)) \
  F(double, fmpz_get_d, (const fmpz_t f), (f)) \
  F(char *, fmpz_get_str, (char * str, int b, const fmpz_t f), (str, b, f)) \
  F(slong, fmpz_get_si, (const fmpz_t f), (f)) \
  F(ulong, fmpz_get_ui, (const fmpz_t f), (f)) \
  F(int, fmpz_is_square, (const fmpz_t f), (f)) \
  F(void, fmpz_lcm, (fmpz_t f, const fmpz_t g, const fmpz_t h), (f, g, h)) \
  F(void, fmpz_mpoly_clear, (fmpz_mpoly_t A, const fmpz_mpoly_ctx_t ctx), (A, ctx)) \
  F(void, fmpz_mpoly_combine_like_terms, (fmpz_mpoly_t A, const fmpz_mpoly_ctx_t ctx), (A, ctx)) \
  F(void, fmpz_mpoly_ctx_clear, (fmpz_mpoly_ctx_t ctx), (ctx)) \
  F(void, fmpz_mpoly_ctx_init, (fmpz_mpoly_ctx_t ctx, slong nvars, const ordering_t ord), (ctx, nvars, ord)) \
  F(int, fmpz_mpoly_equal, (const fmpz_mpoly_t A, const fmpz_mpoly_t B, const fmpz_mpoly_ctx_t ctx), (A, B, ctx)) \
  F(int, fmpz_mpoly_equal_ui, (const fmpz_mpoly_t A, ulong c, const fmpz_mpoly_ctx_t ctx), (A, c, ctx)) \
  F(void, fmpz_mpoly_gen, (fmpz_mpoly_t poly, slong i, const fmpz_mpoly_ctx_t ctx), (poly, i, ctx)) \
  F(void, fmpz_mpoly_init, (fmpz_mpoly_t A, const fmpz_mpoly_ctx_t ctx), (A, ctx)) \
  F(void, fmpz_mpoly_set, (fmpz_mpoly_t A, const fmpz_mpoly_t B, const fmpz_mpoly_ctx_t ctx), (A, B, ctx)) \
  F(void, fmpz_mpoly_set_ui, (fmpz_mpoly_t A, ulong c, const fmpz_mpoly_ctx_t ctx), (A, c, ctx)) \
  F(void, fmpz_mpoly_sort_terms, (fmpz_mpoly_t A, const fmpz_mpoly_ctx_t ctx), (A, ctx)) \
  F(void, fmpz_mul, (fmpz_t f, const fmpz_t g, const fmpz_t h), (f, g, h)) \
  F(void, fmpz_poly_clear, (fmpz_poly_t poly), (poly)) \
  F(void, fmpz_poly_factor, (fmpz_poly_factor_t fac, const fmpz_poly_t G), (fac, G)) \
  F(void, fmpz_poly_factor_clear, (fmpz_poly_factor_t fac), (fac)) \
  F(void, fmpz_poly_factor_init, (fmpz_poly_factor_t fac), (fac)) \
  F(void, fmpz_poly_factor_squarefree, (fmpz_poly_factor_t fac, const fmpz_poly_t F), (fac, F)) \
  F(void, fmpz_poly_fit_length, (fmpz_poly_t poly, slong len), (poly, len)) \
  F(void, fmpz_poly_init, (fmpz_poly_t poly), (poly)) \
  F(void, fmpz_poly_primitive_part, (fmpz_poly_t res, const fmpz_poly_t poly), (res, poly)) \
  F(void, fmpz_pow_ui, (fmpz_t f, const fmpz_t g, ulong exp), (f, g, exp)) \
  F(int, fmpz_root, (fmpz_t r, const fmpz_t f, slong n), (r, f, n)) \
  F(void, fmpz_set, (fmpz_t f, const fmpz_t g), (f, g)) \
  F(void, fmpz_set_d, (fmpz_t f, double c), (f, c)) \
  F(int, fmpz_set_str, (fmpz_t f, const char * str, int b), (f, str, b)) \
  F(int, fmpz_sgn, (const fmpz_t f), (f)) \
  F(void, fmpz_sqrt, (fmpz_t f, const fmpz_t g), (f, g)) \
  F(slong, mpoly_degree_si, (const ulong * poly_exps, slong len, ulong bits, slong var, const mpoly_ctx_t mctx), (poly_exps, len, bits, var, mctx)) \
  F(slong, mpoly_total_degree_si, (const ulong * exps, slong len, ulong bits, const mpoly_ctx_t mctx), (exps, len, bits, mctx))

// These entries are looked up in the handle opened from the Arb soname, after the FLINT list has
// been resolved, so an entry belongs in the list of the library that exports it. The third group
// declares what the definition receives and the fourth what it passes on. Two arguments of one
// type swapped there would still compile: for arb_add, writing (z, y, x, prec) goes unnoticed, but
// the same slip in fmpq_sub of the list above would turn a - b into b - a. A name entered twice is
// defined twice and does not compile.
#define QUANTORA_ARB_CALLS(F) \
  F(void, _acb_vec_clear, (acb_ptr v, slong n), (v, n)) \
  F(acb_ptr, _acb_vec_init, (slong n), (n)) \
  F(void, arb_add, (arb_t z, const arb_t x, const arb_t y, slong prec), (z, x, y, prec)) \
  F(void, arb_clear, (arb_t x), (x)) \
  F(void, arb_fmpz_div_fmpz, (arb_t z, const fmpz_t x, const fmpz_t y, slong prec), (z, x, y, prec)) \
  F(void, arb_fmpz_poly_complex_roots, (acb_ptr roots, const fmpz_poly_t poly, int flags, slong target_prec), (roots, poly, flags, target_prec)) \
  F(int, arb_is_negative, (const arb_t x), (x)) \
  F(int, arb_is_positive, (const arb_t x), (x)) \
  F(void, arb_mul, (arb_t z, const arb_t x, const arb_t y, slong prec), (z, x, y, prec)) \
  F(double, arf_get_d, (const arf_t x, int rnd), (x, rnd))
