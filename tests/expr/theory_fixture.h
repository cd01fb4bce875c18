// Fixture of the declaration, theory and outline tests: a main theory, scripted doubles of the
// hooks the notebook, typesetter and knowledge layers fill, and fixed statement sizes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "expr_fixture.h"
#include "expr_text.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/predef_names.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/variables.h"

// Gives each test a fresh main theory and replaces the hooks of the higher layers with doubles
// that answer from one record of scripted values. A test writes its answers into that record, runs
// theory code, then reads back the calls, drawn statements and counters left there. Hooks with
// captures hold the record by reference, while the size and draw fallbacks reach it through a
// global pointer, set before the hooks are installed.
struct DrawContext;

struct Doubles {
  std::vector<std::string> calls;
  std::map<Obj**, oZone> sizes;  // statement sizes (width right, height bottom); default 20 x 10
  std::vector<Obj**> drawn;
  bool query = true;
  int32_t counter = 0;
  int32_t declareDialogs = 0;
  std::map<Obj**, void*> knowledge;    // variable's declaration -> knowledge (an 'I' or a tag)
  std::vector<oKnownVar> known;
  int32_t Count(const std::string& c) const {
    int32_t n = 0;
    for (const auto& s : calls) n += s == c ? 1 : 0;
    return n;
  }
};

inline Doubles* gDoubles = nullptr;

class TheoryTest : public ExprTest {
 protected:
  void SetUp() override {
    ExprTest::SetUp();
    InstallTestStatementHooks();
    ExprHooks().DeFrockConclusion = [](Obj**) {};
    ExprHooks().DisposeComment = [](Obj**) {};
    ResetPredefHooks();
    ResetTheoryHooks();
    ResetVarList();
    gDoubles = &d_;
    Install();
    // The notebook is just the address of the doubles under another type: code may pass it on or
    // compare it, but must not read through it.
    main_ = NewMainTheory(reinterpret_cast<Notebook*>(&d_));
    MainTheory = main_;
  }
  void TearDown() override {
    // The globals are cleared before the theory they may point to is disposed, and the theory
    // hooks are reset afterwards, so disposal still runs with the doubles in place.
    TheTheory = MainTheory = nullptr;
    DisposeObj(main_);
    ResetVarList();
    ResetTheoryHooks();
    ResetPredefHooks();
    gDoubles = nullptr;
    ExprTest::TearDown();
  }

  static void Size(DrawContext&, Obj** s) {
    auto it = gDoubles->sizes.find(s);
    // Only right and bottom of a scripted zone count: {3, 4, 40, 15, 1, 1} still yields {0, 0, 40,
    // 15, 5, 8}.
    oZone z = it != gDoubles->sizes.end() ? it->second : oZone{0, 0, 20, 10, 5, 8};
    ObjZone(s) = oZone{0, 0, z.right, z.bottom, 5, 8};
  }

  void Install() {
    oTheoryHooks& h = TheoryHooks();
    Doubles& d = d_;
    auto log = [&d](const char* c) { d.calls.push_back(c); };
    h.ChangeNotebook = [log](Notebook*) { log("changed"); };
    h.DeSizeObj = [](Obj**) {};
    h.DeDrawObj = [](Obj**) {};
    h.DeSizeNotebook = [] {};
    h.MeasureName = [](Obj** name, int32_t level, oGraphPort*, oZone* z) {
      // Width shrinks with the level: a three-letter symbol at level 1 is 3 * 8 = 24 wide and 11
      // high. Other kinds count as one letter.
      int32_t len = (*name)->type == '\'' ? static_cast<int32_t>(strlen(LeafText(name))) : 1;
      *z = oZone{0, 0, len * (10 - 2 * level), 12 - level, 6 - level, 9};
    };
    h.SetReCompile = [log] { log("recompile"); };
    h.GetVarKnowledge = [&d](Obj** v) -> void* {
      // A node that is no reference looks up the null declaration, so it raises the error unless
      // the test stored an entry under null.
      Obj** decl = (*v)->type == 'v' ? VarRefDecl(v) : nullptr;
      auto it = d.knowledge.find(decl);
      if (it == d.knowledge.end()) oError(kErrNoKnowledge);
      return it->second;
    };
    h.KnowledgeIndep = [](void* k) {
      // Non-null knowledge is read as a node here, so even a tag must be a real object handle.
      Obj** s = static_cast<Obj**>(k);
      return s && (*s)->type == 'I' ? s : nullptr;
    };
    h.IsKnowable = [](Obj**) { return true; };
    h.KnownVars = [&d](Obj**) { return d.known; };
    h.IsSameThing = [](Obj** a, Obj** b) {
      return ShowStructure(a) == ShowStructure(b);
    };
    h.QueryForNewNames = [&d] { return d.query; };
    h.ConstantName = [](int32_t kind) { return std::string(kind == 'i' ? "n" : kind == 'r' ? "r" : "C"); };
    h.ConstantCounter = [&d] { return d.counter; };
    h.SetConstantCounter = [&d](int32_t n) { d.counter = n; };
    // The question about an undeclared name (the notebook's) leaves it undeclared.
    h.AskWhatNameIs = [&d](Obj**, bool) -> uint8_t {
      ++d.declareDialogs;
      return '\'';
    };
    SizeMsg.SetFallback(&TheoryTest::Size);
    DrawMsg.SetFallback([](DrawContext&, Obj** s) { gDoubles->drawn.push_back(s); });
  }

  // A theory of kind holding statements of kind 'A' at the given levels (appended to parent
  // when given).
  Obj** Fill(Obj** theory, std::initializer_list<int32_t> levels, uint8_t kind = 'A') {
    for (int32_t l : levels) {
      InsertObj(theory, (*theory)->count, NewTestStatement(kind, static_cast<uint8_t>(l)));
    }
    return theory;
  }
  // k counts from 0 at the first statement, past the slots that FirstProp skips.
  Obj** At(Obj** theory, int32_t k) { return SubObj(theory, FirstProp(theory) + k); }
  std::string Levels(Obj** theory) { return OutlineLevels(theory); }
  int32_t Beeps() { return beeps_; }
  void CountBeeps() {
    oEffects().beep = [this](int16_t) { ++beeps_; };
  }

  Doubles d_;
  Obj** main_ = nullptr;
  int32_t beeps_ = 0;
};
