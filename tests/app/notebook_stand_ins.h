// What the notebook layer will answer once it is built, for tests that run the engine on the
// program's start-up: pictures are not cached, nothing is selected, and a notebook is active
// or not (with one active, the knowledge layer reads the theory's assumptions and
// definitions).
#pragma once

#include "algebra/knowledge_effects.h"
#include "expr/theory_hooks.h"
#include "expr_text.h"

inline void InstallNotebookStandIns(bool activeNotebook) {
  InstallTestStatementHooks();
  oKnowledgeEffects& k = KnowledgeEffects();
  k.AutoDefinitions = [] { return true; };
  k.ReDeriveDependants = [] { return false; };
  k.ApplyMode = [] { return false; };
  k.FromKeyboard = [] { return false; };
  oTheoryHooks& t = TheoryHooks();
  t.SelCount = [] { return 0; };
  t.HasActiveNotebook = [activeNotebook] { return activeNotebook; };
}
