// Exploration: what each mathematical palette code types into an empty assumption.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "app/palette.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/obj.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/commands.h"
#include "notebook/infix_text.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook_fixture.h"

namespace {

// Collects the distinct mathematical codes of the static palette and pop-up designs, runs each as
// a command on a fresh "?" statement, and writes the result out as text. Typing that text into a
// second fresh statement shows whether it reads back the same. Results are only printed, so a DIFF
// does not fail the test.
class PaletteTypedText : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    InstallCommandDispatch();
    NewActive();
    UseEngineDefaults();
    // Answers every alert with 1, so a refused command needs no one to dismiss it.
    oEffects().alert = [](int16_t, int16_t, const char*) { return int16_t{1}; };
  }
  // Leaves the whole "?" selected, so the next command or key acts on it.
  Obj** Empty() {
    Obj** s = NewTestStatement('A', 0);
    AppendProp(s, MainTheory);
    Obj** old = TakeObj0(s);
    DisposeObj(old);
    SetObj(s, 0, ReadExpr("?", ExprReadOptions{false, MainTheory}));
    ZeroTheSel();
    Select(SubObj(s, 0), kWhole);
    return s;
  }
  // The closed stream's buffer belongs to the caller: it is copied by length, then freed.
  static std::string Typed(Obj** s) {
    OpenMemoryStream();
    PutObj(SubObj(s, 0), 0);
    int32_t n = 0;
    char* t = CloseMemoryStream(&n);
    std::string out(t, n);
    _oDisposeMem(t);
    return out;
  }
};

// Accepts 0x4000 to 0x48FF and 0x5200 to 0x52FF; 0x4900 is already outside.
bool Mathematical(uint32_t k) {
  return (k >= 0x4000 && k < 0x4900) || (k & 0xFF00) == 0x5200;
}

TEST_F(PaletteTypedText, Explore) {
  std::set<uint32_t> codes;
  for (int32_t n = 1; n <= 4; ++n)
    if (const paldes* d = StaticPaletteDesign(n))
      for (const PaletteButton& b : d->cells)
        if (Mathematical(b.command)) codes.insert(b.command);
  for (int32_t i = 0; i < 60; ++i)
    for (bool big : {false, true})
      if (const paldes* d = StaticPopupDesign(i, big))
        for (const PaletteButton& b : d->cells)
          if (Mathematical(b.command)) codes.insert(b.command);
  for (uint32_t code : codes) {
    Obj** s = Empty();
    // An error is caught and printed, so the remaining codes still run.
    const int16_t e = oCatchError([&] { tUserCommand(static_cast<int32_t>(code)); });
    const std::string text = Typed(s);
    const std::string shown = ShowExpr(SubObj(s, 0));
    Obj** t = Empty();
    const int16_t e2 = oCatchError([&] { TypeKeys(text.c_str()); });
    const std::string back = ShowExpr(SubObj(t, 0));
    std::printf("CODE 0x%04X err %d text [%s] shown [%s] retyped err %d [%s] %s\n", code, e, text.c_str(),
                shown.c_str(), e2, back.c_str(), back == shown ? "SAME" : "DIFF");
  }
}

}  // namespace
