// Leaves and number text. All number text is made and read with std::to_chars and
// std::from_chars, which never consult the process locale.
#include "expr/leaves.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/errors.h"
#include "core/memory.h"
#include "core/real_to_int.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/leaf_text.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "expr/wide_rational.h"

// Builds number and name leaves, classifies them, and converts between binary values and text.
// NewInt and NewReal store magnitudes: a negative number is a Negate node around a positive leaf,
// which is why many tests and readers here look below negations. EncodeNum turns typed text into
// an Integer or Real leaf in place, and DecodeInt and DecodeReal turn it back into text, with
// StringToReal and FormatReal doing the conversion for reals. This variable is shared state:
// FormatReal reads it in mode 0 and limits it to 1..17.
int32_t gDisplayedDigits = oREALDIGITS;

namespace {

Obj** NewIntNode(int32_t magnitude) {
  Obj** h = NewObj('i', 4);
  SetIntValue(h, magnitude);
  return h;
}

Obj** NewRealNode(double magnitude) {
  Obj** h = NewObj('r', 8);
  SetRealValue(h, magnitude);
  return h;
}

// The record is sized for the text at creation: 5 characters and their NUL take 8 bytes. Null text
// gives an empty leaf, and longer text is cut at kLeafTextSize - 1.
Obj** NewTextLeaf(uint8_t kind, const char* text) {
  Obj** h = NewObj(kind, LeafTextBytes(text ? strnlen(text, kLeafTextSize - 1) : 0));
  SetLeafText(h, text);
  return h;
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Under any number of '-', the leaf.
Obj** StripNegations(Obj** obj, int32_t* negations) {
  *negations = 0;
  // A Negate without a usable child ends the walk and is returned itself, so callers that test for
  // a number kind then refuse it.
  while (obj && (*obj)->type == oKind::Negate && (*obj)->count >= 1 && SubObj(obj, 0)) {
    obj = SubObj(obj, 0);
    ++*negations;
  }
  return obj;
}

// Compares binary leaves only. A NumberText leaf reading "1" does not match until EncodeNum has
// converted it.
bool LeafIs(Obj** obj, double v) {
  if (obj == nullptr) return false;
  if ((*obj)->type == oKind::Integer) return IntValue(obj) == v;
  if ((*obj)->type == oKind::Real) return RealValue(obj) == v;
  return false;
}

// printf("%-1.*g", digits, x), in the C conventions whatever the locale.
void FormatG(double x, int32_t digits, char* buf, size_t size) {
  // One byte is held back from to_chars so that the NUL always fits.
  auto r = std::to_chars(buf, buf + size - 1, x, std::chars_format::general, digits);
  *r.ptr = 0;
}

// The fewest significant digits that read back as exactly x, laid out as %.17g would lay
// them out (fixed unless the exponent is below -4 or above 16): 2.7 stays 2.7 where 17
// digits would write 2.7000000000000002, 100000 stays 100000, and nothing is lost.
void FormatShortest(double x, char* buf, size_t size) {
  char sci[40];
  auto r = std::to_chars(sci, sci + sizeof sci - 1, x, std::chars_format::scientific);
  *r.ptr = 0;
  const char* e = std::strchr(sci, 'e');
  const int32_t exponent = e ? static_cast<int32_t>(std::strtol(e + 1, nullptr, 10)) : 0;
  int32_t digits = 0;
  for (const char* p = sci; *p && p != e; ++p)
    if (IsDigit(static_cast<uint8_t>(*p))) ++digits;
  if (exponent < -4 || exponent > 16) {
    const size_t n = std::min(std::strlen(sci), size - 1);
    std::memcpy(buf, sci, n);
    buf[n] = 0;
    return;
  }
  // Enough decimals to reach the last significant digit. 1234.5 is 1.2345e+03, so 5 - 1 - 3 = 1
  // decimal; 100000 is 1e+05, where 1 - 1 - 5 is negative and becomes 0.
  const int32_t decimals = digits - 1 - exponent > 0 ? digits - 1 - exponent : 0;
  r = std::to_chars(buf, buf + size - 1, x, std::chars_format::fixed, decimals);
  *r.ptr = 0;
}

// True when every significant digit of the mantissa (the text before any 'e') is a 9: the
// digits were rounded from a run of nines, and one digit fewer gives the next number up.
bool AllNines(const char* text) {
  bool significant = false;
  for (const char* p = text; *p && *p != 'e'; ++p) {
    uint8_t c = static_cast<uint8_t>(*p);
    if (!IsDigit(c)) continue;
    // Leading zeros are passed over, so 0.999 counts as all nines, while a plain 0 has no
    // significant digit and gives false.
    if (c == '0' && !significant) continue;
    significant = true;
    if (c != '9') return false;
  }
  return significant;
}

}  // namespace

Obj** NewUnk() { return NewObj('?', 0); }

Obj** NewWild(uint8_t letter) {
  Obj** h = NewObj('`', 4);
  KindData(*h)[0] = letter;
  return h;
}

Obj** NewNum(const char* text) { return NewTextLeaf('n', text); }

Obj** NewInfinity() { return NewPredef(kPredefInfinity); }

Obj** NewInt(int32_t v) {
  // The magnitude of INT32_MIN does not fit an int32_t, so this one value becomes a Negate around
  // a Real leaf of 2147483648.
  if (v == INT32_MIN) return NewReal(static_cast<double>(v));
  if (v < 0) return nNegate(NewIntNode(-v));
  return NewIntNode(v);
}

// Picks the simplest node for x: the predefined infinity, an Unknown for NaN, an Integer when x is
// a whole number within rounding error, otherwise a Real.
Obj** NewReal(double x) {
  if (std::isinf(x)) {
    Obj** inf = NewInfinity();
    return x < 0 ? nNegate(inf) : inf;
  }
  if (std::isnan(x)) return NewUnk();
  // Zero must leave here, since the relative test below would divide 0 by 0. Negative zero becomes
  // plain 0 too.
  if (x == 0) return NewIntNode(0);
  int32_t n = oRealToInt32(std::floor(x + 0.5));
  // INT32_MIN is taken to mean that no usable integer was found, and x stays a Real.
  if (n != INT32_MIN) {
    double dn = n;
    // The difference is measured relative to the sum. For x = 0.3, n is 0 and the ratio is 1, so
    // small values are never collapsed to zero.
    if (std::fabs((dn - x) / (x + dn)) < 0.01 * oROUNDOFFERROR) {
      return n < 0 ? nNegate(NewIntNode(-n)) : NewIntNode(n);
    }
  }
  return x < 0 ? nNegate(NewRealNode(-x)) : NewRealNode(x);
}

Obj** NewComplex(double re, double im) {
  // Both parts zero: plain 0 (the ratio tests below would both fail on 0/0).
  if (re == 0 && im == 0) return NewReal(re);
  // With re = 0 and im = 2 this ratio is infinite and the test fails; the next ratio is 0, which
  // yields 2 times i without a real part.
  if (std::fabs(im / re) < oROUNDOFFERROR) return NewReal(re);
  if (std::fabs(re / im) < oROUNDOFFERROR) {
    ObjHolder coef(NewReal(im));
    Obj** i = NewPredef(kPredefI);
    return nTimes(coef.release(), i);
  }
  // Each finished part stays in a holder while the next is built, and is released only into the
  // call that joins it to the tree.
  ObjHolder real(NewReal(re));
  ObjHolder coef(NewReal(im));
  Obj** i = NewPredef(kPredefI);
  Obj** imag = nTimes(coef.release(), i);
  return nPlus(real.release(), imag);
}

Obj** nMOne() { return nNegate(NewIntNode(1)); }

bool IsOne(Obj** obj) { return LeafIs(obj, 1.0); }
bool IsTwo(Obj** obj) { return LeafIs(obj, 2.0); }

// Matches exactly one Negate directly around a binary 1; deeper nesting does not count.
bool IsMOne(Obj** obj) {
  return obj && (*obj)->type == oKind::Negate && (*obj)->count >= 1 && IsOne(SubObj(obj, 0));
}

bool IsZero(Obj** obj) {
  int32_t negations;
  return LeafIs(StripNegations(obj, &negations), 0.0);
}

// Looks below at most one Negate and accepts only a binary Integer leaf. IsInt differs both ways:
// it takes digit text as well, but no Negate.
bool IsInteger(Obj** obj) {
  if (obj && (*obj)->type == oKind::Negate && (*obj)->count >= 1) obj = SubObj(obj, 0);
  return obj && (*obj)->type == oKind::Integer;
}

bool IsReal(Obj** obj) {
  if (obj && (*obj)->type == oKind::Negate && (*obj)->count >= 1) obj = SubObj(obj, 0);
  return obj && (*obj)->type == oKind::Real;
}

bool IsUnk(Obj** obj) { return obj && (*obj)->type == oKind::Unknown; }

bool IsIntegerText(const char* text) {
  size_t n = strlen(text);
  // Nine digits reach at most 999999999, so callers can parse accepted text into an int32_t
  // without overflow. The ten digits of 2147483647 are already refused.
  if (n == 0 || n > 9) return false;
  for (size_t k = 0; k < n; ++k) {
    if (!IsDigit(static_cast<uint8_t>(text[k]))) return false;
  }
  return true;
}

// Tells whether a digits-only integer would change when stored as a double. 9007199254740993 reads
// as 9007199254740992, so the texts differ and the result is true. Leading zeros are skipped
// because the printed value has none.
bool IsInexactIntegerText(const char* text) {
  while (*text == '0' && text[1] != 0) ++text;
  const size_t n = strlen(text);
  // Every integer of at most 15 digits is a double exactly.
  if (n <= static_cast<size_t>(oREALDIGITS)) return false;
  for (size_t k = 0; k < n; ++k)
    if (!IsDigit(static_cast<uint8_t>(text[k]))) return false;
  const double x = StringToReal(text);
  if (!std::isfinite(x)) return true;
  // The double's own value, every digit of it: an integer that far out is one exactly.
  char exact[400];
  // The largest double has 309 digits before the point, which fits. With no decimals there is no
  // decimal point for the locale to alter.
  std::snprintf(exact, sizeof exact, "%.0f", x);
  return std::strcmp(exact, text) != 0;
}

// Accepts "?", infinity with or without a minus, and unsigned decimals such as "5." or ".5". Other
// negative numbers are refused, since their sign belongs in a Negate node.
bool IsNumberText(const char* text) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  if (strcmp(text, "?") == 0) return true;
  if (p[0] == kInfinityChar && p[1] == 0) return true;
  if (p[0] == '-' && p[1] == kInfinityChar && p[2] == 0) return true;
  int32_t digits = 0;
  while (IsDigit(*p)) ++p, ++digits;
  if (*p == '.') {
    ++p;
    while (IsDigit(*p)) ++p, ++digits;
  }
  if (digits == 0) return false;
  // Digits after the mark are optional, so a number whose exponent is still being typed passes;
  // StringToReal drops the unfinished part.
  if (*p == kExponentMark) {
    ++p;
    if (*p == '-' || *p == '+') ++p;
    while (IsDigit(*p)) ++p;
  }
  return *p == 0;
}

bool IsInt(Obj** obj) {
  if (obj == nullptr) return false;
  if ((*obj)->type == oKind::Integer) return true;
  return (*obj)->type == oKind::NumberText && IsIntegerText(LeafText(obj));
}

bool IsCoefficient(Obj** obj) {
  // The recursion goes as deep as the nested Negate and Quotient nodes, so the stack is checked at
  // each level.
  oCheckStack();
  if (obj == nullptr) return false;
  switch (static_cast<oKind>((*obj)->type)) {
    case oKind::Integer: case oKind::NumberText: case oKind::Real:
      return true;
    case oKind::Negate:
      return (*obj)->count >= 1 && IsCoefficient(SubObj(obj, 0));
    case oKind::Quotient:
      return (*obj)->count >= 2 && IsCoefficient(SubObj(obj, 0)) && IsCoefficient(SubObj(obj, 1));
    default:
      return false;
  }
}

// True for one character followed by nothing but primes: x and x'' pass, xy does not.
bool OneCharSym(const char* name) {
  if (name[0] == 0) return false;
  for (const char* p = name + 1; *p; ++p) {
    if (*p != '\'') return false;
  }
  return true;
}

// buf needs 12 bytes: "-2147483648" is 11 characters plus the NUL.
void FormatInt(int32_t v, char* buf) {
  auto r = std::to_chars(buf, buf + 11, v);
  *r.ptr = 0;
}

// Mode 0 writes the displayed number of digits, mode 1 the shortest text that reads back exactly
// unless 17 digits come out as all nines, and any other mode oREALDIGITS - 1 digits.
void FormatReal(double x, char* buf, bool keepE, int32_t mode) {
  if (std::isnan(x)) {
    strcpy(buf, "?");
    return;
  }
  if (std::isinf(x)) {
    char* p = buf;
    if (x < 0) *p++ = '-';
    *p++ = static_cast<char>(kInfinityChar);
    *p = 0;
    return;
  }
  char text[40];
  if (mode == 0) {
    int32_t digits = gDisplayedDigits < 1 ? 1 : gDisplayedDigits > 17 ? 17 : gDisplayedDigits;
    FormatG(x, digits, text, sizeof text);
    // Fifteen nines after "0." become 1 when formatted with one digit fewer. A value such as 99
    // passes AllNines too, but prints the same either way.
    if (digits == oREALDIGITS && AllNines(text)) FormatG(x, digits - 1, text, sizeof text);
  } else if (mode == 1) {
    FormatG(x, 17, text, sizeof text);
    if (AllNines(text)) FormatG(x, oREALDIGITS - 1, text, sizeof text);
    else FormatShortest(x, text, sizeof text);
  } else {
    FormatG(x, oREALDIGITS - 1, text, sizeof text);
  }
  // Exponent: the mark (unless the caller wants 'e'), no '+', no leading zeros.
  char* out = buf;
  const char* p = text;
  for (; *p && *p != 'e'; ++p) *out++ = *p;
  if (*p == 'e') {
    *out++ = keepE ? 'e' : static_cast<char>(kExponentMark);
    // 1.5e-07 comes out as 1.5, the mark and -7; 1e+20 as 1, the mark and 20.
    ++p;
    if (*p == '+') ++p;
    else if (*p == '-') *out++ = *p++;
    while (*p == '0' && IsDigit(static_cast<uint8_t>(p[1]))) ++p;
    while (*p) *out++ = *p++;
  }
  *out = 0;
}

double StringToReal(const char* text) {
  const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
  if (strcmp(text, "?") == 0) return std::numeric_limits<double>::quiet_NaN();
  if (t[0] == kInfinityChar) return std::numeric_limits<double>::infinity();
  if (t[0] != 0 && t[1] == kInfinityChar) return -std::numeric_limits<double>::infinity();
  char copy[kLeafTextSize + 1];
  size_t n = 0;
  // ".5" is read as "0.5". This extra character is why copy is one byte longer than kLeafTextSize.
  if (t[0] == '.') copy[n++] = '0';
  for (size_t k = 0; t[k] && k < kLeafTextSize - 1; ++k) copy[n++] = static_cast<char>(t[k]);
  copy[n] = 0;
  if (char* mark = strchr(copy, static_cast<char>(kExponentMark))) *mark = 'e';
  // An exponent not yet typed.
  size_t len = strlen(copy);
  if (len >= 1 && copy[len - 1] == 'e') copy[--len] = 0;
  else if (len >= 2 && copy[len - 2] == 'e' && (copy[len - 1] == '+' || copy[len - 1] == '-')) copy[len -= 2] = 0;
  const char* first = copy;
  if (*first == '+') ++first;  // from_chars takes no '+'; the C reader did
  double v = 0.0;
  // Only the leading part that forms a number is read, and the rest is ignored. Text that does not
  // start with a number gives 0.
  auto r = std::from_chars(first, copy + len, v);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the C reader gave infinity or zero.
    const char* e = strchr(copy, 'e');
    // from_chars leaves v untouched when out of range, so the exponent's sign decides: 1e-400
    // becomes 0 and 1e400 infinity.
    bool negExponent = e && e[1] == '-';
    bool negative = *first == '-';
    v = negExponent ? 0.0 : std::numeric_limits<double>::infinity();
    if (negative) v = -v;
  } else if (r.ec != std::errc()) {
    v = 0.0;
  }
  if (std::isnan(v)) return std::numeric_limits<double>::quiet_NaN();
  return v;
}

double NumToReal(Obj** n) { return StringToReal(LeafText(n)); }

// Reads an integer through any number of negations, from an Integer or NumberText leaf. A Real
// leaf is an error here, unlike in GetReal.
int32_t GetInt(Obj** obj) {
  int32_t negations;
  Obj** leaf = StripNegations(obj, &negations);
  if (leaf == nullptr) ErrorNObj(kErrNotANumber, obj);
  int32_t v;
  switch (static_cast<oKind>((*leaf)->type)) {
    case oKind::Integer:
      v = IntValue(leaf);
      break;
    case oKind::NumberText: {
      const char* text = LeafText(leaf);
      if (!IsNumberText(text)) ErrorNObj(kErrNotANumber, leaf);
      if (IsIntegerText(text)) {
        std::from_chars(text, text + strlen(text), v);
      } else {
        // Also reached by whole numbers of ten or more digits, such as 2147483647, which
        // IsIntegerText refuses.
        v = oRealToInt32(StringToReal(text));
        if (v == INT32_MIN) ErrorNObj(kErrNotANumber, leaf);
      }
      break;
    }
    default:
      // v has no value on this path, so the code below relies on ErrorNObj not returning.
      ErrorNObj(kErrNotANumber, leaf);
  }
  if (negations % 2 != 0) {
    // Only an Integer leaf can bring INT32_MIN this far; negating it would overflow.
    if (v == INT32_MIN) ErrorNObj(kErrNotANumber, obj);
    v = -v;
  }
  return v;
}

// The text "?" is accepted and gives NaN, not an error. An odd number of negations around 0 gives
// negative zero.
double GetReal(Obj** obj) {
  int32_t negations;
  Obj** leaf = StripNegations(obj, &negations);
  if (leaf == nullptr) ErrorNObj(kErrNotANumber, obj);
  double v;
  switch (static_cast<oKind>((*leaf)->type)) {
    case oKind::Integer: v = IntValue(leaf); break;
    case oKind::Real: v = RealValue(leaf); break;
    case oKind::NumberText:
      if (!IsNumberText(LeafText(leaf))) ErrorNObj(kErrNotANumber, leaf);
      v = NumToReal(leaf);
      break;
    default:
      if (!IsInf(leaf)) ErrorNObj(kErrNotANumber, leaf);
      v = std::numeric_limits<double>::infinity();
  }
  return negations % 2 != 0 ? -v : v;
}

uint8_t EncodeNum(Obj** n) {
  const char* text = LeafText(n);
  if (IsIntegerText(text)) {
    int32_t v = 0;
    // text points into the record, so it is parsed before SetIntValue writes over it. The integer
    // needs no resize, because a text leaf has at least 4 bytes.
    std::from_chars(text, text + strlen(text), v);
    (*n)->type = 'i';
    SetIntValue(n, v);
    return 'i';
  }
  // An integer of more digits than a real shows stays its digits: the engine computes with it
  // exactly (expr/wide_rational.h).
  if (!IsNumberText(text) || IsWideIntegerText(text)) return 'n';
  double x = StringToReal(text);
  // Unknown and infinite values have no Real form and stay text.
  if (std::isnan(x) || std::isinf(x)) return 'n';
  // A short text leaves less room than a real's 8 bytes.
  const int32_t need = KindDataOffset(KindCode(oKind::Real), 0) + static_cast<int32_t>(sizeof x);
  // The resize may move the record, so text must not be used from here on; x already holds the
  // value.
  if (_GetObjHandleSize(n) < need) _ResizeObjHandle(n, need, 0);
  (*n)->type = 'r';
  SetRealValue(n, x);
  return 'r';
}

uint8_t DecodeInt(Obj** i) {
  char text[12];
  FormatInt(IntValue(i), text);
  SetLeafText(i, text);
  (*i)->type = 'n';
  return 'n';
}

// Replaces the value with its text. sel, if given and not negative, packs a selection in the
// displayed text, start in the high 16 bits and end in the low 16, and is remapped to the new
// text.
uint8_t DecodeReal(Obj** r, int32_t* sel) {
  double x = RealValue(r);
  char a[kLeafTextSize + 8];
  FormatReal(x, a, false, 2);
  if (sel && *sel >= 0) {
    char b[kLeafTextSize + 8];
    FormatReal(x, b, false, 0);
    const char* bMark = strchr(b, static_cast<char>(kExponentMark));
    // When only the displayed form has an exponent, a zero exponent is added, which keeps the
    // value and gives positions behind the mark a counterpart.
    if (bMark && !strchr(a, static_cast<char>(kExponentMark))) strcat(a, "\x90" "0000");
    int32_t lenA = static_cast<int32_t>(strlen(a));
    int32_t lenB = static_cast<int32_t>(strlen(b));
    const char* bDot = strchr(b, '.');
    const char* aDot = strchr(a, '.');
    int32_t markPos = bMark ? static_cast<int32_t>(bMark - b) : -1;
    int32_t bDotPos = bDot ? static_cast<int32_t>(bDot - b) : -1;
    int32_t aDotPos = aDot ? static_cast<int32_t>(aDot - a) : -1;
    auto move = [&](int32_t p) {
      if ((markPos < 0 || p <= markPos) && p < lenB) {
        // With five displayed digits 123456 shows as 1.2346 and an exponent, while the new text
        // has no point: position 3, after "1.2", becomes 2, after "12".
        if (bDotPos >= 0 && p > bDotPos) return aDotPos >= 0 && aDotPos <= p - 1 ? p : p - 1;
        return aDotPos >= 0 && aDotPos < p ? p + 1 : p;
      }
      // Positions behind the mark or at the end keep their distance from the end. If 0.33333
      // becomes 0.33333333333333, end position 7 moves to 16.
      return p + (lenA - lenB);
    };
    int32_t start = move(*sel >> 16);
    int32_t end = move(*sel & 0xFFFF);
    *sel = start << 16 | end;
  }
  SetLeafText(r, a);
  (*r)->type = 'n';
  return 'n';
}
