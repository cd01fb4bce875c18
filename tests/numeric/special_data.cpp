/*
 * Turns tab-separated table rows into checks of the numeric functions. A row is parsed into a
 * SpecialRow, evaluated by the function its first field names, and compared in the way its last
 * fields ask for. A raised error is caught and kept as a code in the result, so a row can expect
 * an error just as it can expect a value. CheckRow returns an empty string for a match and
 * otherwise a message with the row's line in the file.
 */
#include "special_data.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/errors.h"
#include "core/real_to_int.h"
#include "core/special_reals.h"
#include "numeric/builtin_values.h"
#include "numeric/gamma.h"
#include "numeric/predefined_constants.h"
#include "numeric/stack_arith.h"
#include "numeric/value_stack.h"

namespace {

double Number(const std::string& s) {
  if (s == "-") return oNAN;
  return std::strtod(s.c_str(), nullptr);  // reads inf, -inf and nan as well
}

int32_t Int(double x) { return oRealToInt32(x); }

// NaN matches NaN here, unlike with ==, so a table can expect an undefined result. Zeros of either
// sign match.
bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// 17 significant digits tell any two doubles apart. The sign is taken from the sign bit and the
// size from fabs, so 1 and -2 give "1 - 2i" and a negative zero still shows its minus.
std::string Show(cx v) {
  std::ostringstream o;
  o.precision(17);
  o << v.re << (std::signbit(v.im) ? " - " : " + ") << std::fabs(v.im) << "i";
  return o.str();
}

// The factorial operator as the calculator applies it: on the value stack.
cx FactorialOnStack(bool complex, cx arg) {
  // Clears whatever an earlier row left on the stack, for instance after an error.
  InitNumStack();
  if (complex) {
    PushComplex(arg);
  } else {
    PushReal(arg.re);
  }
  FactStack();
  return complex ? PopComplex() : cx{PopReal(), 0.0};
}

}  // namespace

std::vector<SpecialRow> ReadSpecialRows(const std::string& file) {
  std::vector<SpecialRow> rows;
  // A file that cannot be opened gives no rows and no error; the caller has to check the count.
  std::ifstream in(file);
  std::string line;
  int32_t n = 0;
  while (std::getline(in, line)) {
    // Skipped lines are counted too, so the number in a message is the line in the file.
    ++n;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string item;
    while (std::getline(ss, item, '\t')) f.push_back(item);
    if (f.size() != 7 && f.size() != 8) continue;  // the reference file carries a tolerance column
    SpecialRow r;
    r.line = n;
    r.what = f[0];
    r.order = Number(f[1]);
    // A "-" as imaginary part selects the real function. The part is then set to 0, since Number
    // would make it NaN.
    r.realPath = f[3] == "-";
    r.arg = cx{Number(f[2]), r.realPath ? 0.0 : Number(f[3])};
    r.expected = cx{Number(f[4]), Number(f[5])};
    // Both layouts end up in one form: the fields "rel" and "1e-12" become "rel:1e-12".
    r.compare = f.size() == 8 ? f[6] + ":" + f[7] : f[6];
    rows.push_back(r);
  }
  return rows;
}

SpecialResult EvaluateRow(const SpecialRow& row) {
  // The value stays NaN if the evaluation raises before assigning it.
  SpecialResult res{0, false, cx{oNAN, 0.0}};
  double x = row.arg.re;
  res.error = oCatchError([&] {
    const std::string& w = row.what;
    if (w == "fn") {
      // For "fn" rows the order column holds the function's id, not an order.
      int32_t id = Int(row.order);
      res.value = row.realPath ? cx{EvRealFunction(id, x), 0.0} : EvComplexFunction(id, row.arg);
    } else if (w == "fact") {
      FactValue v = FactorialOf(Int(x));
      res.isLong = v.isLong;
      res.value = cx{v.AsReal(), 0.0};
    } else if (w == "gamma") {
      res.value = cx{EvRealFunction(kFnGamma, x), 0.0};
    } else if (w == "cgamma") {
      res.value = EvComplexFunction(kFnGamma, row.arg);
    } else if (w == "xfact" || w == "cfact") {
      res.value = FactorialOnStack(w == "cfact", row.arg);
    } else if (w == "J" || w == "Y" || w == "I" || w == "K") {
      int32_t id = w == "J" ? kFnBesselJ : w == "Y" ? kFnBesselY : w == "I" ? kFnBesselI : kFnBesselK;
      res.value = cx{BesselOfOrder(id, row.order, x), 0.0};
    } else if (w == "Ai") {
      res.value = cx{EvRealFunction(kFnAiryAi, x), 0.0};
    } else if (w == "Bi") {
      res.value = cx{EvRealFunction(kFnAiryBi, x), 0.0};
    } else if (w == "const") {
      res.value = FixedConstantValue(Int(row.order));
    } else {
      // A misspelt name becomes an error code, which CheckRow reports unless the row expects that
      // code.
      oError(kErrBadData);
    }
  });
  return res;
}

std::string CheckRow(const SpecialRow& row, const SpecialResult& r) {
  const std::string& c = row.compare;
  std::string where = "line " + std::to_string(row.line) + " (" + row.what + "): ";
  // Error rows come first, because past this block any raised error is a failure.
  if (c.rfind("error:", 0) == 0) {
    int32_t code = std::atoi(c.c_str() + 6);
    if (r.error == code) return "";
    return where + "expected error " + std::to_string(code) + ", got " +
           (r.error ? "error " + std::to_string(r.error) : Show(r.value));
  }
  if (r.error) return where + "raised " + std::to_string(r.error);
  if (c == "exact" || c == "long") {
    if (c == "long" && !r.isLong) return where + "expected an exact long";
    if (c == "exact" && r.isLong) return where + "expected a real, got a long";
    if (Same(r.value.re, row.expected.re) && Same(r.value.im, row.expected.im)) return "";
    return where + "expected " + Show(row.expected) + ", got " + Show(r.value);
  }
  // Skips the four characters of "rel:" or "abs:".
  double tol = std::atof(c.c_str() + 4);
  double err = std::hypot(r.value.re - row.expected.re, r.value.im - row.expected.im);
  // Expecting 3 + 4i and getting an error of 0.001 gives 0.001 / 5 = 0.0002. An expected value of
  // 0 needs "abs:", as the division would leave no finite error.
  if (c.rfind("rel:", 0) == 0) err /= std::hypot(row.expected.re, row.expected.im);
  if (err <= tol) return "";
  std::ostringstream o;
  o << where << "expected " << Show(row.expected) << " within " << c << ", got " << Show(r.value)
    << " (error " << err << ")";
  return o.str();
}
