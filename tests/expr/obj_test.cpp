// Records, handles and master pointers.
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/object_heap.h"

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

// A parent link names every handle, across blocks of master pointers, and reads back as it;
// an address that is no master pointer (a pointer on the stack, one inside a master pointer,
// the table's unused first entry) is refused and logged, not stored as some other node.
TEST_F(ObjTest, ParentLinksNameHandlesAndRefuseOtherAddresses) {
  std::vector<Obj**> held;
  for (int k = 0; k < 450; ++k) held.push_back(AllocObjHandle(8));
  ObjLink link = nullptr;
  EXPECT_EQ(static_cast<Obj**>(link), nullptr);
  for (Obj** h : held) {
    link = h;
    ASSERT_EQ(static_cast<Obj**>(link), h);
    ASSERT_EQ(*link, *h);
  }
  link = nullptr;
  EXPECT_EQ(static_cast<Obj**>(link), nullptr);
  Obj* onStack = nullptr;
  for (Obj** bad : {&onStack, reinterpret_cast<Obj**>(reinterpret_cast<char*>(held[3]) + 4), ObjMasterTable,
                    ObjMasterTable + kMaxMasterPointers}) {
    link = held[0];
    EXPECT_EQ(oCatchError([&] { link = bad; }), kErrMemFull);
    EXPECT_EQ(static_cast<Obj**>(link), held[0]);
  }
  EXPECT_TRUE(Logged("outside the master-pointer table"));
  for (Obj** h : held) _DisposeObjHandle(h);
}

// Payload words, child slots, the words some kinds keep among their slots and kind data each
// keep what was stored in them, whatever was stored in the others, in every layout: no payload
// word, a few, a graph's many; a derivative's variant word after its one child; a matrix's
// dimensions and an assumption's equation data after an odd number of 4-byte slots. A child
// slot takes 4 bytes: a sum of two is a 24-byte record.
TEST_F(ObjTest, SlotsPayloadWordsAndKindDataKeepTheirValues) {
  struct Case {
    uint8_t kind;
    int32_t count;  // slots, payload words included
    int32_t data;   // bytes of kind data
  };
  for (Case c : {Case{'+', 3, 0}, {'M', 5, 0}, {'G', 85, 0}, {'p', 1, 0}, {'m', 3, 8}, {'A', 1, 16}}) {
    const int32_t room = c.kind == oKind::Derivative ? 3 : c.count;
    Obj** h = NewObj(c.kind, RecordExtra(c.kind, room, c.data));
    (*h)->count = c.count;
    const int32_t first = FirstSubObj(h);
    std::vector<Obj**> children;
    for (int32_t i = first; i < c.count; ++i) children.push_back(AllocObjHandle(16));
    auto payload = [](int32_t i) { return reinterpret_cast<void*>(uintptr_t{0x1122334455667700} + static_cast<uintptr_t>(i)); };
    for (int32_t i = 0; i < first; ++i) SetSlotPtr(h, i, payload(i));
    for (int32_t i = first; i < c.count; ++i) PutSlotObj(h, i, children[static_cast<size_t>(i - first)]);
    if (c.kind == oKind::Derivative) SetDerivVariant(h, -2);
    for (int32_t k = 0; k < c.data; ++k) KindData(*h)[k] = static_cast<uint8_t>(0xA0 + k);
    for (int32_t i = 0; i < first; ++i) EXPECT_EQ(SlotPtr(h, i), payload(i)) << c.kind << i;
    for (int32_t i = first; i < c.count; ++i)
      EXPECT_EQ(SubObj(h, i), children[static_cast<size_t>(i - first)]) << c.kind << i;
    // A child slot names a handle by its number: an address that is no handle is refused.
    Obj* onStack = nullptr;
    EXPECT_EQ(oCatchError([&] { PutSlotObj(h, first, &onStack); }), kErrMemFull);
    EXPECT_EQ(SubObj(h, first), children[0]);
    if (c.kind == oKind::Derivative) {
      EXPECT_EQ(DerivVariant(h), -2);
    }
    for (int32_t k = 0; k < c.data; ++k) EXPECT_EQ(KindData(*h)[k], 0xA0 + k) << c.kind << k;
    EXPECT_LE(KindDataOffset(c.kind, room) + c.data, _GetObjHandleSize(h)) << c.kind;
    for (int32_t i = first; i < c.count; ++i) PutSlotObj(h, i, nullptr);
    EXPECT_EQ(SubObj(h, c.count - 1), nullptr);
    for (Obj** child : children) _DisposeObjHandle(child);
    _DisposeObjHandle(h);
  }
  ObjHolder sum(nPlus(Sym("a"), Sym("b")));
  EXPECT_EQ(_GetObjHandleSize(sum.get()), 24);
  // Expression records are packed in fours: a short name or a bracket takes 20 bytes, and so
  // does a copy of it.
  ObjHolder name(NewSym("a")), bracket(NewUn('(', NewSym("b")));
  ObjHolder copy(DupObj(bracket.get()));
  for (Obj** h : {name.get(), bracket.get(), copy.get(), SubObj(copy.get(), 0)})
    EXPECT_EQ(_GetObjHandleSize(h), 20) << ShowTree(h);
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
  EXPECT_FALSE(HasObjZone(h));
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
        Obj** child = ChildOf(stale, 0);
        fprintf(stderr, "%d\n", (*child)->type);
      },
      "");
}

// Every node of the tree, root first.
std::vector<Obj**> Nodes(Obj** h) {
  std::vector<Obj**> all{h};
  for (size_t k = 0; k < all.size(); ++k)
    for (int32_t i = FirstSubObj(all[k]); i < (*all[k])->count; ++i)
      if (Obj** c = SubObj(all[k], i)) all.push_back(c);
  return all;
}

// Boxes live beside the records: a node has none until asked, a kept reference to one stays put
// while thousands more are made, a copy owns boxes equal to the source's, and disposal gives
// every one back (the fixture checks the count).
TEST_F(ObjTest, LaidOutBoxesFollowTheirNodesThroughCopyAndDisposal) {
  for (bool moves : {true, false}) {
    SetObjDebugMoves(moves);
    const int32_t before = ObjZoneCount();
    Obj** tree = nPlus(Sym("a"), nTimes(Sym("b"), Sym("c")));
    Obj** plain = DupObj(tree);
    std::vector<Obj**> nodes = Nodes(tree);
    for (Obj** n : nodes) EXPECT_FALSE(HasObjZone(n));
    for (size_t k = 0; k < nodes.size(); ++k) {
      const auto v = static_cast<int32_t>(k + 1);
      ObjZone(nodes[k]) = oZone{v, 2 * v, 3 * v, 4 * v, 5 * v, 6 * v};
    }
    oZone& kept = ObjZone(nodes.back());
    const oZone* at = &kept;
    std::vector<Obj**> many;
    for (int k = 0; k < 3000; ++k) {
      many.push_back(NewSym("x"));
      ObjZone(many.back()).right = k;
    }
    EXPECT_EQ(&ObjZone(nodes.back()), at) << moves;
    EXPECT_EQ(kept.left, static_cast<int32_t>(nodes.size())) << moves;

    Obj** copy = DupObj(tree);
    std::vector<Obj**> copied = Nodes(copy);
    ASSERT_EQ(copied.size(), nodes.size());
    for (size_t k = 0; k < nodes.size(); ++k) {
      EXPECT_NE(&ObjZone(copied[k]), &ObjZone(nodes[k])) << k;
      EXPECT_EQ(memcmp(&ObjZone(copied[k]), &ObjZone(nodes[k]), sizeof(oZone)), 0) << k;
    }
    ObjZone(copied[0]).left = 99;
    EXPECT_EQ(ObjZone(nodes[0]).left, 1);
    // A tree never laid out copies without boxes.
    for (Obj** n : Nodes(plain)) EXPECT_FALSE(HasObjZone(n));
    Obj** plainCopy = DupObj(plain);
    for (Obj** n : Nodes(plainCopy)) EXPECT_FALSE(HasObjZone(n));

    DisposeObj(tree);
    for (size_t k = 1; k < copied.size(); ++k) EXPECT_EQ(ObjZone(copied[k]).top, 2 * static_cast<int32_t>(k + 1)) << k;
    for (Obj** n : many) DisposeObj(n);
    DisposeObj(copy);
    DisposeObj(plain);
    DisposeObj(plainCopy);
    EXPECT_EQ(ObjZoneCount(), before) << moves;
  }
}

// A box belongs to its handle: a byte copy of a sized record into another handle has none,
// records exchanged between two handles take their boxes along when the boxes are exchanged too,
// and a handle freed without its box dropped gives the box back, so the handle, handed out
// again, reads as never sized.
TEST_F(ObjTest, BoxesBelongToHandles) {
  for (bool moves : {true, false}) {
    SetObjDebugMoves(moves);
    Obj** a = Sym("a");
    Obj** b = Sym("b");
    ObjZone(a).left = 7;
    // A byte copy of the record into a new handle carries no box, and freeing it frees none.
    const int32_t boxes = ObjZoneCount();
    Obj** bytes = a;
    _ObjHandleCopy(&bytes);
    EXPECT_FALSE(HasObjZone(bytes)) << moves;
    _DisposeObjHandle(bytes);
    EXPECT_EQ(ObjZoneCount(), boxes) << moves;
    EXPECT_EQ(ObjZone(a).left, 7) << moves;
    std::swap(*a, *b);
    SwapObjZones(a, b);
    EXPECT_FALSE(HasObjZone(a)) << moves;
    ASSERT_TRUE(HasObjZone(b)) << moves;
    EXPECT_EQ(ObjZone(b).left, 7) << moves;
    const int32_t held = ObjZoneCount();
    _DisposeObjHandle(b);
    EXPECT_EQ(ObjZoneCount(), held - 1) << moves;
    Obj** c = NewObj(KindCode(oKind::Symbol), 8);
    // Without debug moves the master pointer freed last is the next handed out (with them, one
    // freed while they were off may come first).
    if (!moves) {
      EXPECT_EQ(c, b) << "the freed master pointer is reused first";
    }
    EXPECT_FALSE(HasObjZone(c)) << moves;
    EXPECT_EQ(ObjZone(c).left, 0) << moves;
    DisposeObj(a);
    DisposeObj(c);
  }
}

#if defined(QUANTORA_HEAP_POISONING)
// A box reached through a reference kept past its node's disposal is reported at once.
TEST_F(ObjTest, DisposedNodesBoxIsPoisoned) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Obj** leaf = Sym("a");
        oZone& kept = ObjZone(leaf);
        kept.right = 7;
        DisposeObj(leaf);
        fprintf(stderr, "%d\n", kept.right);
      },
      "use-after-poison");
}
#endif

}  // namespace
