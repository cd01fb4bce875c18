// The expression engine's start-up and shutdown.
#include "app/engine_start.h"

#include "algebra/algebra_kinds.h"
#include "algebra/algebra_hooks.h"
#include "algebra/calc_operators.h"
#include "algebra/expand_integrate.h"
#include "algebra/derivative.h"
#include "algebra/definitions.h"
#include "algebra/expand.h"
#include "algebra/list_builtins.h"
#include "algebra/partial_fractions.h"
#include "algebra/integrate.h"
#include "algebra/rules.h"
#include "algebra/simplify.h"
#include "algebra/wildcards.h"
#include "algebra/constant_linear.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/predef.h"
#include "commands/name_dialogs.h"
#include "notebook/key_edit.h"
#include "notebook/notebook.h"
#include "integrals/integral_table.h"
#include "notebook/session.h"
#include "numeric/calculate.h"
#include "numeric/value_stack.h"
#include "platform/app_hooks.h"
#include "platform/graphics.h"
#include "typeset/size_draw.h"
#include "typeset/statement_hooks.h"

void InitEngine() {
  // The expression layer first: everything above copies, disposes and names through it.
  InitErrorObj();
  InitObjTables();
  InitConstantTables();
  InitPredefTable();  // reads the short names from the messages loaded in phase 1
  InstallPredefNaming();
  // The calculator.
  InitNumStack();
  InitCalcMsg();
  // The algebra engine: its kind tables before the hooks that match, look rules up and
  // compile knowledge through them.
  InitAlgebraTables();
  InstallWildcardHooks();
  InstallRuleHooks();
  InstallKnowledge();
  InstallDerivatives();
  InstallCalcOperators();
  CalcHooks().RandomSeed = [] { return &Session.seeds[Session.whichseed]; };
  CalcHooks().NumIntPrefs = [](int32_t* levels, int32_t* minimum, double tolerances[3]) {
    if (!WorkingNotebook()) return false;
    const Prefs& p = WorkingNotebook()->prefs;
    *levels = p.numIntLevels;
    *minimum = p.numIntMinLevels;
    for (int32_t i = 0; i < 3; ++i) tolerances[i] = p.numIntTolerances[i];
    return true;
  };
  KeyEditHooks().GetIndepVariable = GetIndepVariable;
  InstallIntegrator();
  InstallExpandIntegrate();
  qintegrals::InstallIntegralTable();
  // Constants of integration and the comparison of two of them follow the active notebook's
  // casing preference.
  AlgebraHooks().AutoCasing = [] { return Session.AutoCasingMode != 0; };
  if (!CalcHooks().DoAutoSimplify) CalcHooks().DoAutoSimplify = DoAutoSimplify;
  AlgebraHooks().Expand = Expand;
  AlgebraHooks().PartialFractions = PartialFractions;
  // Alt held in the event that started the command asks for elimination in place of cofactors.
  InstallMatrixHooks([] { return mOptionModifier != 0; });
  // The typesetter last: its tables include the statements' layout and the painter of errors
  // that show an expression.
  InitTypesetTables();
  InstallStatementDrawingCache();
}

void FreeEngine() {
  FreePredefTable();
  FreeNumStack();
}

void InstallEngineStart() {
  oApp().initEngine = InitEngine;
  oApp().freeEngine = FreeEngine;
}
