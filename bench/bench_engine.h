// The engine as the program starts it, for the benchmark programs: resources, the engine and
// the notebook hooks, and a compiled main theory declaring the given variables and every
// intrinsic name.
#pragma once

#include <initializer_list>
#include <string>

#include "algebra/knowledge.h"
#include "app/engine_start.h"
#include "core/errors.h"
#include "core/resources.h"
#include "expr/constructors.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/notebook.h"

struct BenchEngine {
  Obj** theory = nullptr;
  explicit BenchEngine(std::initializer_list<DeclSpec> variables) {
    oCatchError([] { mInitResources(); });
    oCatchError([] {
      InitEngine();
      InstallNotebookHooks();
    });
    theory = NewTestMainTheory(variables);
    for (const IntrinRow& row : IntrinTable)
      if (row.shortName && row.shortName[0])
        InsertObj(theory, (*theory)->count, NewTestDeclaration(row.shortName, row.kind, row.id));
    MainTheory = TheTheory = theory;
    Compile(theory);
  }
  ~BenchEngine() {
    MainTheory = TheTheory = nullptr;
    DisposeObj(theory);
    FreeEngine();
  }
  BenchEngine(const BenchEngine&) = delete;
  BenchEngine& operator=(const BenchEngine&) = delete;
  Obj** Read(const std::string& text) const {
    ExprReadOptions options;
    options.theory = theory;
    options.encodeNumbers = true;
    return ReadExpr(text, options);
  }
};
