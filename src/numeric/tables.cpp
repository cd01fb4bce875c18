// Numeric tables: record, growth, text form and interpolation.
#include "numeric/tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/input_streams.h"
#include "expr/error_obj.h"
#include "expr/leaves.h"
#include "expr/tree_ops.h"
#include "numeric/calculate.h"
#include "numeric/value_stack.h"

namespace {

// Stores, reads, prints and evaluates tables of real or complex values sampled at evenly spaced
// arguments. A table is one resizable object: a TableData record followed by its values, with row
// i belonging to the argument start + i x step. Text goes through a reader that learns the column
// layout from the first line of numbers, appends rows one by one and, if there was an argument
// column, derives start and step at the end. Evaluation turns an argument into a row position and
// interpolates between neighbouring rows. Growing may move the record, so pointers into it have to
// be fetched again after a resize.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kErrFileData = 13136;

// Size of the whole object including its header, for a capacity in rows. It is computed in 64 bits
// so that a huge capacity is refused with -108 instead of wrapping round.
int32_t RecordBytes(int32_t capacity, int32_t stride) {
  int64_t bytes = KindDataOffset(KindCode(oKind::Table), kTableSlots) + static_cast<int64_t>(sizeof(TableData)) +
                  static_cast<int64_t>(capacity) * stride * static_cast<int64_t>(sizeof(double));
  if (bytes >= kMaxObjBlock) oError(-108);
  return static_cast<int32_t>(bytes);
}

}  // namespace

// Complex rows are stored as adjacent real and imaginary parts, so row 3 is at v[6] and v[7]. The
// index is not checked.
cx TableRow(Obj** t, int32_t i) {
  const double* v = TableValues(t);
  if (IsComplexTable(t)) return cx{v[2 * i], v[2 * i + 1]};
  return cx{v[i], 0};
}

void SetTableRow(Obj** t, int32_t i, cx value) {
  double* v = TableValues(t);
  if (IsComplexTable(t)) {
    v[2 * i] = value.re;
    v[2 * i + 1] = value.im;
  } else {
    // A real table keeps just the real part.
    v[i] = value.re;
  }
}

// Allocates n rows of capacity but leaves count at 0; the callers that fill the table set count
// themselves.
Obj** NewTable(int32_t kind, bool complex, int32_t n) {
  if (n < 0) {
    _oAssertionFailure(__FILE__, __LINE__, "NewTable");
    n = 0;
  }
  const int32_t stride = complex ? 2 : 1;
  // NewObj is given the size without the object header, while RecordBytes includes it.
  Obj** t = NewObj('N', RecordBytes(n, stride) - kObjHeaderSize);
  (*t)->count = kTableSlots;
  TableData* d = TableRec(t);
  d->selected = kFieldNone;
  for (LineStart& l : d->lines) l = LineStart{-1, 0, 0};
  d->flags = complex ? kTableComplex : 0;
  d->kind = static_cast<uint8_t>(kind);
  d->capacity = n;
  d->minimum = d->maximum = kNaN;
  d->start = 0;
  d->step = 1;
  d->count = 0;
  double* v = TableValues(t);
  // Rows not yet given a value read as NaN, which evaluation treats as missing.
  for (int32_t i = 0; i < n * stride; ++i) v[i] = kNaN;
  // The children come last: their constructors may move nothing of t, but keep the order safe.
  Obj** head = NewUnk();
  PutSlotObj(t, kTableHead, head);
  (*head)->parent = t;
  (*head)->index = kTableHead;
  Obj** editor = NewNum("0");
  PutSlotObj(t, kTableEditor, editor);
  (*editor)->parent = t;
  (*editor)->index = kTableEditor;
  (*editor)->flags |= kFlagHidden;
  return t;
}

// With values null the table still gets n rows, all NaN.
Obj** NewR1Table(double start, double step, int32_t n, const double* values) {
  Obj** t = NewTable(1, false, n);
  TableData* d = TableRec(t);
  d->start = start;
  d->step = step;
  // Repeats the clamp made in NewTable, so a negative n gives an empty table in both count and
  // capacity.
  d->count = n < 0 ? 0 : n;
  if (values) memcpy(TableValues(t), values, sizeof(double) * static_cast<size_t>(d->count));
  return t;
}

Obj** NewC1Table(double start, double step, int32_t n, const cx* values) {
  Obj** t = NewTable(1, true, n);
  TableData* d = TableRec(t);
  d->start = start;
  d->step = step;
  d->count = n < 0 ? 0 : n;
  if (values) {
    double* v = TableValues(t);
    for (int32_t i = 0; i < d->count; ++i) {
      v[2 * i] = values[i].re;
      v[2 * i + 1] = values[i].im;
    }
  }
  return t;
}

// Sets the row count and enlarges the record when needed; shrinking keeps the capacity. With fill,
// rows added beyond the old count are set to NaN, as they may still hold values from before an
// earlier shrink. Without it, the caller has to write them.
void ResizeTable(Obj** t, int32_t n, bool fill) {
  if (n < 0) n = 0;
  const int32_t stride = TableStride(t);
  const int32_t count = TableRec(t)->count;
  const int32_t capacity = TableRec(t)->capacity;
  if (capacity < n) {
    // The spare room grows with the table, so appending row by row does not resize each time.
    // Going from 10 full rows to 11 asks for 11 + 5 + 8 = 24.
    int64_t grown = static_cast<int64_t>(n) + count / 2 + 8;
    // Growing by half again would take a table read row by row past the size of one record
    // before it reaches the rows a table may take.
    if (n <= kMaxTableRows) grown = std::min<int64_t>(grown, kMaxTableRows);
    // Keeps capacity x 2, the number of doubles in a complex table, within 32 bits.
    if (grown > INT32_MAX / 2) oError(-108);
    const int32_t newCapacity = static_cast<int32_t>(grown);
    _ResizeObjHandle(t, RecordBytes(newCapacity, stride), 0);
    // The address is taken after the resize, because the record may have moved.
    double* v = TableValues(t);
    for (int32_t i = capacity * stride; i < newCapacity * stride; ++i) v[i] = kNaN;
    TableRec(t)->capacity = newCapacity;
  }
  if (fill) {
    double* v = TableValues(t);
    for (int32_t i = count * stride; i < n * stride; ++i) v[i] = kNaN;
  }
  TableRec(t)->count = n;
}

void AppendR1Table(Obj** t, double value) {
  // The old count is the index of the new row, so it is read before the resize changes it. No fill
  // is needed, as the row is written at once.
  const int32_t n = TableRec(t)->count;
  ResizeTable(t, n + 1, false);
  SetTableRow(t, n, cx{value, 0});
}

void AppendC1Table(Obj** t, cx value) {
  const int32_t n = TableRec(t)->count;
  ResizeTable(t, n + 1, false);
  SetTableRow(t, n, value);
}

// Moves the later rows down one place and sets the freed last row to NaN; the capacity stays.
// Deleting row 1 of 1, 2, 3 leaves 1, 3. An index out of range does nothing.
void DeleteTableRow(Obj** t, int32_t i) {
  const int32_t n = TableRec(t)->count;
  if (i < 0 || i >= n) return;
  const int32_t stride = TableStride(t);
  double* v = TableValues(t);
  memmove(v + i * stride, v + (i + 1) * stride, sizeof(double) * static_cast<size_t>((n - i - 1) * stride));
  v[(n - 1) * stride] = kNaN;
  if (stride == 2) v[(n - 1) * 2 + 1] = kNaN;
  TableRec(t)->count = n - 1;
}

// ---- text ------------------------------------------------------------------------------------

std::string TableText(Obj** t) {
  // Writes one line per row with a tab between real and imaginary part. The arguments are not
  // written, so start and step cannot be recovered from this text.
  std::string out;
  const int32_t n = TableRec(t)->count;
  const bool complex = IsComplexTable(t);
  char buf[48];
  for (int32_t i = 0; i < n; ++i) {
    cx v = TableRow(t, i);
    FormatReal(v.re, buf, true, 1);
    out += buf;
    if (complex) {
      out += '\t';
      FormatReal(v.im, buf, true, 1);
      out += buf;
    }
    out += '\n';
    if ((i & 63) == 63) oTakeABreath();
  }
  return out;
}

namespace {

constexpr int32_t kTokenMax = 100;

// Other characters act as separators. An exponent letter counts just inside a token, so 1.5e3 is
// one number while the e of a word does not begin one.
bool IsTokenChar(int c, bool first) {
  if ((c >= '0' && c <= '9') || c == '-' || c == '.' || c == '+' || c == '?' || c == 0xB0)
    return true;
  return !first && (c == 'e' || c == 'E');
}

double TokenValue(const char* tok) {
  const uint8_t* u = reinterpret_cast<const uint8_t*>(tok);
  if (u[0] == '?') return kNaN;
  if (u[0] == 0xB0) return std::numeric_limits<double>::infinity();
  // A token has at least one character, so index 1 is at worst the terminating zero.
  if (u[1] == 0xB0) return -std::numeric_limits<double>::infinity();
  // Read in the C locale whatever the user's locale; a token without a number ("-", ".") is an
  // empty cell rather than a value left undefined.
  char* end = nullptr;
  double v = std::strtod(tok, &end);
  if (end == tok) return kNaN;
  return v;
}

// Reads one table's values; state lives for one read.
class TableReader {
 public:
  // A negative wanted means reading to the end of the input; otherwise reading stops after that
  // many rows.
  TableReader(Obj** t, int32_t wanted, oIStream* in) : t_(t), wanted_(wanted), in_(in) {
    complex_ = IsComplexTable(t);
  }

  TableReadResult run() {
    // Empties the table first but keeps its capacity for the rows to come.
    ResizeTable(t_, 0, false);
    TableReadResult result;
    if (wanted_ == 0) return result;
    char tok[kTokenMax + 1];
    int32_t len = 0;
    bool tokenTooLong = false;
    for (;;) {
      // Tested before the next character is taken, so the rest of the stream stays unread for
      // whoever uses it next.
      if (wanted_ >= 0 && taken_ >= wanted_) break;
      int c = in_->getChar();
      if (c >= 0 && IsTokenChar(c, len == 0)) {
        if (len >= kTokenMax) {
          // Characters past the limit are dropped but remembered by the flag, so the token is
          // reported as inconsistent and not read as a shortened number.
          tokenTooLong = true;
        } else {
          tok[len++] = static_cast<char>(c);
        }
        continue;
      }
      if (len > 0) {
        tok[len] = 0;
        if (tokenTooLong) inconsistent(tok);
        takeToken(tok);
        len = 0;
      }
      if (c < 0) {
        // A text that ends inside its first line of numbers is completed as if the line ended.
        if (column_ > 0) endLine("");
        break;
      }
      // Line feed alone ends a line; tabs, blanks and commas just separate tokens.
      if (c == '\n') endLine(tok);
      if ((++separators_ & 255) == 0) oTakeABreath();
    }
    if (hasArguments_ && taken_ > 0) {
      const int32_t values = TableRec(t_)->count;
      // Arguments count as even when the largest and smallest differences agree within 0.1
      // percent. For 0, 0.5, 1, 1.5 both are 0.5, giving start 0 and step 1.5 / 3 = 0.5. Comparing
      // relative to minDiff_ lets descending arguments pass too. A single row has no difference
      // and ends up in the other branch.
      if (minDiff_ != 0 && std::fabs((maxDiff_ - minDiff_) / minDiff_) < 0.001 && values > 1) {
        TableRec(t_)->start = firstArg_;
        TableRec(t_)->step = (lastArg_ - firstArg_) / (values - 1);
      } else {
        TableRec(t_)->start = 1;
        // The values are kept but numbered 1, 2, 3 and so on, and the caller learns through uneven
        // that the given arguments were not used.
        TableRec(t_)->step = 1;
        result.uneven = true;
      }
    }
    return result;
  }

 private:
  // Numbers of the first line are held back in first_, because their meaning depends on how many
  // there are, which is known only at the line's end.
  void takeToken(const char* tok) {
    double v = TokenValue(tok);
    lastToken_ = tok;
    if (firstLine_) {
      if (column_ == 0) {
        firstArg_ = lastArg_ = v;
        first_[0] = v;
      } else if (column_ == 1) {
        first_[1] = v;
      } else if (column_ == 2) {
        if (!complex_) error(kErrTableThreeColumns, tok);
        first_[2] = v;
      } else {
        error(kErrTableTooManyColumns, tok);
      }
      ++column_;
      return;
    }
    // On later lines the argument column is not stored; it merely updates the smallest and largest
    // difference between successive arguments.
    if (column_ == 0 && hasArguments_) {
      double d = v - lastArg_;
      if (d < minDiff_) minDiff_ = d;
      if (d > maxDiff_) maxDiff_ = d;
      lastArg_ = v;
    } else if (column_ >= expected_ || (column_ == 2 && !complex_)) {
      inconsistent(tok);
    } else {
      store(v);
    }
    ++column_;
  }

  // Takes one number: a real table gains a row at once, a complex one holds the real part until
  // the imaginary part arrives. taken_ counts complete rows.
  void store(double v) {
    // Text from outside stops at the rows a table may take; a notebook's record says its count.
    if (wanted_ < 0 && taken_ >= kMaxTableRows) oError(kErrTableTooLarge);
    if (!complex_) {
      AppendR1Table(t_, v);
      ++taken_;
    } else if (!halfPair_) {
      halfPair_ = true;
      real_ = v;
    } else {
      halfPair_ = false;
      AppendC1Table(t_, cx{real_, v});
      ++taken_;
    }
  }

  // The first line with numbers fixes the layout: for a real table value, or argument and value;
  // for a complex one real part, real and imaginary part, or argument followed by both. Later
  // lines must have the same number of columns.
  void endLine(const char*) {
    if (firstLine_) {
      if (column_ == 0) return;  // lines without numbers before the first line of numbers
      firstLine_ = false;
      if (complex_) {
        hasArguments_ = column_ == 3;
        expected_ = column_ == 3 ? 3 : 2;
        if (column_ == 3) {
          store(first_[1]);
          store(first_[2]);
        } else if (column_ == 2) {
          store(first_[0]);
          store(first_[1]);
        } else {
          // A single number on a complex first line: its imaginary part is 0.
          expected_ = 1;
          store(first_[0]);
          store(0);
        }
      } else {
        hasArguments_ = column_ == 2;
        expected_ = column_;
        store(column_ == 2 ? first_[1] : first_[0]);
      }
      column_ = 0;
      return;
    }
    if (column_ != expected_) inconsistent(lastLineToken());
    // In a one-column complex table the line's single number is waiting as a real part, and this 0
    // completes the pair.
    if (complex_ && expected_ == 1) store(0);
    column_ = 0;
  }

  const char* lastLineToken() { return column_ == 0 ? "" : lastToken_.c_str(); }

  [[noreturn]] void error(int16_t code, const char*) { oError(code); }

  // Reports bad data in two ways. With a known row count the data came from a stored record and
  // the file error is raised; otherwise the offending token is quoted in the message, cut to its
  // first 11 characters when longer than 13.
  [[noreturn]] void inconsistent(const char* tok) {
    if (wanted_ >= 0) oError(kErrFileData);
    std::string aux = "\"";
    size_t n = strlen(tok);
    if (n <= 13) {
      aux += tok;
      aux += '"';
    } else {
      aux.append(tok, 11);
      aux += "...";
    }
    // The text must be set before oError, which does not return.
    oErrorAuxString(aux.c_str());
    oError(kErrTableInconsistent);
  }

  Obj** t_;
  int32_t wanted_;
  oIStream* in_;
  bool complex_ = false;
  bool firstLine_ = true;
  bool hasArguments_ = false;
  bool halfPair_ = false;
  int32_t column_ = 0;
  int32_t expected_ = 0;
  int32_t taken_ = 0;
  int32_t separators_ = 0;
  double first_[3] = {0, 0, 0};
  double real_ = 0;
  double firstArg_ = 0, lastArg_ = 0;
  // Starting from opposite infinities lets the first difference replace both bounds.
  double minDiff_ = std::numeric_limits<double>::infinity();
  double maxDiff_ = -std::numeric_limits<double>::infinity();
  std::string lastToken_;
};

}  // namespace

TableReadResult ReadInTable(Obj** t, int32_t n, oIStream* in) {
  TableReader reader(t, n, in);
  return reader.run();
}

namespace {
// Reads a block as it stands: a carriage return is an ordinary separator in table text, where
// the memory stream of the notebook reader would make it a line end.
class RawTextStream : public oIStream {
 public:
  // A negative length is treated as empty text.
  RawTextStream(const char* text, int32_t length)
      : p_(reinterpret_cast<const uint8_t*>(text)), end_(p_ + (length > 0 ? length : 0)) {}
  // Reading unsigned bytes keeps 0xB0 positive, so it is recognised as a token character and not
  // mistaken for the end, which is -1.
  int getChar() override { return p_ < end_ ? *p_++ : -1; }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};
}  // namespace

TableReadResult ReadTableText(Obj** t, const char* text, int32_t length) {
  RawTextStream in(text, length);
  return ReadInTable(t, -1, &in);
}

// ---- interpolation -----------------------------------------------------------------------------

namespace {

bool Finite(cx v) { return std::isfinite(v.re) && std::isfinite(v.im); }

// The four rules of the interpolation over one part of the values; y(j) gives row j's part.
template <class Y>
double Interpolate(int32_t rule, int32_t i, double f, Y y) {
  switch (rule) {
    case 3:
      // A cubic whose slope at rows i and i + 1 is half the difference of their neighbours, so
      // adjacent intervals join without a kink.
      return 0.5 * (f * f * (f - 1) * y(i + 2) + f * (1 + 4 * f - 3 * f * f) * y(i + 1) +
                    (3 * f * f - 2 * f - 2) * (f - 1) * y(i) - f * (f - 1) * (f - 1) * y(i - 1));
    case 2:
      // The parabola through rows i - 1, i and i + 1. With values 0, 1, 4 and f = 0.5 it gives 1 +
      // 0.25 x (4 + 0.5 x 2) = 2.25.
      return y(i) + 0.5 * f * (y(i + 1) - y(i - 1) + f * (y(i - 1) - 2 * y(i) + y(i + 1)));
    case 1:
      // The parabola through rows i, i + 1 and i + 2, for an interval without a usable row before
      // it.
      return y(i) + 0.5 * f * (4 * y(i + 1) - y(i + 2) - 3 * y(i) + f * (y(i + 2) - 2 * y(i + 1) + y(i)));
    default:
      return (1 - f) * y(i) + f * y(i + 1);
  }
}

}  // namespace

cx TableInterpolate(Obj** t, double a) {
  const cx nan{kNaN, 0};
  const TableData d = *TableRec(t);
  const int32_t n = d.count;
  if (n <= 0 || !(d.step != 0) || std::isnan(a)) return nan;
  // Position in rows: with start 0 and step 0.5, the argument 0.8 gives 1.6, so k = 1 and f = 0.6.
  const double pos = (a - d.start) / d.step;
  // There is no extrapolation. The test also bounds pos before it is converted to an integer.
  if (!std::isfinite(pos) || pos < 0 || pos >= n) return nan;
  int32_t k = static_cast<int32_t>(std::floor(pos));
  double f = pos - k;
  if (k == n - 1) {
    // The last row answers only at its own argument, within a tolerance relative to the step's
    // size (with the step's sign a negative step would refuse even the exact argument).
    if (f > 1e-10 * std::fabs(d.step)) return nan;
    if (n == 1) {
      cx v = TableRow(t, 0);
      return v;
    }
    // The last row has no successor, so it is evaluated as the end of the previous interval, with
    // f close to 1.
    k = n - 2;
    f += 1;
  }
  const int32_t i = k;
  // A neighbour that is missing or not finite is left out of the rule, so a gap does not spoil the
  // interval next to it. Both parts of a complex row are tested, which lets one rule serve both.
  const bool before = i - 1 >= 0 && Finite(TableRow(t, i - 1));
  const bool after = i + 2 < n && Finite(TableRow(t, i + 2));
  const int32_t rule = before && after ? 3 : before ? 2 : after ? 1 : 0;
  const double re = Interpolate(rule, i, f, [&](int32_t j) { return TableRow(t, j).re; });
  if (!IsComplexTable(t)) return cx{re, 0};
  const double im = Interpolate(rule, i, f, [&](int32_t j) { return TableRow(t, j).im; });
  return cx{re, im};
}

// Evaluates the table at an argument and leaves the value on the stack. Without an explicit
// argument it uses the first one of the call stored as the table's head, and fails if the head is
// not a call with an argument.
void CalcTabulation(Obj** argument, Obj** table) {
  Obj** holder = argument ? (*argument)->parent : nullptr;
  if (argument == nullptr) {
    Obj** head = TableHead(table);
    if (head == nullptr || (*head)->type != oKind::Call || (*head)->count < 2 || SubObj(head, 1) == nullptr)
      ErrorNObj(kErrTableNotCall, table);
    argument = SubObj(head, 1);
    holder = head;
  }
  CalcObj(argument);
  // The evaluated argument has to be a single number; otherwise the error is attached to the
  // enclosing object if there is one.
  if (!TopScalar()) ErrorNObj(kErrArgumentCount, holder ? holder : argument);
  const double a = PopReal();
  const cx v = TableInterpolate(table, a);
  // The table's type decides the type pushed, so a complex table gives a complex value even when
  // the imaginary part is 0.
  if (IsComplexTable(table)) {
    PushComplex(v);
  } else {
    PushReal(v.re);
  }
}
