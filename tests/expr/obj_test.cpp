// Records, handles and master pointers.
#include <cstring>
#include <set>
#include <vector>

#include "core/errors.h"

#include "expr_fixture.h"
#include "tree_text.h"

namespace {

using ObjTest = ExprTest;

TEST_F(ObjTest, HandleReachesGrownRecordUnchanged) {
  for (bool moves : {true, false}) {
    SetObjDebugMoves(moves);
    Obj** h = AllocObjHandle(64);
    auto* bytes = reinterpret_cast<uint8_t*>(*h);
    for (int k = 0; k < 64; ++k) bytes[k] = static_cast<uint8_t>(k * 7);
    EXPECT_GE(_ResizeObjHandle(h, 4096, 0), 4096);
    EXPECT_GE(_GetObjHandleSize(h), 4096);
    bytes = reinterpret_cast<uint8_t*>(*h);
    for (int k = 0; k < 64; ++k) ASSERT_EQ(bytes[k], static_cast<uint8_t>(k * 7)) << k;
    _DisposeObjHandle(h);
  }
}

TEST_F(ObjTest, ResizeWithinBlockChangesNothing) {
  SetObjDebugMoves(false);
  Obj** h = AllocObjHandle(100);
  Obj* before = *h;
  int32_t size = _GetObjHandleSize(h);
  EXPECT_EQ(_ResizeObjHandle(h, size, 50), size);
  EXPECT_EQ(_ResizeObjHandle(h, 10, 0), size);
  EXPECT_EQ(*h, before);
  _DisposeObjHandle(h);
}

TEST_F(ObjTest, DebugSwitchMovesOnEveryResizeAndPoisonsFreedMasters) {
  Obj** h = AllocObjHandle(100);
  Obj* before = *h;
  _ResizeObjHandle(h, 10, 0);
  EXPECT_NE(*h, before);
  _DisposeObjHandle(h);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(*h), kPoisonMaster);
}

TEST_F(ObjTest, FreedMasterPointerIsReusedFirst) {
  // Without debug moves the free master pointers are linked through themselves instead of
  // poisoned; the order of reuse is the same.
  for (bool moves : {true, false}) {
    SetObjDebugMoves(moves);
    Obj** a = AllocObjHandle(16);
    Obj** b = AllocObjHandle(16);
    _DisposeObjHandle(a);
    _DisposeObjHandle(b);
    Obj** c = AllocObjHandle(32);
    Obj** d = AllocObjHandle(32);
    EXPECT_EQ(c, b) << moves;
    EXPECT_EQ(d, a) << moves;
    _DisposeObjHandle(c);
    _DisposeObjHandle(d);
  }
}

// Handles freed under both settings of the debug switch, many of them, all come back as
// distinct master pointers without carving new ones (free ones left by earlier tests may come
// back among them); a linked free one never reads as a record's address.
TEST_F(ObjTest, MasterPointersFreedUnderEitherSettingAreAllReused) {
  std::vector<Obj**> held;
  for (int k = 0; k < 1000; ++k) held.push_back(AllocObjHandle(8));
  const int32_t blocks = ObjMasterBlockCount();
  for (size_t k = 0; k < held.size(); ++k) {
    SetObjDebugMoves(k % 3 != 0);
    _DisposeObjHandle(held[k]);
    if (k % 3 == 0) {
      EXPECT_GE(reinterpret_cast<uintptr_t>(*held[k]), uintptr_t{1} << 48) << k;
    }
  }
  const std::set<Obj**> freed(held.begin(), held.end());
  std::vector<Obj**> again;
  size_t back = 0;
  while (back < freed.size() && again.size() < 20000) {
    SetObjDebugMoves(again.size() % 2 == 0);
    Obj** h = AllocObjHandle(8);
    memset(*h, static_cast<int>(again.size() & 0xFF), 8);
    again.push_back(h);
    back += freed.count(h);
  }
  EXPECT_EQ(back, freed.size());
  EXPECT_EQ(ObjMasterBlockCount(), blocks);
  EXPECT_EQ(std::set<Obj**>(again.begin(), again.end()).size(), again.size());
  for (size_t k = 0; k < again.size(); ++k)
    ASSERT_EQ(*reinterpret_cast<uint8_t*>(*again[k]), k & 0xFF) << k;
  SetObjDebugMoves(true);
  for (Obj** h : again) _DisposeObjHandle(h);
}

TEST_F(ObjTest, MasterPointersAreCarvedTwoHundredAtATime) {
  std::vector<Obj**> held;
  int32_t blocks = ObjMasterBlockCount();
  // Use up the spare pointers until a block is carved; that handle is the first of its block.
  while (ObjMasterBlockCount() == blocks) held.push_back(AllocObjHandle(8));
  blocks = ObjMasterBlockCount();
  for (int k = 0; k < 199; ++k) held.push_back(AllocObjHandle(8));
  EXPECT_EQ(ObjMasterBlockCount(), blocks);
  held.push_back(AllocObjHandle(8));  // the 201st live handle since the carve
  EXPECT_EQ(ObjMasterBlockCount(), blocks + 1);
  for (Obj** h : held) _DisposeObjHandle(h);
}

TEST_F(ObjTest, OversizedBlocksAreRefused) {
  int32_t live = ObjLiveHandleCount();
  EXPECT_EQ(oCatchError([] { AllocObjHandle(1 << 28); }), kErrMemFull);
  EXPECT_TRUE(Logged("AllocObjHandle"));
  EXPECT_EQ(ObjLiveHandleCount(), live);
  Obj** h = AllocObjHandle(8);
  Obj* before = *h;
  EXPECT_EQ(oCatchError([&] { _ResizeObjHandle(h, 1 << 28, 0); }), kErrMemFull);
  EXPECT_EQ(oCatchError([&] { _ResizeObjHandle(h, (1 << 28) - 8, 64); }), kErrMemFull);
  EXPECT_TRUE(Logged("ResizeObjHandle"));
  EXPECT_EQ(*h, before);
  _DisposeObjHandle(h);
}

TEST_F(ObjTest, ObjHandleCopyGivesAnIndependentBlock) {
  Obj** h = AllocObjHandle(24);
  memcpy(*h, "abcdefghijklmnopqrstuvw", 24);
  Obj** copy = h;
  _ObjHandleCopy(&copy);
  ASSERT_NE(copy, h);
  EXPECT_EQ(memcmp(*copy, "abcdefghijklmnopqrstuvw", 24), 0);
  reinterpret_cast<char*>(*copy)[0] = 'X';
  EXPECT_EQ(reinterpret_cast<char*>(*h)[0], 'a');
  _DisposeObjHandle(h);
  _DisposeObjHandle(copy);
}

TEST_F(ObjTest, NewObjIsZeroedWithNoParentAndIndexMinusOne) {
  Obj** h = NewObj('+', 16);
  Obj* o = *h;
  EXPECT_EQ(o->type, '+');
  EXPECT_EQ(o->level, 0);
  EXPECT_EQ(o->flags, 0);
  EXPECT_EQ(o->flags2, 0);
  EXPECT_EQ(o->count, 0);
  EXPECT_EQ(o->parent, nullptr);
  EXPECT_EQ(o->index, -1);
  EXPECT_EQ(ObjZone(h).left | ObjZone(h).top | ObjZone(h).right | ObjZone(h).bottom | ObjZone(h).math, 0);
  const uint8_t* extra = reinterpret_cast<const uint8_t*>(o + 1);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(extra[k], 0) << k;
  DisposeObj(h);
}

TEST_F(ObjTest, PayloadWordsPerKind) {
  struct Case {
    uint8_t kind;
    int32_t firstSub;
  };
  for (Case c : {Case{'G', 82}, {'Z', 110}, {'M', 2}, {'T', 1}, {'L', 1}, {'R', 1}, {'+', 0},
                 {'A', 0}}) {
    EXPECT_EQ(FirstSubObjType(c.kind), c.firstSub) << c.kind;
  }
  struct PropCase {
    uint8_t kind;
    int32_t first;
  };
  for (PropCase c : {PropCase{'G', 87}, {'Z', 116}, {'M', 2}, {'T', 1}}) {
    Obj** t = NewObj(c.kind, 0);
    EXPECT_EQ(FirstProp(t), c.first) << c.kind;
    _DisposeObjHandle(t);
  }
  Obj** sum = NewObj('+', 0);
  EXPECT_EQ(FirstProp(sum), 0);
  EXPECT_TRUE(Logged("FirstProp"));
  DisposeObj(sum);
}

TEST_F(ObjTest, ChildSlotsOfNewOperators) {
  struct Case {
    uint8_t kind;
    int32_t slots;
  };
  for (Case c : {Case{'x', 4}, {'-', 1}, {'/', 2}, {'s', 3}, {'+', 2}, {'p', 1}, {')', 3}}) {
    EXPECT_EQ(NNewSubObjs(c.kind), c.slots) << c.kind;
  }
  EXPECT_FALSE(Logged("NNEwSubObjs"));
  EXPECT_EQ(NNewSubObjs('$'), -1);
  EXPECT_TRUE(Logged("NNEwSubObjs"));
}

// Reading through an Obj* kept across a call that grows the record must fail at once.
TEST_F(ObjTest, StaleRecordPointerAcrossInsertIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Obj** sum = nPlus(Sym("a"), Sym("b"));
        Obj* stale = *sum;
        InsertObj(sum, 2, Sym("c"));
        Obj** child = reinterpret_cast<Obj**>(ObjSlots(stale)[0]);
        fprintf(stderr, "%d\n", (*child)->type);
      },
      "");
}

}  // namespace
