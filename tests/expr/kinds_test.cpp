// The kind list, the tables derived from it, handler dispatch and the upward hooks.
#include "expr_fixture.h"
#include "tree_text.h"

namespace {

using KindsTest = ExprTest;

// Checks the tables that describe node kinds and the code that reads them: precedences, class
// bits, named kinds, predicates, per-kind handlers and the disposal hook. Kinds are one-byte
// character codes and the tables start at code 32, so '+' (43) is read from entry 11. The tests
// change shared state such as the precedence switch, the handler tables and the hooks. Handlers
// and hooks report through globals or captured locals, which are then compared with what was
// passed in.
TEST_F(KindsTest, Precedences) {
  struct Case {
    uint8_t kind;
    int current, old;
  };
  // Only 'c' and 'd' differ between the two settings, 54 against 72; the other rows must not move
  // with the switch.
  for (Case c : {Case{'c', 54, 72}, {'d', 54, 72}, {'/', 65, 65}, {';', 68, 68}, {'+', 50, 50},
                 {'*', 55, 55}, {'^', 80, 80}, {'(', 10, 10}, {'A', 255, 255}, {',', 255, 255}}) {
    RetroGradePrecedence(0);
    EXPECT_EQ(GetPreced(c.kind), c.current) << c.kind;
    RetroGradePrecedence(1);
    EXPECT_EQ(GetPreced(c.kind), c.old) << c.kind;
  }
  // Each pass ends with the old precedences in force, so the current ones are put back here.
  RetroGradePrecedence(0);
}

TEST_F(KindsTest, TheKindListIsComplete) {
  EXPECT_EQ(kKindCount, 60);
  int statements = 0;
  for (int k = 'A'; k <= 'Z'; ++k) statements += (ObjMap[k - 32] & kMapStatement) ? 1 : 0;
  EXPECT_EQ(statements, 21);
  for (int k = 32; k < 128; ++k) {
    uint8_t map = ObjMap[k - 32];
    // Nothing is both a statement and an expression, and no kind has two arities.
    EXPECT_NE(map & (kMapStatement | kMapExpr), kMapStatement | kMapExpr) << k;
    // Counts the arity bits that are set: 0 is allowed, 2 would mean that the kind has two
    // arities.
    int arities = __builtin_popcount(map & (kMapLeaf | kMapUnary | kMapBinary | kMapTernary | kMapNary));
    EXPECT_LE(arities, 1) << k;
  }
  EXPECT_EQ(desctab['+' - 32], 348);
  EXPECT_EQ(desctab['(' - 32], 0);
  EXPECT_EQ(classtab[4], 0xC405);
}

// The named kinds and the table: one name for each kind in use, the name's value is its code,
// and the predicates written with names classify as the table's bits do.
TEST_F(KindsTest, TheNamedKindsAndTheTableAgree) {
  struct Named {
    uint8_t code;
    oKind kind;
  };
  const Named named[] = {
#define QUANTORA_KIND_NAMED(code, name, map, xmap, preced, desc) {static_cast<uint8_t>(code), oKind::name},
      QUANTORA_OBJ_KINDS(QUANTORA_KIND_NAMED)
#undef QUANTORA_KIND_NAMED
  };
  // A tally and not a flag, so a code listed twice reaches 2 and fails the comparison with 1
  // below.
  int32_t names[kKindTableSize] = {};
  for (const Named& n : named) {
    EXPECT_EQ(KindCode(n.kind), n.code);
    EXPECT_TRUE(IsKind(n.code)) << n.code;
    ++names[n.code - 32];
  }
  int32_t kinds = 0;
  for (int32_t c = 32; c < 128; ++c) {
    if (IsKind(static_cast<uint8_t>(c))) ++kinds;
    EXPECT_EQ(names[c - 32], IsKind(static_cast<uint8_t>(c)) ? 1 : 0) << c;
  }
  EXPECT_EQ(kinds, kKindCount);
  // Names that code reads in place of the characters files and tables use.
  for (Named n : {Named{'+', oKind::Sum}, {'G', oKind::Graph2D}, {'Z', oKind::Graph3D},
                  {'M', oKind::MainTheory}, {'T', oKind::CaseTheory}, {'A', oKind::Assumption},
                  {'C', oKind::Conclusion}, {'Q', oKind::Comment}, {'v', oKind::VarRef},
                  {'`', oKind::Wildcard}, {'m', oKind::Matrix}, {'V', oKind::Declaration}})
    EXPECT_TRUE(n.code == n.kind) << n.code;
  for (const Named& n : named) {
    Obj** h = NewObj(n.code, 0);
    const uint8_t map = KindMap(n.code), xmap = KindXMap(n.code);
    // These checks are implications written as "not p, or q": a graph must have both bits, but a
    // kind with both bits need not be a graph. Only IsProp has to match its bit exactly.
    EXPECT_TRUE(!IsGraph(h) || ((map & kMapTheory) && (xmap & kXCachedPict))) << n.code;
    EXPECT_TRUE(!(IsPlot(h) || IsEquation(h)) || ((map & kMapStatement) && !(map & kMapTheory)))
        << n.code;
    EXPECT_TRUE(!HasContings(h) || IsGraph(h) || n.kind == oKind::Conclusion) << n.code;
    EXPECT_EQ(IsProp(h), (map & kMapStatement) != 0) << n.code;
    _DisposeObjHandle(h);
  }
}

TEST_F(KindsTest, Predicates) {
  auto with = [](uint8_t kind, auto pred) {
    Obj** h = NewObj(kind, 0);
    bool r = pred(h);
    // Frees the bare record alone. DisposeObj would also call the DePxCache hook for a kind such
    // as 'A', and that raises while the hook is unset.
    _DisposeObjHandle(h);
    return r;
  };
  for (uint8_t k : {'<', '=', '>', '[', '\\', ']'}) EXPECT_TRUE(with(k, IsRelational)) << k;
  EXPECT_FALSE(with(':', IsRelational));
  EXPECT_FALSE(with('$', IsBin));
  EXPECT_TRUE(with('/', IsBin));
  EXPECT_FALSE(IsTheory(nullptr));
  for (uint8_t k : {'G', 'Z', 'T', 'M'}) EXPECT_TRUE(with(k, IsTheory)) << k;
  EXPECT_TRUE(with('A', IsCached));
  EXPECT_TRUE(with('N', IsCached));
  EXPECT_FALSE(with('M', IsCached));
  EXPECT_TRUE(with('R', IsPlot));
  EXPECT_FALSE(with('G', IsPlot));
  EXPECT_TRUE(with('C', HasContings));
  EXPECT_FALSE(with('A', HasContings));
  EXPECT_TRUE(with('n', IsCon));
  EXPECT_TRUE(with('n', IsStrVal));
  EXPECT_FALSE(with('v', IsCon));
  EXPECT_TRUE(with('p', IsUnary));
  EXPECT_TRUE(with('+', IsNary));
  EXPECT_TRUE(with('/', DrawsTopToBottom));
  EXPECT_TRUE(with('_', DrawsLeftToRight));
  EXPECT_TRUE(with('Q', IsProp));
  EXPECT_FALSE(with('m', IsProp));
  EXPECT_TRUE(IsUnaryType('%'));
}

// The handlers below capture nothing, so they leave the arguments they received here.
Obj** gSeenA;
Obj** gSeenB;

TEST_F(KindsTest, RegisteredHandlerGetsItsArgumentsOthersTheFallback) {
  OrderMsg.Register('+', [](Obj** a, Obj** b, uint8_t* r) {
    gSeenA = a;
    gSeenB = b;
    *r = 2;
  });
  Obj** a = nPlus(Sym("x"), Sym("y"));
  Obj** b = nPlus(Sym("y"), Sym("z"));
  uint8_t result = 0;
  OrderMsg[(*a)->type](a, b, &result);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(gSeenA, a);
  EXPECT_EQ(gSeenB, b);

  Obj** copy = b;  // any non-null value, to see the fallback clear it
  DupMsg['k'](a, &copy);
  EXPECT_EQ(copy, nullptr);
  EXPECT_TRUE(Logged("UnDup"));

  uint8_t con = 1;
  // The flag starts at 1 so that the fallback's write of 0 can be seen.
  IsConMsg['+'](a, nullptr, &con);
  EXPECT_EQ(con, 0);

  // The fallback above has logged "UnDup"; without this reset the check for an empty log would
  // fail.
  oResetAssertionLog();
  Obj** place = nullptr;
  DerivativeMsg['+'](a, b, &place);  // does nothing
  EXPECT_EQ(place, nullptr);
  EXPECT_EQ(loggedInfo(), "");

  Obj** kept = nullptr;
  // The fallback hands back its input and not a copy, so kept must not be disposed of as well as
  // a.
  SimplifyMsg['B'](a, &kept);
  EXPECT_EQ(kept, a);
  EXPECT_TRUE(Logged("UnSimp"));

  EncodeMsg.SetFallback([](Obj** n) { gSeenA = n; });
  // The index picks the entry, not the node: b is a sum, yet the '(' entry gets it.
  EncodeMsg['('](b);
  EXPECT_EQ(gSeenA, b);
  DisposeObj(a);
  DisposeObj(b);
}

TEST_F(KindsTest, UnsetUpwardHookRaises13134) {
  // The disposal still frees everything (the fixture checks) and raises once it has.
  int16_t code = oCatchError([&] { DisposeObj(NewUn('A', Sym("x"))); });
  EXPECT_EQ(code, kErrUnimplemented);
  EXPECT_TRUE(Logged("DePxCache"));

  Obj** stmt = NewUn('A', Sym("x"));
  int dropped = 0;
  // The hook holds references to this test's locals, so it is valid only while the test body runs.
  ExprHooks().DePxCache = [&](Obj** s) {
    EXPECT_EQ(s, stmt);
    ++dropped;
  };
  DisposeObj(stmt);
  EXPECT_EQ(dropped, 1);
}

TEST_F(KindsTest, DisposingATableDropsItsCachedPicture) {
  std::vector<Obj**> dropped;
  ExprHooks().DePxCache = [&](Obj** s) { dropped.push_back(s); };
  Obj** table = NewUn('N', Sym("x"));
  DisposeObj(table);
  // Stops here if nothing was reported, since the next line reads the first element. Exactly one
  // entry also shows that the child x reports nothing.
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0], table);
}

}  // namespace
