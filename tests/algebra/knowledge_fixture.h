// Fixture of the knowledge tests: the knowledge layer and the algebra engine installed for
// real, with recording doubles of the notebook, selection, dialogs, re-derivation queue,
// graphs and tables.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "expr_fixture.h"
#include "expr_text.h"
#include "algebra/algebra_hooks.h"
#include "algebra/algebra_kinds.h"
#include "algebra/classes.h"
#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "algebra/knowledge_effects.h"
#include "core/object_heap.h"
#include "algebra/constant_linear.h"
#include "expr/constructors.h"
#include "expr/knowledge_hooks.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/theory_hooks.h"
#include "expr/variables.h"
#include "numeric/calc_state.h"
#include "numeric/calculate.h"
#include "numeric/value_stack.h"

// Tests steer the doubles through the bool members and read what happened from the recording
// lists. The lambdas capture this and read the members at each call, so a change takes effect at
// once.
class KnowledgeTest : public ExprTest {
 protected:
  // The order matters: the resets come first because they would wipe installed hooks, and the
  // doubles go in after the real knowledge layer so that their assignments stand. The theory is
  // built last, with everything in place.
  void SetUp() override {
    ExprTest::SetUp();
    InstallTestStatementHooks();
    ResetTheoryHooks();
    ResetKnowHooks();
    ResetCalcHooks();
    ResetKnowledgeEffects();
    ResetCompileFlags();
    ResetAlgebraHooks();
    ResetAlgebraTables();
    ResetTheory();
    SetTheConclusion(nullptr);
    InitNumStack();
    InstallKnowledge();
    InstallDoubles();
    // The third number is the class: f has 5, a has 1 (a constant) and M has 3, while x and y take
    // the default.
    main_ = NewTestMainTheory({{"x"}, {"y"}, {"f", 0, 5}, {"a", 0, 1}, {"M", 0, 3}});
    // A non-null marker, not a real notebook. The ChangeNotebook double ignores its argument, so
    // no test may rely on its contents.
    SetTheoryNotebook(main_, reinterpret_cast<Notebook*>(this));
    MainTheory = main_;
  }
  // The globals let go of the theory before it is disposed of, so none points at freed memory. The
  // hooks are reset afterwards, since their lambdas hold this fixture's address.
  void TearDown() override {
    ResetTheory();
    SetTheConclusion(nullptr);
    MainTheory = nullptr;
    DisposeObj(main_);
    ResetKnowledgeEffects();
    ResetCalcHooks();
    ResetKnowHooks();
    ResetTheoryHooks();
    ResetAlgebraHooks();
    ResetAlgebraTables();
    ResetCompileFlags();
    // A global that a test may set; left on, it would change differentials in later tests.
    GetVarDiffCheat = 0;
    ExprTest::TearDown();
  }

  // An expression with names unbound (symbols), as typed.
  static Obj** Typed(const std::string& text) { return ReadExpr(text); }
  // An expression bound to the main theory's names.
  Obj** Bound(const std::string& text, Obj** theory = nullptr) {
    ExprReadOptions o;
    // Numbers are encoded while reading, so the tree can be used without compiling it. The caller
    // owns it, usually through an ObjHolder.
    o.encodeNumbers = true;
    o.theory = theory ? theory : main_;
    return ReadExpr(text, o);
  }
  // Appends an assumption holding the typed text to theory.
  Obj** Assume(const std::string& text, Obj** theory = nullptr) {
    theory = theory ? theory : main_;
    Obj** s = NewAssum(Typed(text));
    // Inserting at the count appends. The theory holds the statement from here on, so callers use
    // the returned handle without disposing of it.
    InsertObj(theory, (*theory)->count, s);
    return s;
  }
  // A conclusion of the typed text derived from the sources.
  Obj** Conclude(const std::string& text, std::initializer_list<Obj**> sources, Obj** theory = nullptr) {
    Obj** c = Assume(text, theory);
    // Turns the assumption into a conclusion in place. It has to precede AppendConting, because an
    // assumption has no list for the sources.
    TxConclusion(c, nullptr);
    for (Obj** s : sources) AppendConting(c, s);
    return c;
  }
  Obj** Decl(Obj** theory, const char* name, int32_t cls = 2) {
    Obj** d = NewTestDeclaration(name, cls, 0);
    InsertObj(theory, (*theory)->count, d);
    return d;
  }
  // The declaration must be a variable's, since its kind data is read as VarDefData.
  int32_t Number(Obj** decl) { return KindRecord<VarDefData>(decl)->knowledgeIndex; }
  Obj** DeclOf(const char* name) { return NameLookup(main_, name); }
  // Counts exact matches: after "graph", "redraw", "graph" the count for "graph" is 2.
  int32_t Count(const std::string& call) const {
    int32_t n = 0;
    for (const auto& c : calls_) n += c == call ? 1 : 0;
    return n;
  }

  void InstallDoubles() {
    oTheoryHooks& t = TheoryHooks();
    t.ChangeNotebook = [this](Notebook*) { calls_.push_back("changed"); };
    t.DeSizeObj = [](Obj**) {};
    t.DeDrawObj = [this](Obj**) { calls_.push_back("redraw"); };
    t.DeSizeNotebook = [] {};
    t.MeasureName = [](Obj**, int32_t, oGraphPort*, oZone* z) { *z = oZone{0, 0, 10, 12, 6, 9}; };
    // The question about an undeclared name is answered "don't ask again".
    t.AskWhatNameIs = [this](Obj**, bool) -> uint8_t {
      ++declareDialogs_;
      QueryForNewNames = 0;
      // The type of an unbound symbol, so the name stays undeclared.
      return '\'';
    };
    oKnowledgeEffects& e = KnowledgeEffects();
    // Either member set to false turns automatic definitions off.
    e.AutoDefinitions = [this] { return active_ && autoDefinitions_; };
    e.ReDeriveDependants = [this] { return reDerive_; };
    e.ApplyMode = [] { return false; };
    e.FromKeyboard = [] { return false; };
    e.Replaying = [this] { return replaying_; };
    // Only notes the conclusion; nothing is derived again, so tests inspect the queue itself.
    e.QueueReManipulate = [this](Obj** c) { queued_.push_back(c); };
    e.DeQueueReManipulate = [this](Obj**) { calls_.push_back("dequeue"); };
    e.ElevateUndo = [](Obj**) {};
    e.LiteDeSize = [](Obj**) {};
    e.ScrollToSel = [](Obj**, int32_t) {};
    e.HiliteSel = [](bool) {};
    e.ShowFound = [this](Obj** found, Obj** otherwise) { found_.push_back({found, otherwise}); };
    ExprHooks().NodeGivesWay = [this](Obj** gone, Obj** kept) { gaveWay_.push_back({gone, kept}); };
    e.DeQualifyGraph = [this](Obj**, int32_t) { calls_.push_back("graph"); };
    e.FixAniParms = [](Obj**, Obj**) {};
    e.RefreshTable = [](Obj**) {};
    // A table not seen before gets an entry with options 0.
    e.TableOptions = [this](Obj** t) { return tableOptions_[t]; };
    e.SetTableOptions = [this](Obj** t, uint8_t o) { tableOptions_[t] = o; };
    e.GraphAnimated = [](Obj**) { return false; };
    e.GraphContings = [](Obj**) -> Obj** { return nullptr; };
    oEffects().alert = [this](int16_t, int16_t code, const char*) -> int16_t {
      dialogs_.push_back(code);
      // The object is turned into text at once, since ErrorObj may be cleared before the test
      // looks. Both lists grow together, so equal indexes belong to the same dialog.
      shown_.push_back(ErrorObj ? ShowExpr(ErrorObj) : "");
      return 1;
    };
  }

  Obj** main_ = nullptr;
  bool active_ = true;
  bool autoDefinitions_ = true;
  bool reDerive_ = true;
  bool replaying_ = false;
  int32_t declareDialogs_ = 0;
  // What the compile reported: what a check found (and what to show otherwise), and the nodes
  // that gave way to others.
  std::vector<std::pair<Obj**, Obj**>> found_;
  // Each pair holds the node that went first, then the one kept.
  std::vector<std::pair<Obj**, Obj**>> gaveWay_;
  std::vector<std::string> calls_;
  std::vector<Obj**> queued_;
  std::vector<int16_t> dialogs_;
  std::vector<std::string> shown_;
  std::map<Obj**, uint8_t> tableOptions_;
};
