// Predefined names: the table and its lookups, binding ids to declarations, inverse pairs and
// the pure tree rules of predefined functions.
#include <cstring>
#include <string>

#include "core/memory.h"
#include "core/messages.h"
#include "core/resources.h"
#include "predef_fixture.h"

namespace {

// Predefined names pair an integer id with a short name and a declaration in a theory, and these
// tests follow that link in both directions. The first ones check the name table by itself; the
// later ones use the fixture's main theory, whose declarations bind ids such as 256 for sin.
// NewPredef finds the nearest declaration bound to an id, and ArcPredef, nFcall, SimpFcall and
// PredInteg are tested against those same bindings. An id with no declaration ends in the
// queryNewPredefName hook, which raises kErrUnimplemented while it is unset.
TEST_F(PredefTest, LookupsByNameAndId) {
  struct NameCase {
    const char* name;
    int32_t id;
  } names[] = {{"12", 12}, {"12345", 1234}, {"normal", 0}, {"zzz", -1}, {"e", 2}, {"J", 48},
               {"\xB9", 1}, {"Cint", 6}};
  // Digits are read as the id itself, but just four of them count, so "12345" gives 1234. An
  // unknown name gives -1, which keeps it apart from "normal" with id 0.
  for (const NameCase& c : names) EXPECT_EQ(NameToID(c.name), c.id) << c.name;
  EXPECT_EQ(IDToRow(307), 17);
  EXPECT_EQ(IDToRow(999), -1);
  EXPECT_EQ(RowToID(22), 256);
  char buf[32];
  // Name and id need not round-trip: 99 answers "normal", and "normal" leads back to 0.
  IDToShortName(99, buf);
  EXPECT_STREQ(buf, "normal");
  IDToShortName(1, buf);
  EXPECT_STREQ(buf, "\xB9");
  int32_t a, b, c;
  // All three outputs are written, with -1 in those that have no match, so the caller need not
  // initialise them.
  LookupShortname("e", &a, &b, &c);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(c, -1);
}

TEST_F(PredefTest, ShortNamesComeFromTheMessagesAndGoBack) {
  oAppResources().Clear();
  oAppResources().Load(std::string(QUANTORA_SOURCE_DIR) + "/resources/predef.rsrc");
  // Counted after the resources are loaded and before the first InitPredefTable, so that the
  // comparison after FreePredefTable covers only what the table calls allocate.
  int64_t before = mAllocatedBytes();
  InitPredefTable();
  char buf[32];
  IDToShortName(256, buf);
  // Here 272 is an index into the program messages, not the id 272 that the fixture binds to
  // arcsin.
  EXPECT_STREQ(buf, GetOneString(272, kProgramMessages));
  EXPECT_STREQ(buf, "sin");
  EXPECT_EQ(NameToID("ln"), 307);
  InitPredefTable();  // a second start-up reads them afresh without leaking the first copies
  FreePredefTable();
  EXPECT_EQ(mAllocatedBytes(), before);
  // Lookups must still work on a freed table: they find nothing, giving an empty name and -1.
  IDToShortName(256, buf);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(NameToID("ln"), -1);
  oAppResources().Clear();
}

TEST_F(PredefTest, LongNamesAreMenuItemTexts) {
  oAppResources().Clear();
  // Ids 256 and 257 take items 1 and 2 of this menu, and the key column stays out of the name. Id
  // 258 has no item here and 999 has no table row, so both give an empty text.
  oAppResources().LoadText("== MENU 233 Trig\ntitle\tTrig\n1\tSine\n2\tCosine\tkey=K\n", "test");
  char buf[256];
  IDToLongName(256, buf);
  EXPECT_STREQ(buf, "Sine");
  IDToLongName(257, buf);
  EXPECT_STREQ(buf, "Cosine");
  IDToLongName(258, buf);
  EXPECT_STREQ(buf, "");
  IDToLongName(999, buf);
  EXPECT_STREQ(buf, "");
  oAppResources().Clear();
}

TEST_F(PredefTest, ArcInfoFlagsAndInverses) {
  struct Case {
    int32_t id, flags;
  } flags[] = {{128, 37}, {130, 69}, {132, 129}, {256, 25}, {257, 9}, {258, 5}, {260, 25},
               {261, 9}, {262, 5}, {289, 8}, {291, 3}, {293, 8}, {48, 0}};
  for (const Case& c : flags) {
    int32_t inverse, f;
    ArcInfo(c.id, &inverse, &f);
    EXPECT_EQ(f, c.flags) << c.id;
  }
  // An inverse of -1 means that no id is the inverse, and an unknown id such as 999 answers the
  // same. Id 32 has -1 although ArcPredef can invert it, because that inverse is a power and not a
  // function with an id.
  struct Inv {
    int32_t id, inverse;
  } inverses[] = {{256, 272}, {272, 256}, {291, 307}, {129, 128}, {133, 132}, {32, -1}, {48, -1},
                  {999, -1}};
  for (const Inv& c : inverses) {
    int32_t inverse, f;
    ArcInfo(c.id, &inverse, &f);
    EXPECT_EQ(inverse, c.inverse) << c.id;
  }
}

TEST_F(PredefTest, DeclarationRecordAccessors) {
  Obj** x = Decl("x");
  SetBehavior(x, 256);
  EXPECT_EQ(KindRecord<VarDefData>(x)->behaviorPopup.value, 256);
  EXPECT_EQ(KindRecord<VarDefData>(x)->classPopup.value, 5);
  SetBehavior(x, -3);  // ignored
  EXPECT_EQ(KindRecord<VarDefData>(x)->behaviorPopup.value, 256);
  SetBehavior(x, 0);
  EXPECT_EQ(KindRecord<VarDefData>(x)->classPopup.value, 5);  // normal leaves the class alone

  // PredefSubID looks through the subscript to ln, while PredefID judges the whole of ln_2 and
  // finds no id.
  ObjHolder sub(X("ln_2"));
  EXPECT_EQ(PredefSubID(sub.get()), 307);
  EXPECT_EQ(PredefID(sub.get()), 0);
  ObjHolder i(X("i")), inf(X("inf")), y(X("y")), sym(X("q"));
  EXPECT_TRUE(IsI(i.get()));
  EXPECT_TRUE(IsInf(inf.get()));
  EXPECT_FALSE(IsD(i.get()));
  EXPECT_EQ(PredefID(y.get()), 0);
  EXPECT_EQ(PredefID(sym.get()), 0);
}

TEST_F(PredefTest, NewPredefSearchesOutwardFromTheCurrentTheory) {
  Obj** kase = AddTestCase(main_, {{"z"}});
  TheTheory = kase;
  // The case declares only z, so the search moves out to pi in the main theory.
  ObjHolder pi(NewPredef(1));
  EXPECT_EQ(VarRefDecl(pi.get()), Decl("pi"));

  // The match is by id and the innermost theory wins, so PI hides the outer pi while TheTheory is
  // inner.
  Obj** inner = AddTestCase(kase, {{"PI", 1}});
  TheTheory = inner;
  ObjHolder shadow(NewPredef(1));
  EXPECT_EQ(VarRefDecl(shadow.get()), SubObj(inner, 1));
  EXPECT_EQ(ShowExpr(shadow.get()), "PI");

  // No theory of the chain binds 1: the user is asked once, for 1.
  ObjHolder bare(NewTestMainTheory({{"pie"}}));
  // The declaration pie carries no id, so it cannot answer for 1. MainTheory still points to
  // main_, which does bind 1: being asked shows that the search follows the parents of TheTheory.
  Obj** bareCase = AddTestCase(bare.get(), {{"z"}});
  TheTheory = bareCase;
  int32_t asked = 0, askedId = 0;
  PredefHooks().queryNewPredefName = [&](int32_t id) {
    ++asked;
    askedId = id;
    return NewSym("asked");
  };
  ObjHolder answer(NewPredef(1));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(askedId, 1);
  EXPECT_EQ(ShowExpr(answer.get()), "asked");
  // With no theory at all the user is asked at once.
  TheTheory = MainTheory = nullptr;
  ObjHolder none(NewPredef(1));
  EXPECT_EQ(asked, 2);
}

TEST_F(PredefTest, UnsetAskHookRaises) {
  EXPECT_EQ(oCatchError([] { NewPredef(5); }), kErrUnimplemented);
#ifndef NDEBUG
  EXPECT_TRUE(Logged("unfilled: PredefHooks.queryNewPredefName"));
#endif
}

TEST_F(PredefTest, ArcPredefAppliesTheInverseToACopy) {
  ObjHolder x(X("x + 1"));
  // Log is inverted without a declaration, by building 10^(x + 1).
  EXPECT_EQ(ShowS(ArcPredef(32, x.get())), "@^[10, @+[x, 1]]");
  EXPECT_EQ(Show(ArcPredef(256, x.get())), "arcsin(x + 1)");
  EXPECT_EQ(Show(ArcPredef(307, x.get())), "exp(x + 1)");
  EXPECT_EQ(ArcPredef(48, x.get()), nullptr);
  EXPECT_EQ(ShowExpr(x.get()), "x + 1");
  // The inverse of cosine has no declaration: the ask hook raises, and the answer is null.
  PredefHooks().queryNewPredefName = [](int32_t) -> Obj** { oError(kErrCancel); };
  EXPECT_EQ(ArcPredef(257, x.get()), nullptr);
  // The error raised by the hook is cleared inside ArcPredef, so the caller sees only the null
  // result.
  EXPECT_EQ(ErrorCount, 0);
}

TEST_F(PredefTest, NFcallCallsTheDeclaration) {
  ObjHolder call(nFcall(256, X("x")));
  EXPECT_EQ(ShowStructure(call.get()), "@;[sin, x]");
  EXPECT_EQ(VarRefDecl(SubObj(call.get(), 0)), Decl("sin"));
  // No declaration and no answer: the argument is freed with the error.
  EXPECT_EQ(oCatchError([&] { nFcall(258, X("y")); }), kErrUnimplemented);
}

TEST_F(PredefTest, SimpFcallCancelsInversePairs) {
  struct Case {
    const char* text;
    int32_t id;
    const char* want;
  } cases[] = {{"sin(arcsin(x))", 256, "x"}, {"ln(exp(x + 1))", 307, "x + 1"},
               {"exp(ln(y))", 291, "y"},      {"sin(cos(x))", 256, "sin(cos(x))"},
               {"sin(x)", 256, "sin(x)"},     {"log(exp(x))", 32, "log(exp(x))"},
               // Principal values only: arcsin(sin(3)) is pi - 3.
               {"arcsin(sin(x))", 272, "arcsin(sin(x))"}};
  // The id is that of the outer function, and the inner one must be its inverse: for sin, 256,
  // that is 272. SimpFcall takes over the call it is given, and Show disposes what comes back.
  for (const Case& c : cases) EXPECT_EQ(Show(SimpFcall(X(c.text), c.id)), c.want) << c.text;
}

TEST_F(PredefTest, PredIntegKnowsTheAntiderivatives) {
  struct Case {
    int32_t id;
    const char* want;
  } cases[] = {
      {307, "u*ln(u) - u"},
      {256, "-cos(u)"},
      {257, "sin(u)"},
      {32, "u*log(u/e)"},
      {272, "u*arcsin(u) + @%[1 - u^2]"},
      {291, "exp(u)"},
  };
  // The log rule holds because log(e) is 1/ln(10): the derivative of u*log(u/e) is log(u) - log(e)
  // + 1/ln(10), which leaves log(u).
  for (const Case& c : cases) EXPECT_EQ(Show(PredInteg(c.id, X("u"))), c.want) << c.id;
  // Null means there is no rule for the id; a rule that exists but lacks a declaration raises
  // instead.
  EXPECT_EQ(PredInteg(48, X("u")), nullptr);
  // A rule whose functions have no declaration asks; an error leaves nothing behind.
  EXPECT_EQ(oCatchError([&] { PredInteg(260, X("u")); }), kErrUnimplemented);
}

}  // namespace
