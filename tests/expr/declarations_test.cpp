// Names bound to declarations, arbitrary constants, accent marks, independence and the list of
// known variables.
#include <cstring>

#include "theory_fixture.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/resources.h"
#include "expr/display_utils.h"
#include "expr/leaf_text.h"

namespace {

class DeclarationTest : public TheoryTest {
 protected:
  void SetUp() override {
    // The base fixture comes first. The predefined names are then read from resources, so the
    // files must be loaded before InitPredefTable runs.
    TheoryTest::SetUp();
    oAppResources().Clear();
    for (const char* f : {"/resources/predef.rsrc", "/resources/menus.rsrc"}) {
      oAppResources().Load(std::string(QUANTORA_SOURCE_DIR) + f);
    }
    InitPredefTable();
  }
  void TearDown() override {
    // Teardown runs in the opposite order: the table goes before the resources it was built from,
    // and the base fixture comes last.
    FreePredefTable();
    oAppResources().Clear();
    TheoryTest::TearDown();
  }
  Obj** Decl(Obj** theory, const char* name, int32_t id = 0) {
    Obj** d = NewTestDeclaration(name, 2, id);
    // Appending keeps declarations in the order of the calls, which matters because the first of
    // two equal names wins. The theory now owns the declaration, so callers must not dispose the
    // returned handle.
    InsertObj(theory, (*theory)->count, d);
    return d;
  }
  // A statement in theory holding a symbol name; returns the symbol.
  Obj** SymIn(Obj** theory, const char* name) {
    Obj** s = NewTestStatement('A', 0);
    InsertObj(theory, (*theory)->count, s);
    SetObj(s, 0, NewSym(name));
    // The symbol stays inside its statement. Callers may turn it into a reference where it stands,
    // but the theory frees it.
    return SubObj(s, 0);
  }
};

TEST_F(DeclarationTest, NameLookupThroughTheChainOfTheories) {
  Obj** outer = Decl(main_, "x");
  Decl(main_, "x");
  // This theory is nested in main_, so a lookup that starts here goes on to main_ when the name is
  // not found.
  Obj** kase = Fill(NewTheory(), {});
  InsertObj(main_, (*main_)->count, kase);
  Obj** inner = Decl(kase, "x");
  Obj** paren = NewTestDeclaration("y", 2, 0);
  SetObj(paren, 0, NewUn('(', NewSym("y")));
  InsertObj(main_, (*main_)->count, paren);

  // Both theories declare x, and the inner one hides the two outer ones.
  EXPECT_EQ(NameLookup(kase, "x"), inner);
  EXPECT_EQ(NameLookup(main_, "x"), outer);  // the first declaration wins
  EXPECT_EQ(NameLookup(kase, "y"), paren);   // found through its parentheses
  EXPECT_EQ(NameLookup(nullptr, "x"), nullptr);
  EXPECT_EQ(NameLookup(kase, "z"), nullptr);
  // The result does not matter here; only the logged complaint about the space is checked.
  NameLookup(main_, "a b");
  EXPECT_TRUE(Logged("lookup of name with space"));

  // What the theories hold changes between lookups: each lookup sees the theories as they are.
  DeleteObj(main_, (*outer)->index, (*outer)->index + 1);
  // With the first x deleted, the duplicate declared after it has moved up to the front and is now
  // the one found.
  EXPECT_EQ(NameLookup(main_, "x"), SubObj(main_, FirstProp(main_)));
  Obj** z = NewTestDeclaration("z", 2, 0);
  // This goes in at the front, ahead of the existing declaration, so every later index in the
  // theory shifts. A remembered position would now be wrong.
  InsertObj(kase, FirstProp(kase), z);
  EXPECT_EQ(NameLookup(kase, "z"), z);
  SetLeafText(SubObj(inner, 0), "w");  // a declared name edited where it stands
  EXPECT_EQ(NameLookup(kase, "w"), inner);
  // After the rename, x is no longer declared in the inner theory, and the lookup falls through to
  // main_.
  EXPECT_NE(NameLookup(kase, "x"), inner);
  Obj** taken = TakeObj(main_, (*kase)->index);
  // The theory taken out still holds its old index, which is used to delete its place in main_. It
  // then belongs to the test, which disposes it.
  DeleteObj(main_, (*taken)->index, (*taken)->index + 1);
  DisposeObj(taken);
  Obj** fresh = Fill(NewTheory(), {});  // may reuse the handle of the theory just freed
  InsertObj(main_, (*main_)->count, fresh);
  // The freed theory declared z and this one does not. If results were remembered by handle, a
  // reused handle would bring back the old declaration.
  EXPECT_EQ(NameLookup(fresh, "z"), nullptr);
  EXPECT_EQ(NameLookup(fresh, "y"), paren);
}

TEST_F(DeclarationTest, EncodeAndDecode) {
  Decl(main_, "x");
  Obj** kase = NewTheory();
  InsertObj(main_, (*main_)->count, kase);
  Obj** inner = Decl(kase, "x");
  Obj** sym = SymIn(kase, "x");
  // EncodeVar changes the symbol in place into a reference and returns the new type: v when a
  // declaration was found, an apostrophe when the name stays a symbol.
  EXPECT_EQ(EncodeVar(sym), 'v');
  // The reference binds to the nearest declaration, the one in the inner theory, and not to the x
  // in main_.
  EXPECT_EQ(VarRefDecl(sym), inner);
  DecodeVar(sym);
  EXPECT_EQ(ShowExpr(sym), "x");

  // A declaration's own name never binds to it.
  EXPECT_EQ(EncodeVar(SubObj(inner, 0)), '\'');

  // A declaration may have an unknown in place of a name. A reference to it decodes to a question
  // mark instead of a symbol.
  Obj** blank = NewVarDef(NewUnk(), 2);
  InsertObj(main_, (*main_)->count, blank);
  Obj** ref = MakeVarRef(blank);
  DecodeVar(ref);
  EXPECT_EQ(ShowExpr(ref), "?");
  // This reference was never inserted in a theory, so the test has to free it.
  DisposeObj(ref);
}

TEST_F(DeclarationTest, DecodeVarsBelowTurnsEveryReferenceUnderTheTopIntoItsName) {
  Decl(main_, "x");
  Decl(main_, "y");
  Obj** s = NewTestStatement('A', 0);
  InsertObj(main_, (*main_)->count, s);
  // The tree is x * (y + x). The names lie at two depths, and x occurs twice, so stopping at the
  // first level or the first match would show.
  SetObj(s, 0, NewBin('*', NewSym("x"), NewBin('+', NewSym("y"), NewSym("x"))));
  Obj** product = SubObj(s, 0);
  Obj** sum = SubObj(product, 1);
  // The handles are collected once and used throughout, because encoding and decoding change a
  // node in place and leave its handle valid.
  Obj** leaves[] = {SubObj(product, 0), SubObj(sum, 0), SubObj(sum, 1)};
  for (Obj** leaf : leaves) ASSERT_EQ(EncodeVar(leaf), 'v');
  DecodeVarsBelow(s);
  const char* names[] = {"x", "y", "x"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ((*leaves[i])->type, oKind::Symbol) << i;
    EXPECT_STREQ(LeafText(leaves[i]), names[i]) << i;
  }
  // The top node is the caller's: a reference there stays one.
  ASSERT_EQ(EncodeVar(leaves[0]), 'v');
  // The leaf is itself the top here, with nothing below it, so the call must change nothing.
  DecodeVarsBelow(leaves[0]);
  EXPECT_EQ((*leaves[0])->type, oKind::VarRef);
}

TEST_F(DeclarationTest, EEncodeVarAsksOnlyWhenAskedAndAllowed) {
  Obj** sym = SymIn(main_, "q");
  d_.query = false;
  // With querying off, the flag that asks for the dialog has no effect: the name stays a symbol,
  // and no recompile is noted.
  EXPECT_EQ(EEncodeVar(sym, true, false), '\'');
  EXPECT_EQ(d_.Count("recompile"), 0);
  d_.query = true;
  EXPECT_EQ(EEncodeVar(sym, false, false), '\'');
  // With querying on but no dialog requested, the unbound name is only noted for a recompile.
  EXPECT_EQ(d_.Count("recompile"), 1);
  EXPECT_EQ(d_.declareDialogs, 0);
  EXPECT_EQ(EEncodeVar(sym, true, false), '\'');
  // Both conditions hold only in this last call, so the dialog count goes from 0 to 1. The name
  // still stays unbound after it.
  EXPECT_EQ(d_.declareDialogs, 1);
}

TEST_F(DeclarationTest, DeclareAsAnsweredTakesTheClassTheAnswerGives) {
  struct Case {
    int32_t item;
    int32_t cls;
    // Items 11, 12 and 15 fix the class as the item less 10, whatever cls says: item 12 with cls 5
    // gives 2. Item 2 takes cls itself, so 3 gives 3, but the 9 of the last case ends as class 2.
    int32_t wantClass;
  } cases[] = {{11, 2, 1}, {12, 5, 2}, {15, 2, 5}, {2, 3, 3}, {2, 9, 2}};
  for (const Case& c : cases) {
    Obj** sym = SymIn(main_, "q");
    bool visible = false;
    Obj** decl = DeclareAsAnswered(sym, NameQuestion(sym), oDeclareAnswer{c.item, c.cls}, &visible);
    EXPECT_TRUE(visible);
    EXPECT_EQ(KindRecord<VarDefData>(decl)->classPopup.value, c.wantClass) << c.item;
    EXPECT_EQ((*decl)->parent, main_);
    // The declaration leaves the symbol as it was. Encoding it now must bind it, and VarRefDecl
    // below needs a reference, hence the assertion that stops the test.
    ASSERT_EQ(EncodeVar(sym), 'v') << c.item;
    EXPECT_EQ(VarRefDecl(sym), decl);
    // Everything added in this turn is removed, the statement with the symbol included. Otherwise
    // the next case would find q already declared.
    DeleteObj(main_, FirstProp(main_), (*main_)->count);
  }
  // A detached name with no main theory to declare it in.
  ObjHolder loose(NewSym("q"));
  // The symbol has no parent to lead to a theory, and the global fallback is removed too. The
  // global is put back below because the other code of the fixture relies on it.
  MainTheory = nullptr;
  EXPECT_EQ(oCatchError([&] { DeclareAsAnswered(loose.get(), NameQuestion(loose.get()), {2, 2}, nullptr); }),
            kErrNoTheory);
  MainTheory = main_;
}

TEST_F(DeclarationTest, TheQuestionOffersBuiltInMeaningsAndProposesAClass) {
  // "sin" has one predefined meaning; answer 1 binds the declaration to it.
  Obj** sym = SymIn(main_, "sin");
  oNameQuestion q = NameQuestion(sym);
  EXPECT_EQ(q.meanings, 1);
  // Answer 1 selects the first entry of ids, so the order of this list decides which meaning an
  // answer binds.
  EXPECT_EQ(q.ids[0], kPredefSin);
  EXPECT_EQ(q.proposedClass, 2);
  DeclareAsAnswered(sym, q, oDeclareAnswer{1, 2}, nullptr);
  ASSERT_EQ(EncodeVar(sym), 'v');
  EXPECT_EQ(PredefID(sym), kPredefSin);
  // The chosen meaning decides the class: the answer carried 2, yet the declaration of sin gets 5.
  EXPECT_EQ(KindRecord<VarDefData>(VarRefDecl(sym))->classPopup.value, 5);
  EXPECT_EQ(NameQuestion(SymIn(main_, "qq")).meanings, 0);

  // f typed as f(x): a product whose next factor is a parenthesis.
  Obj** s = NewTestStatement('A', 0);
  InsertObj(main_, (*main_)->count, s);
  // The statement is already in main_ when its content is set, so the question sees f in its
  // surroundings. Its neighbour in the product, not its spelling, leads to class 5.
  SetObj(s, 0, nTimes(NewSym("f"), NewUn('(', NewSym("t"))));
  EXPECT_EQ(NameQuestion(SubObj(SubObj(s, 0), 0)).proposedClass, 5);
  // M = [a, b]
  SetObj(s, 0, nEqual(NewSym("M"), ReadExpr("[a, b]")));
  // Here the other side of the equation decides: a matrix there makes the proposal 3.
  EXPECT_EQ(NameQuestion(SubObj(SubObj(s, 0), 0)).proposedClass, 3);
}

TEST_F(DeclarationTest, NewDeclarations) {
  Obj** x = NewVarDef(NewSym("x"), 2);
  const VarDefData* d = KindRecord<VarDefData>(x);
  EXPECT_EQ(d->knowledgeIndex, -9999);
  EXPECT_EQ(d->classPopup.value, 2);
  EXPECT_EQ(d->behaviorPopup.value, 0);
  // The sizes of the name are measured when the declaration is made, so they can be read at once.
  EXPECT_EQ(d->sizesValid, 1);
  int32_t bottom, right, ascent;
  GetVarSizes(x, 0, &bottom, &right, &ascent);
  EXPECT_EQ(right, 10);
  GetVarSizes(x, 3, &bottom, &right, &ascent);
  // Levels past 2 use the sizes of level 2, so asking for level 3 gives its width of 6 and not a
  // value past the stored ones.
  EXPECT_EQ(right, 6);  // level 2 again
  EXPECT_EQ(ascent, 4);
  DisposeObj(x);
  Obj** wrapped = NewVarDef(NewUn('(', NewSym("ab")), 2);
  // The parentheses around the name are dropped, and only the symbol is kept. The width of 20
  // below is that of two letters at 10 each.
  EXPECT_EQ(ShowStructure(SubObj(wrapped, 0)), "ab");
  GetVarSizes(wrapped, 0, &bottom, &right, &ascent);
  EXPECT_EQ(right, 20);
  DisposeObj(wrapped);
  Obj** q = NewVarDef(NewUnk(), 2);
  // An unknown has no name to measure, so its sizes stay marked as not valid.
  EXPECT_EQ(KindRecord<VarDefData>(q)->sizesValid, 0);
  DisposeObj(q);

  Declare("a b", 2, main_);
  // A space in a name is reported in the log, but the call does not raise.
  EXPECT_TRUE(Logged("var name has space char"));
  Obj** sine = DeclarePredef("sin", 256, main_);
  EXPECT_EQ(KindRecord<VarDefData>(sine)->classPopup.value, 5);
  // The identifier of the predefined meaning is kept in behaviorPopup, while an ordinary
  // declaration above has 0 there.
  EXPECT_EQ(KindRecord<VarDefData>(sine)->behaviorPopup.value, 256);
  Obj** g = GeneratePreDef(main_, 64);
  char name[32];
  IDToShortName(64, name);
  // GeneratePreDef is given only an identifier, so the declaration must carry the short name that
  // belongs to it and be found under that name.
  EXPECT_EQ(NameLookup(main_, name), g);
  EXPECT_EQ(KindRecord<VarDefData>(g)->behaviorPopup.value, 64);
}

TEST_F(DeclarationTest, ArbitraryConstantsCountAndWrap) {
  // The constants take n as their base name. With n declared, that part comes out as a bound
  // reference, which the type check below confirms.
  Decl(main_, "n");
  d_.counter = 7;
  ObjHolder a(NewArbitraryConstant('i'));
  ObjHolder b(NewArbitraryConstant('i'));
  // The counter is used first and advanced afterwards: starting at 7, the two calls give 7 and 8.
  EXPECT_EQ(ShowExpr(a.get()), "n_7");
  EXPECT_EQ(ShowExpr(b.get()), "n_8");
  EXPECT_EQ((*SubObj(a.get(), 0))->type, 'v');
  d_.counter = 999999999;
  ObjHolder c(NewArbitraryConstant('i'));
  EXPECT_EQ(ShowExpr(c.get()), "n_999999999");
  // The largest subscript, 999999999, is still handed out, and only then does the counter start
  // again at 0.
  EXPECT_EQ(d_.counter, 0);
}

TEST_F(DeclarationTest, AccentMarks) {
  CountBeeps();
  Obj** x = Declare("xDOT", 2, main_);
  ObjHolder ref(MakeVarRef(x));
  EXPECT_TRUE(MarkVarRef(ref.get(), 4));
  // The new mark replaces the old one, so xDOT becomes xVEC and not xDOTVEC. The change is made to
  // the declaration's name, although the call was given a reference.
  EXPECT_STREQ(LeafText(SubObj(x, 0)), "xVEC");
  EXPECT_TRUE(MarkVarRef(ref.get(), 0));
  EXPECT_STREQ(LeafText(SubObj(x, 0)), "x");
  Obj** longName = Declare("abcdefghijklmnopqrstuvwxyz1234", 2, main_);
  ObjHolder ref2(MakeVarRef(longName));
  // The name has 30 characters, and a symbol holds 31, which leaves too little room for the mark.
  // The call refuses, beeps once and leaves the name whole instead of cutting it.
  EXPECT_FALSE(MarkVarRef(ref2.get(), 1));
  EXPECT_EQ(Beeps(), 1);
  EXPECT_STREQ(LeafText(SubObj(longName, 0)), "abcdefghijklmnopqrstuvwxyz1234");
}

TEST_F(DeclarationTest, Independence) {
  Obj** pi = Decl(main_, "pi", 1);
  Obj** x = Decl(main_, "x");
  Obj** y = Decl(main_, "y");
  Obj** z = Decl(main_, "z");
  Obj** w = Decl(main_, "w");
  Obj** one = NewIndep(ReadExpr("x"), 1);
  Obj** two = NewIndep(ReadExpr("z"), 2);
  InsertObj(main_, (*main_)->count, one);
  InsertObj(main_, (*main_)->count, two);
  // Each variable is paired with the statement that holds its knowledge. There is no entry for pi,
  // and w has one without a statement.
  d_.knowledge = {{x, one}, {y, one}, {z, two}, {w, nullptr}};
  ObjHolder rp(MakeVarRef(pi)), rx(MakeVarRef(x)), ry(MakeVarRef(y)), rz(MakeVarRef(z)),
      rw(MakeVarRef(w));
  EXPECT_FALSE(IsIndependent(rx.get(), rx.get()));
  // The constant pi is independent of x although no statement says so.
  EXPECT_TRUE(IsIndependent(rp.get(), rx.get()));
  EXPECT_TRUE(IsIndependent(rx.get(), ry.get()));   // one 'I' statement names both
  EXPECT_TRUE(IsIndependent(rz.get(), rw.get()));   // an item-2 'I' statement
  // The statement about x does not name w, and w has none of its own, so nothing makes the two
  // independent.
  EXPECT_FALSE(IsIndependent(rx.get(), rw.get()));
  // The differential keeps no knowledge and is independent of nothing: asking does not raise.
  Obj** d = NewTestDeclaration("d", 4, 16);
  InsertObj(main_, (*main_)->count, d);
  ObjHolder rd(MakeVarRef(d));
  // Both orders are asked, since either argument may be the one without knowledge.
  EXPECT_FALSE(IsIndependent(rd.get(), rx.get()));
  EXPECT_FALSE(IsIndependent(rx.get(), rd.get()));
}

// The list of known variables the dialogs' lists offer: which variables, their subscripted
// elements, the label row, and the row that shows a given variable.
TEST_F(DeclarationTest, KnownVariablesListed) {
  // No known variables have been supplied yet, so there is nothing to list. The failed call must
  // not leave a list that counts as prepared.
  EXPECT_EQ(oCatchError([] { PrepVarListBox(false, false, false, false); }), kErrNoListVariables);
  EXPECT_FALSE(VarListPrepared());

  ObjHolder x(ReadExpr("x")), c(ReadExpr("c")), m(ReadExpr("M")), k(ReadExpr("k"));
  // The x comes with two subscripted elements, one with the number 3 and one with the expression
  // k. Each takes a row of its own after x.
  d_.known = {{x.get(), 2, {{1, 3, nullptr}, {2, 0, k.get()}}}, {c.get(), 1, {}}, {m.get(), 3, {}}};
  PrepVarListBox(true, false, true, true);
  EXPECT_EQ(VarListSize(), 4);
  // The rows are the label at 0, x at 1, x_3 at 2, x_k at 3 and M at 4. The constant c is left
  // out, so there are 4 entries but 5 rows.
  EXPECT_EQ(VarListRows(), 5);
  EXPECT_TRUE(VarListHasLabelRow());
  // The label row has no variable, and row 5 is one past the end. Both give null.
  EXPECT_EQ(GetVarListBox(0), nullptr);
  EXPECT_EQ(GetVarListBox(5), nullptr);
  ObjHolder row2(GetVarListBox(2)), row3(GetVarListBox(3)), row4(GetVarListBox(4));
  EXPECT_EQ(ShowExpr(row2.get()), "x_3");
  EXPECT_EQ(ShowExpr(row3.get()), "x_k");
  EXPECT_EQ(ShowExpr(row4.get()), "M");
  EXPECT_EQ(VarListEntry(4), VarListEntry(4));  // the list's own node, not a copy
  ObjHolder xk(ReadExpr("x_k"));
  EXPECT_EQ(VarListRowOf(x.get()), 1);
  // This x_k was read separately, so the row is found by comparing expressions and not handles.
  EXPECT_EQ(VarListRowOf(xk.get()), 3);
  // The k occurs only as a subscript inside row 3 and has no row of its own.
  EXPECT_EQ(VarListRowOf(k.get()), -1);
  EXPECT_EQ(VarListRowOf(nullptr), -1);

  // Without a label row, rows count from the first variable; constants join when asked.
  PrepVarListBox(false, true, false, false);
  EXPECT_EQ(VarListRows(), 2);
  ObjHolder first(GetVarListBox(0)), second(GetVarListBox(1));
  EXPECT_EQ(ShowExpr(first.get()), "x");
  EXPECT_EQ(ShowExpr(second.get()), "c");
  EXPECT_EQ(VarListRowOf(c.get()), 1);

  Obj** v = Decl(main_, "v");
  ObjHolder ref(MakeVarRef(v));
  // This variable is declared but was given no knowledge, and the check raises instead of offering
  // an empty list.
  EXPECT_EQ(oCatchError([&] { PreflightVarListBox(ref.get()); }), kErrNoKnowledge);
}

TEST_F(DeclarationTest, FirstVariableOfAnExpression) {
  Decl(main_, "pi", 1);
  Decl(main_, "x");
  Decl(main_, "y");
  Obj** f = Decl(main_, "f");
  // The class is set straight in the record, so that f counts as a function when the expression
  // below is read.
  KindRecord<VarDefData>(f)->classPopup.value = 5;
  ExprReadOptions options;
  options.theory = main_;
  ObjHolder e(ReadExpr("pi + f(y) + x", options));
  ObjHolder y(ReadExpr("y", options));
  // Reading from the left, pi is passed over as a constant and f as a function, so the first hit
  // is the y inside the argument.
  EXPECT_EQ(ShowExpr(GetAVariable(e.get(), nullptr, nullptr, 1, false)), "y");
  // The second argument names a variable to pass over. With y excluded, the next one is x.
  EXPECT_EQ(ShowExpr(GetAVariable(e.get(), y.get(), nullptr, 1, false)), "x");
  EXPECT_EQ(ShowExpr(GetAVariable(e.get(), nullptr, nullptr, 1, true)), "pi");
  EXPECT_EQ(ShowExpr(GetAVariable(e.get(), nullptr, nullptr, 5, false)), "f");
  ObjHolder x(ReadExpr("x", options));
  // With both y and x excluded no candidate is left, and the answer is null.
  EXPECT_EQ(GetAVariable(e.get(), y.get(), x.get(), 1, false), nullptr);
}

}  // namespace
