// Index over the compiled rows of the integral table, and reading one rule row.
#include "integrals/rule_table.h"

#include <array>
#include <cstdio>
#include <utility>

#include "core/errors.h"

// Indexes the compiled-in rule text by rule number and turns the formulas of one row into trees on
// demand. The first lookup of a number in range runs the whole text through the line indexer and
// keeps the rows in a static array; later lookups only index that array. Rows hold views into the
// compiled text, and their formulas are parsed only when a read function asks. A malformed line
// raises nothing during indexing: its row stays kMissing, and the error comes when that row is
// read as a rule.
extern const char kIntegralRuleData[];

namespace qintegrals {

namespace {

// Accepts digits only, no sign or blank. The limit of nine digits keeps v within int32_t, as
// 999999999 still fits. On failure v may hold a partial value: "12x" leaves 12.
bool ReadNumber(std::string_view s, int32_t& v) {
  if (s.empty() || s.size() > 9) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return true;
}

constexpr int32_t kMaxFields = 5;

// Splits a line at tabs into at most kMaxFields fields.
int32_t SplitFields(std::string_view line, std::array<std::string_view, kMaxFields>& f) {
  int32_t count = 0;
  size_t start = 0;
  while (count < kMaxFields) {
    size_t tab = line.find('\t', start);
    // The fifth field takes the rest of the line, further tabs included, so a surplus column is
    // not silently dropped.
    if (tab == std::string_view::npos || count == kMaxFields - 1) {
      f[static_cast<size_t>(count++)] = line.substr(start);
      break;
    }
    f[static_cast<size_t>(count++)] = line.substr(start, tab - start);
    start = tab + 1;
  }
  return count;
}

// A line that does not have one of the row forms leaves its number kMissing; the builder then
// reports the number as damaged rather than silently answering zero.
void IndexLine(std::string_view line, std::array<RuleRow, kIntegralRuleCount + 1>& rows) {
  std::array<std::string_view, kMaxFields> f;
  const int32_t count = SplitFields(line, f);
  int32_t number;
  if (!ReadNumber(f[0], number) || number < 1 || number > kIntegralRuleCount) return;
  RuleRow& r = rows[static_cast<size_t>(number)];
  if (r.kind != RuleRowKind::kMissing) {   // a number given twice is damage too
    r.kind = RuleRowKind::kMissing;
    // The -1 outlasts this line, so a third line with the same number is turned away below instead
    // of filling the row again.
    r.sameAs = -1;
    return;
  }
  if (r.sameAs == -1) return;
  r.number = number;
  if ((count == 4 || (count == 5 && !f[4].empty())) && f[1] == "rule") {
    r.kind = RuleRowKind::kRule;
    r.integrand = f[2];
    r.result = f[3];
    if (count == 5) r.condition = f[4];
  } else if (count == 3 && f[1] == "same" && ReadNumber(f[2], r.sameAs) && r.sameAs < number) {
    r.kind = RuleRowKind::kSame;
  } else if (count == 2 && f[1] == "none") {
    r.kind = RuleRowKind::kNone;
  } else if (count == 2 && f[1] == "end" && number == kIntegralRuleCount) {
    r.kind = RuleRowKind::kEnd;
  }
}

const std::array<RuleRow, kIntegralRuleCount + 1>& Rows() {
  static const std::array<RuleRow, kIntegralRuleCount + 1> rows = [] {
    std::array<RuleRow, kIntegralRuleCount + 1> r{};
    std::string_view text = IntegralRuleText();
    while (!text.empty()) {
      size_t nl = text.find('\n');
      std::string_view line = text.substr(0, nl);
      if (!line.empty()) IndexLine(line, r);
      if (nl == std::string_view::npos) break;
      text.remove_prefix(nl + 1);
    }
    for (int32_t i = 0; i <= kIntegralRuleCount; ++i) {
      RuleRow& row = r[static_cast<size_t>(i)];
      row.number = i;
      // Clears the -1 mark and whatever a rejected "same" line left behind.
      if (row.kind == RuleRowKind::kMissing) row.sameAs = 0;
    }
    return r;
  }();
  return rows;
}

[[noreturn]] void RaiseDamaged(int32_t number) {
  char text[64];
  std::snprintf(text, sizeof text, "integral rule %d", static_cast<int>(number));
  oErrorAuxString(text);
  oError(kErrDamagedData);
}

}  // namespace

std::string_view IntegralRuleText() { return std::string_view(kIntegralRuleData); }

// Numbers outside the table share one static kMissing row with number 0, so the reference is valid
// for any argument.
const RuleRow& IntegralRuleRow(int32_t number) {
  static const RuleRow missing{};
  if (number < 1 || number > kIntegralRuleCount) return missing;
  return Rows()[static_cast<size_t>(number)];
}

void ReadIntegralRule(const RuleRow& row, RuleTree& integrand, RuleTree& result) {
  if (row.kind != RuleRowKind::kRule || !ParseRuleText(row.integrand, integrand).ok ||
      !ParseRuleText(row.result, result).ok)
    RaiseDamaged(row.number);
}

// The text is cut at " and " before parsing, which works because the notation has no such word: "A
// > 0 and N <> 1" gives two relations. A part such as "A" alone parses but is refused, since its
// top node is no relation.
void ReadIntegralRuleCondition(const RuleRow& row, std::vector<RuleTree>& relations) {
  relations.clear();
  if (row.kind != RuleRowKind::kRule) RaiseDamaged(row.number);
  constexpr std::string_view kAnd = " and ";
  std::string_view rest = row.condition;
  while (!rest.empty()) {
    const size_t end = rest.find(kAnd);
    RuleTree t;
    if (!ParseRuleText(rest.substr(0, end), t).ok || !IsRuleRelation(t.top().kind)) {
      relations.clear();
      RaiseDamaged(row.number);
    }
    relations.push_back(std::move(t));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + kAnd.size());
    if (rest.empty()) {   // a trailing " and " is damage too
      relations.clear();
      RaiseDamaged(row.number);
    }
  }
}

}  // namespace qintegrals
