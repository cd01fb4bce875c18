/*
 * Turns value-stack entries into text and pushes test values the other way, so a test can compare
 * a short string instead of raw bytes. The first byte of an entry is its type character, which
 * selects both the type word and how element bytes are decoded. EntryText leaves the stack alone,
 * while PopText also removes the entry it describes.
 */
#include "stack_text.h"

#include <cstdio>

#include "core/real_to_int.h"
#include "numeric/stack_matrix.h"

namespace {
// The shortest text that reads back as x.
std::string Num(double x) {
  if (x != x) return "nan";  // whatever its sign bit
  char buf[40];
  // Starting at 15 digits keeps 0.1 as "0.1"; 17 significant digits restore any double, so the
  // last attempt needs no fallback.
  for (int precision = 15; precision <= 17; ++precision) {
    snprintf(buf, sizeof buf, "%.*g", precision, x);
    double back = 0;
    sscanf(buf, "%lf", &back);
    if (back == x) break;
  }
  return buf;
}

std::string ElementText(char type, const uint8_t* p) {
  switch (type) {
    case '1': return std::to_string(GetLongAt(p));
    case '2': return Num(GetRealAt(p));
    case '3': {
      cx c = GetComplexAt(p);
      // Appended piece by piece: GCC 12 misreads "literal" + std::string as overlapping copies in
      // Release builds (-Werror=restrict).
      std::string text(1, '(');
      return text.append(Num(c.re)).append(", ").append(Num(c.im)).append(")");
    }
    default: return "?";
  }
}

const char* TypeName(char type) {
  switch (type) {
    case '1': return "long";
    case '2': return "real";
    case '3': return "complex";
    default: return "bad";
  }
}
}  // namespace

std::string EntryText(const uint8_t* entry) {
  char type = static_cast<char>(entry[0]);
  std::string s = TypeName(type);
  // A scalar's data starts right after its two header bytes.
  if (EntryIsScalar(entry)) return s.append(" ").append(ElementText(type, entry + 2));
  StackMatrix m;
  SetEntryMatrix(m, const_cast<uint8_t*>(entry));
  s.append(" ").append(std::to_string(m.rows)).append("x").append(std::to_string(m.cols)).append(" [");
  for (int32_t i = 0; i < m.rows; ++i) {
    s += i ? ", [" : "[";
    for (int32_t j = 0; j < m.cols; ++j) {
      if (j) s += ", ";
      s.append(ElementText(type, m.data + static_cast<size_t>(i) * m.rowStride + static_cast<size_t>(j) * m.elemSize));
    }
    s += "]";
  }
  return s.append("]");
}

std::string PopText() {
  // The text is read from the entry's bytes on the stack, so it must be built before the drop.
  std::string s = EntryText(GetEntry(0));
  DropStack(0, 1);
  return s;
}

Val L(int32_t x) { return {'l', static_cast<double>(x)}; }
Val R(double x) { return {'r', x}; }
Val C(double re, double im) { return {'c', re, im}; }

void PushVal(const Val& v) {
  switch (v.kind) {
    case 'l': PushInt(oRealToInt32(v.re)); break;
    case 'r': PushReal(v.re); break;
    default: {
      // PushComplex would store (2, 0) as a real, so the header and the 16 data bytes are pushed
      // directly.
      const uint8_t header[2] = {'3', 0};
      cx c = {v.re, v.im};
      PushBytes(header, 16, &c);  // kept complex even with a zero imaginary part
    }
  }
}

void PushMatrix(int32_t rows, int32_t cols, std::initializer_list<Val> elements) {
  for (const Val& v : elements) PushVal(v);
  ScalarToMatrixStack(rows, cols);
}
