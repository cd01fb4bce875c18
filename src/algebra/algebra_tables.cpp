// Builds the algebra engine's kind tables from the one list in algebra_kinds.h.
#include "algebra/algebra_kinds.h"

#include "algebra/algebra_handlers.h"
#include "algebra/equiv.h"
#include "algebra/isolate.h"
#include "algebra/simplify.h"
#include <type_traits>

#include "expr/handlers.h"
#include "expr/theory_hooks.h"

namespace {

bool tablesFilled = false;

// A nullptr in the kind list means no handler for that message. The test is on the handler's type,
// so for such a row the registration is dropped at compile time.
template <class Fn, class H>
void Fill(oKindTable<Fn>& table, uint8_t code, H handler) {
  if constexpr (!std::is_same_v<H, std::nullptr_t>) {
    // The first registration wins: a handler already in the table is kept, which also makes a
    // second fill harmless.
    if (!table.Has(code)) table.Register(code, handler);
  }
}

}  // namespace

void InitAlgebraTables() {
  if (tablesFilled) return;
  // Set before the work starts, so a call that comes back here during the fill returns at once.
  tablesFilled = true;
  InitObjTables();
#define QUANTORA_ALGEBRA_FILL(code, si, order, mo, ao, eq, cm) \
  Fill(SimplifyMsg, code, si);                                 \
  Fill(OrderMsg, code, order);                                 \
  Fill(EquivalentMsg, code, eq);                               \
  Fill(CommuMsg, code, cm);
  QUANTORA_ALGEBRA_KINDS(QUANTORA_ALGEBRA_FILL)
#undef QUANTORA_ALGEBRA_FILL
#define QUANTORA_EXPAND_FILL(code, ex, co) \
  Fill(ExpandMsg, code, ex);               \
  Fill(CollectMsg, code, co);
  QUANTORA_EXPAND_KINDS(QUANTORA_EXPAND_FILL)
#undef QUANTORA_EXPAND_FILL
  InstallUnwrapHandlers();
  if (!ExprHooks().Simplify) ExprHooks().Simplify = Simplify;
  if (!TheoryHooks().IsSameThing) TheoryHooks().IsSameThing = IsSameThing;
}

// Clears only the flag; tables and hooks keep their entries, and the next InitAlgebraTables fills
// just the gaps.
void ResetAlgebraTables() { tablesFilled = false; }
