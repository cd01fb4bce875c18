// The integral table at work: loading the rules once (after the user agrees), the match copies,
// and answering an unevaluated integral with the first rule whose pattern matches it.
//
// Placeholders (upper-case letters and the digits 1-5 of the rule notation) stay wildcards in
// the match copies: while a match runs, each matches any reference whose predefined id is the
// one it stands for, and the chosen result gets new references made in the theory being worked
// in. So the loaded table refers into no notebook, and no name is asked for until a result
// needs one. The end marker is the placeholder of e held at the last number.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct Obj;

namespace qintegrals {

inline constexpr int16_t kDlgLoadIntTables = 826;
inline constexpr int16_t kDlgReLoadIntTables = 827;
inline constexpr int32_t kIntegralRuleSlots = 1400;   // slots 1..1399 are used

// The two questions the table asks; each answers true for "load". Unset: the answer is no.
struct oIntegralTableDialogs {
  std::function<bool()> load;     // 826, before the first load
  std::function<bool()> reload;   // 827, when the end marker is no longer in place
};
oIntegralTableDialogs& IntegralTableDialogs();

// The number of the last rule slot, the end marker's (1355 unless a benchmark cuts the table).
int32_t& intrulecount();
bool IntegralTablesLoaded();
// Builds and normalises the rules and their match copies, and sets the loaded flags.
void LoadIntegralTables();
// Steps 3 to 5 of an integration: the unevaluated integral (consumed) answered by the table, or
// returned unchanged (declined, no rule matches).
Obj** TableIntegral(Obj** integral);
// The number of the rule that answered the last TableIntegral (0: none), and the numbers tried
// by it in order.
int32_t LastIntegralRule();
const std::vector<int32_t>& IntegralRulesTried();
// The normalised rule of number n (null when absent); the table's own.
Obj** IntegralRule(int32_t n);
// Placeholder ids by letter, for the match and for results.
const int32_t* IntegralPlaceholderIds();

// Fills AlgebraHooks().IntegralTable. Idempotent.
void InstallIntegralTable();
// Frees the table and clears every flag (tests and benchmarks; the program keeps it to the end
// of the run).
void UnloadIntegralTables();

}  // namespace qintegrals
