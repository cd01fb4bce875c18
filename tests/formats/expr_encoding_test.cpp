// The printable expression encoding: the writer's output for small trees, the reader's
// tolerance of older and damaged text, round trips of random trees, and hostile input.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/effects.h"
#include "core/errors.h"
#include "core/input_streams.h"
#include "encoding_test_support.h"

namespace {
const std::string kHead = "]|Expr|[#" + ci(32) + "`b" + ci(-1) + ci(-1) + ci(-1) + "}";

class Encoding : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTypeStyles();
    InstallEncodingDoubles();
    oEffects().alert = [this](int16_t, int16_t code, const char*) {
      alerts.push_back(code);
      return int16_t{1};
    };
  }
  void TearDown() override {
    ResetEncodingDoubles();
    oResetEffects();
  }
  // The encoding of a tree without its transparent header and end marker.
  static std::string Body(eExpr* root) {
    std::unique_ptr<eExpr> owned(root);
    const std::string t = Encode(root);
    EXPECT_EQ(t.substr(0, kHead.size()), kHead);
    EXPECT_EQ(t.substr(t.size() - 3), "]|[");
    return t.substr(kHead.size(), t.size() - kHead.size() - 3);
  }
  // Reads a body behind the transparent header; the error code, or 0 with *out set.
  static int16_t Read(const std::string& body, std::unique_ptr<eExpr>* out) {
    const std::string text = kHead + body + "]|[";
    return oCatchError([&] { out->reset(EncodingToTree(text.data(), static_cast<int32_t>(text.size()))); });
  }
  static std::string WordText(eExpr* e) {
    auto* w = dynamic_cast<eWord*>(e);
    return w ? std::string(w->text(), static_cast<size_t>(w->length)) : "<not a word>";
  }
  std::vector<int16_t> alerts;
};

eExpr* Pseudo(char code) {
  const tsts t = Plain();
  return eNewPseudo(code, &t, 0);
}
eExpr* Nudged(eExpr* e, int32_t x, int32_t y) {
  e->nudgeX = x;
  e->nudgeY = y;
  return e;
}
TEST_F(Encoding, HeadersOfTransparentAndOpaqueBackgrounds) {
  std::unique_ptr<eExpr> root(S({}));
  EXPECT_EQ(Encode(root.get()).substr(0, 18), "]|Expr|[#b @`b___}");
  StringStream out;
  WriteEncoding(&out, root.get(), "", oColor{255, 255, 255, 255}, 0, 0, 0, 0);
  EXPECT_EQ(out.text, "]|Expr|[#b @`bb#_b#_b#_}_]|[");
}

TEST_F(Encoding, WriterBodiesOfSmallTrees) {
  struct Case {
    const char* what;
    eExpr* tree;
    std::string body;
  };
  tsts attr8 = Plain(), attr9u = Plain();
  attr8.attributes = 0x08;  // bit 3 would land on underline's bit 5
  attr9u.attributes = 0x09;
  attr9u.underline = 1;
  const Case cases[] = {
      {"first word: style, no family, no size", S({W("x")}), "^& x"},
      {"family and size", S({W("x", Plain("Courier", 12))}), "^\" Courier~: ;,& x"},
      {"other bytes of a word", S({W("\xA5")}), "^& .E"},
      {"a two-letter word", S({W("ab")}), "(!& ab}"},
      {"adjacent words", S({W("ab"), W("cd")}), "(\"& abcd}"},
      {"empty string", S({}), "_"},
      {"pseudo-characters", S({Pseudo('s'), Pseudo('t'), Pseudo('T')}), "(#&  !'" + ci('T') + "}"},
      {"nudges repeat", S({Nudged(W("a"), 1, 2), Nudged(W("1"), 1, 2), W("b")}),
       "(#@!\"& a@!\"1@  b}"},
      {"colour", S({W("a", Plain(), 3)}), "^`f#}& a"},
      {"attribute bit 3 never written", S({W("a", attr8), W("1", attr9u)}),
       "(\"& a&" + ci(36) + "1}"},
      {"script template", NewTemplate(0x5003, {S({W("a")}), S({W("b")}), S({W("c")})}),
       "$^& a^b^c"},
      {"template", NewTemplate(0x1002, {S({W("a")}), S({W("b")})}),
       "<" + ci(0x1002) + "^& a^b}"},
      {"ruled paragraph without stops", NewRuled({}),
       ")" + ci(0) + ci(3) + ci(0) + ci(300) + "}" + ci(0) + ci(0) + ci(-9) + ci(-9) + "}"},
      {"ruled paragraph with stops", NewRuled({W("a")}, {{0, 72}, {2, 144}}),
       ")" + ci(1) + ci(3) + ci(0) + ci(300) + "& a}" + ci(2) + ci(0) + ci(72) + ci(2) +
           ci(144) + ci(0) + ci(-9) + ci(-9) + "}"},
      {"plain matrix", NewMatrix(1, 2, {S({W("a")}), S({W("b")})}, nullptr),
       "[" + ci(1) + ci(2) + ci(0) + "^& a^b}"},
  };
  for (const Case& c : cases) EXPECT_EQ(Body(c.tree), c.body) << c.what;
}

TEST_F(Encoding, NodesWriteTheirItemsThroughTheEditorsOperation) {
  InstallEncodingHooks();
  std::unique_ptr<eExpr> empty(S({})), root(S({W("ab")}));
  Encode(empty.get());  // the writer's state as an encoding leaves it
  StringStream out;
  encTextStream = &out;
  root->encodeText();
  EXPECT_EQ(out.text, "(!& ab}");
  eHooks().encodeText = nullptr;
  encTextStream = nullptr;
}

TEST_F(Encoding, FamilyNamesAreEscaped) {
  const std::string body = Body(S({W("x", Plain("a{|~\xE9"))}));
  EXPECT_EQ(body.substr(0, 18), "^\"" + ci(0) + "a{" + ci(123) + "{" + ci(124) + "{" + ci(126) +
                                    "{" + ci(-23));
}

TEST_F(Encoding, ExplicitModeNamesTheDefaultFamilyOnce) {
  std::unique_ptr<eExpr> root(
      S({W("a", Plain("*")), W("1", Plain("Courier")), W("b", Plain("*")), W("2", Plain("*"))}));
  StringStream out;
  WriteEncoding(&out, root.get(), "", oColor{255, 255, 255, 255}, 1, 0, 0, 1);
  MakeDefaultExplicit = 0;
  // Entries 0 (the main style's family) and 1; the return to the default selects entry 0.
  EXPECT_NE(out.text.find("\" Times~: "), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("\"!Courier~:!"), std::string::npos) << out.text;
  EXPECT_EQ(out.text.find("\"\""), std::string::npos) << out.text;
}

TEST_F(Encoding, FiftyFirstFamilyIsRefused) {
  std::vector<eExpr*> words;
  for (int i = 0; i < 51; ++i) words.push_back(W(i % 2 ? "a" : "1", Plain(("F" + std::to_string(i)).c_str())));
  std::unique_ptr<eExpr> root(S(words));
  EXPECT_EQ(oCatchError([&] { Encode(root.get()); }), 13161);
}

TEST_F(Encoding, LineBreaks) {
  std::vector<eExpr*> words;
  for (int i = 0; i < 100; ++i) words.push_back(W(i % 2 ? "a" : "1"));
  std::unique_ptr<eExpr> root(S(words));
  // Every item is one character: breaks land where more than 60 have been written.
  const std::string t = Encode(root.get(), "\n");
  EXPECT_EQ(t.find("|\n|"), 61u) << t;
  EXPECT_EQ(t.find("|\n|", 62), 61u + 3 + 61) << t;
  const std::string plain = Encode(root.get(), "");
  EXPECT_EQ(plain.find('|', 9), plain.size() - 2);  // only the end marker's

  // A ruled paragraph breaks before its '}' once more than 37 have been written.
  std::vector<eExpr*> more;
  for (int i = 0; i < 30; ++i) more.push_back(W(i % 2 ? "a" : "1"));
  std::unique_ptr<eExpr> ruled(NewRuled(more));
  EXPECT_NE(Encode(ruled.get(), "\n").find("a|\n|}"), std::string::npos);
}

TEST_F(Encoding, ReaderRunsAndTheOlderForm) {
  std::unique_ptr<eExpr> t;
  ASSERT_EQ(Read("(!" + std::string(33, 'A') + "}", &t), 0);
  ASSERT_EQ(t->count, 2);
  EXPECT_EQ(WordText(t->get(0)), std::string(32, 'A'));
  EXPECT_EQ(WordText(t->get(1)), "A");

  ASSERT_EQ(Read("(!" + std::string(96, '7') + "}", &t), 0);
  ASSERT_EQ(t->count, 2);
  EXPECT_EQ(WordText(t->get(0)), std::string(95, '7'));

  ASSERT_EQ(Read("(\"abcd}", &t), 0);  // two words written side by side come back as one
  ASSERT_EQ(t->count, 1);
  EXPECT_EQ(WordText(t->get(0)), "abcd");

  ASSERT_EQ(Read("(!x2}", &t), 0);
  ASSERT_EQ(t->count, 2);
  EXPECT_EQ(WordText(t->get(0)), "x");
  EXPECT_EQ(WordText(t->get(1)), "2");

  // The older form: no header, one-letter words, strings end after their count.
  const std::string old = "]|Expr|[(#abc]|[";
  ASSERT_EQ(oCatchError([&] { t.reset(EncodingToTree(old.data(), static_cast<int32_t>(old.size()))); }), 0);
  ASSERT_EQ(t->count, 3);
  EXPECT_EQ(WordText(t->get(2)), "c");
  EXPECT_EQ(Version2Encoding, 1);
}

TEST_F(Encoding, ReaderSkipsWhatItDoesNotKnow) {
  std::unique_ptr<eExpr> t;
  ASSERT_EQ(Read("(\"a%junk}1}", &t), 0);
  ASSERT_EQ(t->count, 2);
  EXPECT_EQ(WordText(t->get(1)), "1");

  // Missing trailing numbers read as 0; surplus ones are skipped.
  ASSERT_EQ(Read("`b!}_", &t), 0);
  EXPECT_EQ(DecodedBackTransparent, 0);
  EXPECT_EQ(DecodedBackColor.red, 1);
  EXPECT_EQ(DecodedBackColor.green, 0);
  ASSERT_EQ(Read("`b!\"#$%}_", &t), 0);
  EXPECT_EQ(DecodedBackColor.blue, 3);

  // A newer version is announced, and read all the same.
  const std::string newer = "]|Expr|[#" + ci(50) + "^a]|[";
  ASSERT_EQ(oCatchError([&] { t.reset(EncodingToTree(newer.data(), static_cast<int32_t>(newer.size()))); }), 0);
  EXPECT_EQ(alerts, std::vector<int16_t>{13158});
  EXPECT_EQ(WordText(t->get(0)), "a");
}

TEST_F(Encoding, EveryReadStartsFromAPlainStyle) {
  std::unique_ptr<eExpr> t;
  ASSERT_EQ(Read("\" Courier|: &!^a", &t), 0);  // bold, in a Latin-1 family
  tsts style;
  UnpackTypeStyle(&style, &static_cast<eWord*>(t->get(0))->style);
  EXPECT_EQ(style.bold, 1);
  // The next text sets no style: its word is not bold, and 0xE9 is not translated.
  ASSERT_EQ(Read("(\"a/I}", &t), 0);
  UnpackTypeStyle(&style, &static_cast<eWord*>(t->get(0))->style);
  EXPECT_EQ(style.bold, 0);
  EXPECT_EQ(WordText(t->get(1)), "\xE9");
}

TEST_F(Encoding, ReaderRebuildsSeamNodes) {
  std::unique_ptr<eExpr> t;
  // A template of four slots whose second child is a word gets it in a string.
  ASSERT_EQ(Read("<" + ci(0x1004) + "^ab^c^d}", &t), 0);
  ASSERT_TRUE(t->get(1)->isString());
  EXPECT_EQ(WordText(t->get(1)->get(0)), "b");

  // A code the editor does not know: its children in a one-row matrix.
  ASSERT_EQ(Read("<" + ci(0xF002) + "^a^b}", &t), 0);
  ASSERT_TRUE(t->isMatrix());
  EXPECT_EQ(static_cast<TMatrix*>(t.get())->columns, 2);

  // Two-byte words: the byte order letter says which half holds the first byte.
  ASSERT_EQ(Read("~" + ci(1) + ci(0x4142) + "B}", &t), 0);
  EXPECT_EQ(WordText(t.get()), "AB");
  ASSERT_EQ(Read("~" + ci(1) + ci(0x4142) + "L}", &t), 0);
  EXPECT_EQ(WordText(t.get()), "BA");

  // Ten stops: a position of 7808 is an empty stop.
  std::string stops;
  for (int i = 0; i < 10; ++i) stops += ci(0) + ci(i == 3 ? 7808 : 10 * (i + 1));
  ASSERT_EQ(Read(")" + ci(0) + ci(3) + ci(0) + ci(300) + "}" + ci(10) + stops + ci(1) + "}", &t), 0);
  const auto* r = dynamic_cast<eDxString*>(t.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(TabPosition(r->tabs[2]), 30);
  EXPECT_EQ(TabPosition(r->tabs[3]), kNoTabStop);
  EXPECT_EQ(r->rulerInherit, 1);
}

TEST_F(Encoding, CohortRecordsJoinRingsAndBadPathsAreIgnored) {
  eSimpString* a = S({W("a")});
  eSimpString* b = S({W("b")});
  a->coAttach(b);
  std::unique_ptr<eExpr> root(S({NewTemplate(0x1002, {a, b})}));
  std::string text = Encode(root.get());
  const size_t at = text.find("`c");
  ASSERT_NE(at, std::string::npos);
  // A record whose path leaves the tree, before the good ones.
  text.insert(at, "`c" + ci(0) + ci(7) + ci(-9) + ci(0) + ci(0) + ci(-9) + "}");
  std::unique_ptr<eExpr> back;
  ASSERT_EQ(oCatchError([&] { back.reset(EncodingToTree(text.data(), static_cast<int32_t>(text.size()))); }), 0);
  auto* ra = static_cast<eString*>(back->get(0)->get(0));
  auto* rb = static_cast<eString*>(back->get(0)->get(1));
  EXPECT_EQ(ra->coNext, rb);
  EXPECT_EQ(rb->coNext, ra);
}

// ---- round trips of random trees -------------------------------------------------------------

class TreeMaker {
 public:
  explicit TreeMaker(uint32_t seed) : rng_(seed) {}

  eExpr* root() {
    rings_.clear();
    eExpr* r = pick(4) == 0 ? static_cast<eExpr*>(ruled(items(6)))
                            : static_cast<eExpr*>(S(items(8)));
    // Rings join strings in the order the writer lists them, so that the text read back
    // rebuilds the same rings.
    for (auto& ring : rings_)
      for (size_t i = 1; i < ring.size(); ++i) ring[i - 1]->coAttach(ring[i]);
    return r;
  }

 private:
  int32_t pick(int32_t n) { return static_cast<int32_t>(rng_() % static_cast<uint32_t>(n)); }

  tsts style() {
    static const char* families[] = {"", "*", "Courier", "Palatino"};
    static const int32_t sizes[] = {-1, 10, 12, kSizeAny, -999};
    tsts t = Plain(families[pick(4)], sizes[pick(5)]);
    t.bold = static_cast<uint8_t>(pick(2));
    t.underline = static_cast<uint8_t>(pick(2));
    t.extend = static_cast<uint8_t>(pick(2));
    // Slant (bits 0-2) and the further switch (bits 4-5) are what the packing keeps.
    t.attributes = static_cast<tsf>(pick(4) | pick(4) << 4);
    return t;
  }

  // Words in normal form: runs of one class, so that reading back makes the same words. A
  // word of letters is never followed by one of letters (it would join it), likewise digits.
  eExpr* word(int32_t& lastClass) {
    int32_t cls = pick(3);
    if (cls == lastClass && cls != 2) cls = 2;
    lastClass = cls;
    std::string text;
    if (cls == 0)
      for (int32_t n = 1 + pick(32); n > 0; --n) text += static_cast<char>('a' + pick(26));
    else if (cls == 1)
      for (int32_t n = 1 + pick(95); n > 0; --n) text += static_cast<char>('0' + pick(10));
    else
      text += static_cast<char>("+-=().,\xA5\xB0\xD7"[pick(10)]);
    return W(text.c_str(), curStyle_, curColor_);
  }

  std::vector<eExpr*> items(int32_t max) {
    std::vector<eExpr*> out;
    int32_t lastClass = -1;
    int32_t nudge = 0;
    for (int32_t n = pick(max + 1); n > 0; --n) {
      if (pick(4) == 0) curStyle_ = style();
      if (pick(6) == 0) curColor_ = static_cast<uint8_t>(pick(256));
      if (pick(5) == 0) nudge = pick(3) - 1;  // runs of nodes with one nudge
      eExpr* e = nullptr;
      switch (depth_ > 3 ? pick(3) : pick(9)) {
        case 0:
        case 1:
          e = word(lastClass);
          break;
        case 2: {
          const tsts t = curStyle_;
          e = eNewPseudo("stT-h"[pick(5)], &t, curColor_);
          lastClass = -1;
          break;
        }
        case 3: {
          std::string bytes;
          for (int32_t k = 1 + pick(4); k > 0; --k) {
            bytes += static_cast<char>(0x81 + pick(100));
            bytes += static_cast<char>(0x40 + pick(100));
          }
          e = NewTwoByte(bytes, curStyle_, curColor_);
          lastClass = -1;
          break;
        }
        case 4: {
          // Pictures keep no nudge and come back with colour 255 and no style.
          tsts any;
          ZeroTypeStyle(&any);
          std::string bytes;
          for (int32_t k = pick(40); k >= 0; --k) bytes += static_cast<char>(pick(256));
          e = eNewUFO(new mUFO{bytes}, &any, 255);
          out.push_back(e);
          lastClass = -1;
          continue;
        }
        case 5:
        case 6: {
          ++depth_;
          const bool script = pick(3) == 0;
          const int32_t n2 = script ? 3 : pick(2) ? 2 : 4;
          std::vector<eExpr*> kids;
          std::vector<eString*> slots;
          for (int32_t k = 0; k < n2; ++k) slots.push_back(S(items(3)));
          for (eString* s : slots) kids.push_back(s);
          e = NewTemplate(script ? 0x5003 : (pick(8) << 12 | pick(200) << 4 | n2), kids);
          if (pick(3) == 0) rings_.push_back(slots);
          --depth_;
          lastClass = -1;
          break;
        }
        case 7: {
          ++depth_;
          const int32_t rows = 1 + pick(3), columns = 1 + pick(3);
          std::vector<eExpr*> cells;
          for (int32_t k = 0; k < rows * columns; ++k)
            cells.push_back(pick(5) == 0 ? static_cast<eExpr*>(ruled(items(2)))
                                         : static_cast<eExpr*>(S(items(2))));
          eMatrixLayout layout{};
          for (uint8_t& b : layout.bytes) b = static_cast<uint8_t>(pick(256));
          for (int32_t& v : layout.first) v = pick(100000) - 50000;
          for (int32_t& v : layout.second) v = pick(1000);
          e = NewMatrix(rows, columns, cells, pick(2) ? &layout : nullptr);
          --depth_;
          lastClass = -1;
          break;
        }
        default:
          e = word(lastClass);
          break;
      }
      e->nudgeX = nudge;
      e->nudgeY = -nudge;
      if (!e->isString() && !dynamic_cast<eChar*>(e)) e->color = curColor_;
      out.push_back(e);
    }
    return out;
  }

  eDxString* ruled(std::vector<eExpr*> kids) {
    eDxString* r = NewRuled(kids);
    r->valign = static_cast<uint8_t>(pick(5));
    r->justification = static_cast<uint8_t>(pick(3));
    r->rulerInherit = static_cast<uint8_t>(pick(2));
    r->colWidth = 100 + pick(400);
    const int32_t t = pick(11);
    int32_t position = 0;
    for (int32_t i = 0; i < kTabStops; ++i) {
      position += 1 + pick(700);
      // 7808 stands for an empty stop in a full table.
      if (position == 7808) ++position;
      r->tabs[i] = i < t && position < kNoTabStop
                       ? MakeTabStop(static_cast<uint16_t>(position), static_cast<uint8_t>(pick(5)))
                       : MakeTabStop(kNoTabStop, 0);
    }
    return r;
  }

  std::mt19937 rng_;
  tsts curStyle_ = Plain();
  uint8_t curColor_ = 0;
  int32_t depth_ = 0;
  std::vector<std::vector<eString*>> rings_;
};

TEST_F(Encoding, RandomTreesWriteReadWriteTheSameText) {
  TreeMaker maker(20261214);
  for (int i = 0; i < 300; ++i) {
    std::unique_ptr<eExpr> tree(maker.root());
    StringStream first;
    WriteEncoding(&first, tree.get(), "\n", oColor{255, 255, 255, 255}, 1, 0, 1, 0);
    std::unique_ptr<eExpr> back;
    ASSERT_EQ(oCatchError([&] {
                back.reset(EncodingToTree(first.text.data(), static_cast<int32_t>(first.text.size())));
              }),
              0)
        << "tree " << i << ": " << first.text;
    StringStream second;
    WriteEncoding(&second, back.get(), "\n", oColor{255, 255, 255, 255}, 1, 0, 1, 0);
    ASSERT_EQ(second.text, first.text) << "tree " << i;
  }
}

// A string of more children than 32,000 (words and blanks of pasted prose), plain and ruled, is
// written whole and read back whole.
TEST_F(Encoding, LongStringsReadBackWhole) {
  for (const bool ruled : {false, true}) {
    SCOPED_TRACE(ruled ? "ruled" : "plain");
    std::vector<eExpr*> kids;
    for (int i = 0; i < 40000; ++i) kids.push_back(W(i % 2 ? " " : "word"));
    std::unique_ptr<eExpr> tree(ruled ? static_cast<eExpr*>(NewRuled(kids)) : S(kids));
    const std::string first = Encode(tree.get(), "\n");
    std::unique_ptr<eExpr> back;
    ASSERT_EQ(oCatchError([&] { back.reset(EncodingToTree(first.data(), static_cast<int32_t>(first.size()))); }), 0);
    EXPECT_EQ(Encode(back.get(), "\n"), first);
  }
}

// ---- hostile text ----------------------------------------------------------------------------

TEST_F(Encoding, EveryTruncationIsDamage) {
  TreeMaker maker(7);
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<eExpr> tree(maker.root());
    const std::string text = Encode(tree.get(), "\n");
    for (size_t n = 0; n < text.size(); ++n) {
      std::unique_ptr<eExpr> back;
      ASSERT_EQ(oCatchError([&] { back.reset(EncodingToTree(text.data(), static_cast<int32_t>(n))); }),
                kErrBadData)
          << "tree " << i << " cut at " << n;
    }
  }
}

TEST_F(Encoding, HostileCountsAndNestingAreDamage) {
  const int32_t big = 2147483647;
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<" + ci(0x1001);
  const std::string cases[] = {
      "(" + ci(-1) + "a}",
      "(" + ci(big) + "a",
      "~" + ci(-1) + "L}",
      "~" + ci(big) + ci(1) + ci(2),
      "~" + ci(128) + std::string(128, '!') + "L}",
      "[" + ci(-1) + ci(2) + ci(0) + "^a^b}",
      "[" + ci(50000) + ci(50000) + ci(0) + "^a^b}",
      "[" + ci(big) + ci(big) + ci(0) + "^a}",
      "{" + ci(100000) + ci(1) + "^a}",
      ")" + ci(big) + ci(3) + ci(0) + ci(300) + "}" + ci(big) + ci(0),
      "\"" + ci(0) + std::string(200, 'F') + "~:" + ci(0) + "a",
      std::string(100000, '^') + "a",
      std::string(100000, '$') + "a",
      deep,
      "`g}",
  };
  for (const std::string& c : cases) {
    std::unique_ptr<eExpr> t;
    EXPECT_EQ(Read(c, &t), kErrBadData) << c.substr(0, 40);
  }
}

// ---- finding an encoding in text -------------------------------------------------------------

std::string Base64Of(const std::string& bytes) {
  static const char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+@";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 2]);
    out += alphabet[v >> 18 & 63];
    out += alphabet[v >> 12 & 63];
    out += i + 1 < bytes.size() ? alphabet[v >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[v & 63] : '=';
  }
  return out;
}

TEST_F(Encoding, TextSearch) {
  const std::string x = kHead + "^x]|[", y = kHead + "^y]|[";
  auto found = [](const std::string& text) {
    std::unique_ptr<eExpr> t;
    const int16_t code = oCatchError([&] { t.reset(TextToTree(text.data(), static_cast<int32_t>(text.size()))); });
    if (code) return "error " + std::to_string(code);
    return t ? (t->count ? std::string(static_cast<eWord*>(t->get(0))->text()) : "?") : "null";
  };
  EXPECT_EQ(found(x + " and " + y), "x");
  EXPECT_EQ(found("From: someone\nSubject: a formula\n\nHere it is:\n" + x + "\n-- \n"), "x");
  EXPECT_EQ(found("]|Expr|x junk " + y), "y");
  EXPECT_EQ(found("no encoding here"), "null");
  EXPECT_EQ(found(""), "null");

  // Base64: the body decodes to a whole encoding; a broken body gives null.
  EXPECT_EQ(found("]|Expr|[B64" + Base64Of(y) + "]|["), "y");
  EXPECT_EQ(found("]|Expr|[B64" + Base64Of("]|Expr|[#b @`b___}(") + "]|["), "null");
  EXPECT_EQ(found("]|Expr|[B64!!!!]|["), "null");

  // In a web page: entities, and an end marker split by a continuation backslash.
  const std::string page = "<param name=\"exprcode\" value=\"]|Expr|[#b @`b___}(!&quot; "
                           "Courier~: &amp; ab}]|\\\n[\">";
  std::unique_ptr<eExpr> t;
  ASSERT_EQ(oCatchError([&] { t.reset(TextToTree(page.data(), static_cast<int32_t>(page.size()))); }), 0);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->count, 1);
  EXPECT_EQ(WordText(t->get(0)), "ab");
  tsts style;
  UnpackTypeStyle(&style, &static_cast<eWord*>(t->get(0))->style);
  EXPECT_STREQ(style.family, "Courier");
}
}  // namespace
