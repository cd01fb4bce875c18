// The algebra engine's per-kind behaviour, written once for every kind of the kind list
// (expr/kinds.h): the simplification handler, the order handler and the two rank tables of
// canonical order, the equality handler and the class handler. The tables SimplifyMsg,
// OrderMsg, EquivalentMsg and CommuMsg and the rank tables motab and aotab are generated from
// this list (InitAlgebraTables), and compile-time checks keep it in step with the kind list.
//
// A handler column holds nullptr where the kind keeps the table's fallback ("UnSimp",
// "UnOrder", "UnEquiv", "UnCommute").
#pragma once

#include <array>
#include <cstdint>

#include "expr/kinds.h"

// A(code, simplify, order, motab, aotab, equivalent, commu)
#define QUANTORA_ALGEBRA_KINDS(A)                                                   \
  A('!', siFact, orUn, 12, 12, eqOther, cmFact)                                     \
  A('$', siRoot, orUn, 19, 23, eqOther, cmRoot)                                     \
  A('%', siSqrt, orUn, 18, 23, eqOther, cmSqrt)                                     \
  A('\'', siSym, orStr, 48, 49, eqSym, cmSym)                                       \
  A('(', siParen, orUn, 19, 19, eqOther, cmParen)                                   \
  A(')', siEvalAt, orAssoc, 255, 255, eqOther, cmEvalAt)                              \
  A('*', siMult, orAssoc, 101, 29, eqNary, cmMult)                                  \
  A('+', siAdd, orAdd, 15, 15, eqNary, cmArgs)                                     \
  A(',', nullptr, nullptr, 20, 20, eqOther, nullptr)                                \
  A('-', siAdd, orUn, 16, 16, eqOther, cmArgs)                                     \
  A('/', siDiv, orBin, 21, 21, eqOther, cmDiv)                                     \
  A(':', siOther, orBin, 17, 17, eqOther, cmRange)                                  \
  A(';', siFcall, orBin, 91, 27, eqOther, cmFcall)                                   \
  A('<', siOther, orBin, 78, 78, eqOther, cmArgs)                                   \
  A('=', siOther, orBin, 76, 76, eqOther, cmArgs)                                   \
  A('>', siOther, orBin, 75, 75, eqOther, cmArgs)                                   \
  A('?', siOther, orUnkInf, 22, 22, eqUnk, cmUnk)                                   \
  A('A', nullptr, nullptr, 255, 255, eqProp, nullptr)                               \
  A('B', nullptr, nullptr, 255, 255, eqProp, nullptr)                               \
  A('C', nullptr, nullptr, 255, 255, eqProp, nullptr)                               \
  A('D', nullptr, nullptr, 255, 255, eqSurfacePlot, nullptr)                        \
  A('F', nullptr, nullptr, 255, 255, eqFieldPlot, nullptr)                          \
  A('G', nullptr, nullptr, 255, 255, eqGraph, nullptr)                              \
  A('H', nullptr, nullptr, 255, 255, eqProp, nullptr)                               \
  A('I', nullptr, nullptr, 255, 255, eqProp, nullptr)                               \
  A('L', nullptr, nullptr, 255, 255, eqCurvePlot, nullptr)                          \
  A('M', nullptr, nullptr, 255, 255, eqProp, nullptr)                               \
  A('N', nullptr, nullptr, 255, 255, eqProp, nullptr)                               \
  A('O', nullptr, nullptr, 255, 255, eqContourPlot, nullptr)                        \
  A('P', nullptr, nullptr, 255, 255, eqProp, nullptr)                               \
  A('Q', nullptr, nullptr, 255, 255, eqProp, nullptr)                               \
  A('R', nullptr, nullptr, 255, 255, eqGridPlot, nullptr)                           \
  A('S', nullptr, nullptr, 255, 255, eqScatPlot, nullptr)                           \
  A('T', nullptr, nullptr, 255, 255, eqProp, nullptr)                               \
  A('V', nullptr, nullptr, 255, 255, eqVarDef, nullptr)                             \
  A('X', nullptr, nullptr, 255, 255, eqAxisPlot, nullptr)                           \
  A('Y', nullptr, nullptr, 255, 255, eqTagPlot, nullptr)                            \
  A('Z', nullptr, nullptr, 255, 255, eqG3D, nullptr)                                \
  A('[', siOther, orBin, 74, 74, eqOther, cmUndef)                                  \
  A('\\', siOther, orBin, 73, 73, eqOther, cmUndef)                                 \
  A(']', siOther, orBin, 72, 72, eqOther, cmUndef)                                  \
  A('^', siPow, orBin, 10, 10, eqOther, cmPow)                                     \
  A('_', siIndex, orBin, 13, 13, eqOther, cmIndex)                                   \
  A('`', siOther, orStr, 51, 51, eqWild, cmWild)                                    \
  A('a', siAdjoint, orUn, 66, 255, eqOther, cmAdjoint)                                 \
  A('c', siOther, orBin, 61, 255, eqOther, cmCrossProd)                             \
  A('d', siOther, orBin, 57, 255, eqOther, cmDotProd)                               \
  A('f', siOther, orBin, 85, 255, nullptr, nullptr)                                 \
  A('i', siVarInt, orInt, 5, 40, eqInt, cmCon)                                      \
  A('j', siIntegral, orAssoc, 83, 255, eqInteg, cmIntegral)                         \
  A('l', siLimit, orTrin, 87, 255, eqOther, cmLimit)                                \
  A('m', siOther, orAssoc, 81, 255, eqMat, cmMat)                                   \
  A('n', siNum, orStr, 7, 40, eqNum, cmCon)                                         \
  A('p', siOther, orUn, 100, 110, eqOther, cmDLinear)                               \
  A('r', siOther, orReal, 9, 40, eqReal, cmCon)                                     \
  A('s', siOther, orAssoc, 96, 255, eqOther, cmDLinear)                             \
  A('v', siVarInt, orVarRef, 45, 45, eqVarRef, cmVarRef)                            \
  A('x', siOther, orAssoc, 94, 255, eqOther, cmPiProd)                              \
  A('{', siConditional, orUn, 255, 255, eqOther, cmConditional)                            \
  A('|', siAbs, orUn, 19, 19, eqOther, cmAbs)

// The expand and collect handlers: E(code, expand, collect). A kind left out keeps the tables'
// fallbacks ("UnExpand", "UnCollect"): statements and codes that hold no expression.
#define QUANTORA_EXPAND_KINDS(E)                                                    \
  E('!', exOther, coOther)                                                          \
  E('$', exRoot, coOther)                                                           \
  E('%', exSqrt, coOther)                                                           \
  E('\'', exOther, coOther)                                                         \
  E('(', exOther, coOther)                                                          \
  E(')', exOther, coEvalAt)                                                         \
  E('*', exMult, coMultDiv)                                                         \
  E('+', exAddSub, coAdd)                                                           \
  E(',', exOther, coOther)                                                          \
  E('-', exAddSub, coAdd)                                                           \
  E('/', exDiv, coMultDiv)                                                          \
  E(':', exOther, coOther)                                                          \
  E(';', exFcall, coOther)                                                          \
  E('<', exOther, coOther)                                                          \
  E('=', exOther, coOther)                                                          \
  E('>', exOther, coOther)                                                          \
  E('?', exOther, coOther)                                                          \
  E('[', exOther, coOther)                                                          \
  E('\\', exOther, coOther)                                                         \
  E(']', exOther, coOther)                                                          \
  E('^', exPow, coPow)                                                              \
  E('_', exIndex, coOther)                                                          \
  E('`', exOther, coOther)                                                          \
  E('a', exAdjoint, coOther)                                                        \
  E('c', exCrossProd, coOther)                                                      \
  E('d', exDotProd, coOther)                                                        \
  E('f', nullptr, coOther)                                                          \
  E('i', exOther, coOther)                                                          \
  E('j', exIntegral, coOther)                                                       \
  E('l', exLimit, coOther)                                                          \
  E('m', exOther, coAdd)                                                            \
  E('n', exNum, coOther)                                                            \
  E('p', exOther, coOther)                                                          \
  E('r', exOther, coOther)                                                          \
  E('s', exOther, coOther)                                                          \
  E('v', exOther, coOther)                                                          \
  E('x', exPiProd, coOther)                                                         \
  E('{', exOther, coOther)                                                          \
  E('|', exAbs, coOther)

namespace algebra_kinds_detail {
struct RankRow {
  uint8_t code, mo, ao;
};
inline constexpr RankRow kRankRows[] = {
#define QUANTORA_ALGEBRA_RANK_ROW(code, si, order, mo, ao, eq, cm) {code, mo, ao},
    QUANTORA_ALGEBRA_KINDS(QUANTORA_ALGEBRA_RANK_ROW)
#undef QUANTORA_ALGEBRA_RANK_ROW
};
constexpr std::array<uint8_t, kKindTableSize> BuildRanks(bool sums) {
  std::array<uint8_t, kKindTableSize> t{};
  for (auto& r : t) r = 255;
  for (const RankRow& r : kRankRows) t[r.code - 32] = sums ? r.ao : r.mo;
  return t;
}
// Every row is a kind of the kind list, no kind twice, and every kind has a row.
constexpr bool RowsMatchKinds() {
  bool seen[kKindTableSize] = {};
  int32_t n = 0;
  for (const RankRow& r : kRankRows) {
    if (!IsKind(r.code) || seen[r.code - 32]) return false;
    seen[r.code - 32] = true;
    ++n;
  }
  return n == kKindCount;
}
static_assert(RowsMatchKinds(), "QUANTORA_ALGEBRA_KINDS must list every kind exactly once");
// Every row of the expand list is a kind, none twice.
inline constexpr uint8_t kExpandRows[] = {
#define QUANTORA_EXPAND_ROW(code, ex, co) code,
    QUANTORA_EXPAND_KINDS(QUANTORA_EXPAND_ROW)
#undef QUANTORA_EXPAND_ROW
};
constexpr bool ExpandRowsAreKinds() {
  bool seen[kKindTableSize] = {};
  for (uint8_t code : kExpandRows) {
    if (!IsKind(code) || seen[code - 32]) return false;
    seen[code - 32] = true;
  }
  return true;
}
static_assert(ExpandRowsAreKinds(), "QUANTORA_EXPAND_KINDS must list kinds, each once");
}  // namespace algebra_kinds_detail

// Ranks of canonical order, indexed by kind code minus 32; a smaller rank goes first. motab
// orders the factors of a product, aotab the terms of a sum; 255 for kinds without a rank.
inline constexpr std::array<uint8_t, kKindTableSize> motab = algebra_kinds_detail::BuildRanks(false);
inline constexpr std::array<uint8_t, kKindTableSize> aotab = algebra_kinds_detail::BuildRanks(true);

// Fills SimplifyMsg, OrderMsg, EquivalentMsg and CommuMsg from the list, ExpandMsg and
// CollectMsg from the expand list, fills the expression
// layer's hooks Simplify (used by SmoothObj2) and IsSameThing (used by IsIndependent and the
// variable list boxes), and leaves entries a later part of the engine
// registered untouched. Idempotent; every entry point of the engine calls it.
void InitAlgebraTables();
// Forgets that the tables were filled, so that the next InitAlgebraTables fills them again
// (tests that reset the expression layer's tables).
void ResetAlgebraTables();
