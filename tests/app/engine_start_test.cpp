// After the program's own start-up (headless, on an event script) the engine works end to
// end: the simplifier combines like terms, a simplification rule of the theory applies under
// automatic simplification, and the calculator gives numbers for predefined functions. Every
// check runs at the end of the program's own oStart, with no test doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "algebra/knowledge_effects.h"
#include "expr/theory_hooks.h"
#include "algebra/rules.h"
#include "algebra/simplify.h"
#include "app/engine_start.h"
#include "app/program_start.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "expr/constructors.h"
#include "expr/handlers.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "loop_test_env.h"
#include "numeric/calculate.h"
#include "platform/app_hooks.h"
#include "platform/startup.h"

namespace {

class EngineStart : public LoopTest {
 protected:
  // Runs the program, wired as main wires it, on the script; body runs at the end of oStart.
  int32_t runProgram(std::function<void()> body) {
    InstallProgram();
    oApp().start = [start = oApp().start, body = std::move(body)] {
      start();
      body();
    };
    char prog[] = "quantora", headless[] = "--headless", scriptFlag[] = "--script";
    std::string script = QUANTORA_SOURCE_DIR "/tests/app/engine_start.qs";
    char* argv[] = {prog, headless, scriptFlag, script.data(), nullptr};
    mResetMemory();
    return oRunProgram(4, argv);
  }
};

// A main theory declaring x, y and every predefined name with a short name.
Obj** EngineTheory() {
  Obj** main = NewTestMainTheory({{"x"}, {"y"}});
  for (const IntrinRow& row : IntrinTable) {
    if (row.shortName != nullptr) InsertObj(main, (*main)->count, NewTestDeclaration(row.shortName, 2, row.id));
  }
  return main;
}

// Run twice in one process: the second run starts on a fresh object heap, where nothing the
// first run kept (spare master pointers among them) may point into the heap given back.
TEST_F(EngineStart, TheEngineWorksOnceTheProgramHasStarted) {
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run == 1 ? "first run" : "second run in the same process");
    std::vector<std::string> seen;
    double sin2 = 0;
    int16_t code = -1;
    const int32_t rc = runProgram([&] {
      // The predefined names read their short names at start-up.
      ASSERT_NE(IntrinTable[0].shortName, nullptr);
      Obj** main = EngineTheory();
      MainTheory = TheTheory = main;
      auto read = [main](const char* text) {
        ExprReadOptions o;
        o.theory = main;
        o.encodeNumbers = true;
        return ReadExpr(text, o);
      };
      auto show = [](Obj** e) {
        ObjHolder held(e);
        return ShowExpr(e);
      };
      code = oCatchError([&] {
        seen.push_back(show(Simplify(read("2*x + 3*x"))));
        InsertObj(main, (*main)->count, NewSimplifyRule(read("sin(`p)^2 + cos(`p)^2"), read("1")));
        Compile(main);
        SetTheory(main);
        AutoSimplifyMode = 1;
        seen.push_back(show(DoAutoSimplify(read("sin(x)^2 + cos(x)^2 + y"))));
        ObjHolder calc(CalculateIt(ReadExpr("sin(2)", {.theory = main})));
        sin2 = GetReal(calc.get());
      });
      AutoSimplifyMode = 0;
      ResetTheory();
      MainTheory = TheTheory = nullptr;
      DisposeObj(main);
    });
    EXPECT_EQ(rc, 0);
    const char* text = code > 0 ? oErrorString(code) : nullptr;
    EXPECT_EQ(code, 0) << (text ? text : "");
    EXPECT_EQ(seen, (std::vector<std::string>{"5*x", "y + 1"}));
    EXPECT_DOUBLE_EQ(sin2, std::sin(2.0));
  }
}

}  // namespace
