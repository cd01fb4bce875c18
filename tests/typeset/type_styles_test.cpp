/*
 * Checks the arithmetic on type styles: stepping through the standard sizes, laying one style over
 * another, intersecting, comparing and subtracting them, packing them and reading them from a
 * stream. A field may hold a real value or a marker for any or mixed, and a size near -1000 counts
 * steps along the size table. The table and the family pool are global, so the fixture resets both
 * around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/input_streams.h"
#include "core/memory.h"
#include "core/output_streams.h"
#include "typeset/display_metrics.h"
#include "typeset/type_styles.h"

namespace {
class TypeStylesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTypeStyles();
    ResetFamilyPool(Metrics);
  }
  void TearDown() override {
    ResetTypeStyles();
    ResetFamilyPool(Metrics);
  }
  // A local tsts starts with indeterminate fields, so ZeroTypeStyle must run before family and
  // size are set.
  static tsts Named(const char* family, int32_t size) {
    tsts s;
    ZeroTypeStyle(&s);
    std::strcpy(s.family, family);
    s.size = size;
    return s;
  }
};
}  // namespace

TEST_F(TypeStylesTest, SizeTableAndSteps) {
  RecalcFontSizes();
  EXPECT_EQ(std::vector<int32_t>(Metrics.style.SizesTable, Metrics.style.SizesTable + Metrics.style.SizesTableSize),
            (std::vector<int32_t>{6, 7, 9, 10, 12, 14, 18, 20, 24}));
  // Sizes off the table work too: 30 goes up to 36 and down to 28. The smallest size, 6, has
  // nothing below it and returns itself.
  struct Case {
    int32_t size, larger, smaller;
  } cases[] = {{12, 14, 10}, {24, 28, 20}, {30, 36, 28}, {6, 7, 6}, {36, 40, 28}};
  for (const Case& c : cases) {
    EXPECT_EQ(eGetLargerSize(c.size), c.larger) << c.size;
    EXPECT_EQ(eGetSmallerSize(c.size), c.smaller) << c.size;
  }
  EXPECT_EQ(eGetLargerSize(kTypeStyleMaximumSize), kTypeStyleMaximumSize);
  EXPECT_EQ(SizeDiff(Metrics, 18, 12), 2);
  // A size that is not in the table gives -1, which is therefore no step count; a first size below
  // the second gives 0, not a negative count.
  EXPECT_EQ(SizeDiff(Metrics, 18, 11), -1);
  EXPECT_EQ(SizeDiff(Metrics, 12, 18), 0);
  EXPECT_EQ(SizeDiff(Metrics, 28, 24), 1);
}

TEST_F(TypeStylesTest, TableFollowsStyleZero) {
  tsts big = Named("*", 24);
  SetDefaultFont(Metrics, &big);
  EXPECT_EQ(Metrics.style.TheTypeStyles[0].size, 24);
  EXPECT_EQ(Metrics.style.LargerSizes[1], 28);  // 14 scaled by 24 / 12
  EXPECT_EQ(Metrics.style.SizesTable[Metrics.style.SizesTableSize - 1], 48);
  tsts tiny = Named("*", 2);
  SetDefaultFont(Metrics, &tiny);
  EXPECT_EQ(Metrics.style.TheTypeStyles[0].size, 4);
}

TEST_F(TypeStylesTest, ImposeSizes) {
  // As a source, -999 means one step up (12 to 14), -998 two up (12 to 18), -1001 one down (12 to
  // 10) and -1000 none. On a relative target the steps add: -1001 and -999 give -1000. An absolute
  // 18 or the marker -2000 simply replaces the target.
  struct Case {
    int32_t dst, src, result;
  } cases[] = {{12, -999, 14},   {-1001, -999, -1000}, {12, -1001, 10}, {-2000, -999, -999},
               {12, -2000, -2000}, {12, 18, 18},       {12, -1000, 12}, {12, -998, 18}};
  for (const Case& c : cases) {
    tsts d = Named("Times", c.dst), s = Named("*", c.src);
    ImposeTypeStyle(&d, &s);
    EXPECT_EQ(d.size, c.result) << c.dst << " " << c.src;
    EXPECT_STREQ(d.family, "Times");
  }
}

TEST_F(TypeStylesTest, ImposeSwitchesAndSlant) {
  tsts d = DefaultTypeStyles[0];
  // Bit 0x80 lies outside the slant, which is the low four bits, and must survive a source that
  // sets only the slant.
  d.attributes |= 0x80;
  ImposeTypeStyle(&d, &DefaultTypeStyles[5]);  // italic, further switch any
  EXPECT_EQ(d.attributes & 0x0F, 1);
  EXPECT_EQ(d.italic, 1);
  EXPECT_EQ(d.attributes & 0x80, 0x80);
  EXPECT_EQ(d.bold, 0);
  ImposeTypeStyle(&d, &DefaultTypeStyles[4]);  // bold
  EXPECT_EQ(d.bold, 1);
  EXPECT_EQ(d.attributes & 0x0F, 1);
  ImposeTypeStyle(&d, &DefaultTypeStyles[1]);
  EXPECT_STREQ(d.family, "Symbol");
}

TEST_F(TypeStylesTest, SectAndCertify) {
  tsts acc = DefaultTypeStyles[0], other = DefaultTypeStyles[0];
  std::strcpy(other.family, "Symbol");
  other.size = 14;
  other.bold = 1;
  other.attributes = 1;
  other.italic = 1;
  SectTypeStyle(&acc, &other);
  // Where families differ only the first character is overwritten, so the rest of the
  // accumulator's name stays behind the question mark.
  EXPECT_STREQ(acc.family, "?imes");
  EXPECT_EQ(acc.size, kSizeMixed);
  EXPECT_EQ(acc.bold, kSwitchMixed);
  EXPECT_EQ(acc.italic, kSwitchMixed);
  EXPECT_EQ(acc.attributes & 0x0F, kSwitchMixed);
  EXPECT_EQ(acc.underline, 0);
  CertifyTypeStyle(&acc);
  EXPECT_STREQ(acc.family, "?imes");  // only "?" alone is the canonical mixed family
  EXPECT_EQ(acc.size, kSizeAny);
  EXPECT_EQ(acc.bold, kSwitchAny);
  EXPECT_EQ(acc.attributes & 0x0F, kSwitchAny);
  tsts mixed = Named("?", 12);
  CertifyTypeStyle(&mixed);
  EXPECT_STREQ(mixed.family, "*");
}

TEST_F(TypeStylesTest, SameAndIncludes) {
  tsts a = DefaultTypeStyles[0], b = DefaultTypeStyles[0];
  b.italic = 1;  // the raw switch alone does not count
  b.attributes |= 0x80;
  EXPECT_TRUE(SameTypeStyle(&a, &b));
  b.attributes = 1;
  EXPECT_FALSE(SameTypeStyle(&a, &b));
  EXPECT_TRUE(IncludesTypeStyle(&a, &DefaultTypeStyles[3]));   // plain, any family and size
  EXPECT_FALSE(IncludesTypeStyle(&a, &DefaultTypeStyles[4]));  // bold
  EXPECT_FALSE(IncludesTypeStyle(&a, &DefaultTypeStyles[1]));  // Symbol
  EXPECT_TRUE(IncludesTypeStyle(&DefaultTypeStyles[16], &DefaultTypeStyles[11]) == false);
}

TEST_F(TypeStylesTest, DiffImposedGivesBack) {
  tsts base = DefaultTypeStyles[0];
  tsts s = base;
  s.size = 18;
  s.bold = 1;
  tsts d = s;
  // 18 is two table steps above the base's 12, so the size becomes -1000 + 2 = -998, and fields
  // equal to the base become any. Imposing this on the base must rebuild the style.
  DiffStyle(Metrics, &d, &base);
  EXPECT_EQ(d.family[0], '*');
  EXPECT_EQ(d.size, -998);
  EXPECT_EQ(d.bold, 1);
  EXPECT_EQ(d.underline, kSwitchAny);
  tsts back = base;
  ImposeTypeStyle(&back, &d);
  EXPECT_TRUE(SameTypeStyle(&back, &s));
  tsts smaller = base;
  smaller.size = 9;
  DiffStyle(Metrics, &smaller, &base);
  EXPECT_EQ(smaller.size, -1002);
  tsts odd = base;
  odd.size = 11;
  DiffStyle(Metrics, &odd, &base);
  EXPECT_EQ(odd.size, 11);  // not a standard size: stays absolute
}

TEST_F(TypeStylesTest, PackUnpackAndPool) {
  tsts s = DefaultTypeStyles[13];
  std::strcpy(s.family, "Helvetica");
  s.size = 17;
  s.underline = 1;
  s.extend = 1;
  s.attributes = 0x80 | 0x10 | 3;
  eStyle e{};
  // Packing must leave the high four bits alone, so they are preset to a pattern that a plain
  // overwrite would destroy.
  e.styleBitsB = 0xA0;
  PackTypeStyle(&s, &e);
  EXPECT_EQ(e.styleBitsB & 0xF0, 0xA0);
  tsts u;
  ZeroTypeStyle(&u);
  u.styleLetter = 'q';
  UnpackTypeStyle(&u, &e);
  EXPECT_STREQ(u.family, "Helvetica");
  EXPECT_EQ(u.size, 17);
  EXPECT_EQ(u.bold, 1);
  EXPECT_EQ(u.underline, 1);
  EXPECT_EQ(u.outline, 2);
  EXPECT_EQ(u.extend, 1);
  EXPECT_EQ(u.attributes, s.attributes);
  EXPECT_EQ(u.italic, 1);
  EXPECT_EQ(u.styleLetter, 'q');
  eStyle e2{}, e3{};
  tsts t = DefaultTypeStyles[0];
  PackTypeStyle(&t, &e2);
  // A family packed again reuses its place in the pool: three packs leave 10 + 6 = 16 bytes, each
  // name counted with its terminating zero. That sum needs the pool to start empty.
  PackTypeStyle(&s, &e3);
  EXPECT_EQ(e3.familyOffset, e.familyOffset);
  EXPECT_NE(e2.familyOffset, e.familyOffset);
  EXPECT_EQ(Metrics.style.familylast, static_cast<int32_t>(sizeof "Helvetica" + sizeof "Times"));
  EXPECT_GE(Metrics.style.familyalloc, Metrics.style.familylast);
}

TEST_F(TypeStylesTest, ReadsTemplateStylesAfterALongFamily) {
  auto* out = new oOMemoryStream(64);
  auto put = [&](const std::string& family, int32_t size, int32_t letter) {
    for (int32_t v : {letter, 1, 3, 7, 8, 9, 1, 1, 0, 1, 0, 0, 1, size}) out->putInt(v);
    for (char c : family) out->putChar(c);
    out->putChar('\n');
  };
  // The reader keeps 127 of the 200 characters but must consume the other 73 and the newline too,
  // or the second record would start in the middle of this one.
  put(std::string(200, 'F'), 30, 'A');
  put("Courier", 10, 'B');
  char* text = nullptr;
  int32_t length = 0;
  out->finish(text, length);
  oIMemoryStream in(text, length);
  tsts a, b;
  ZeroTypeStyle(&a);
  ZeroTypeStyle(&b);
  ReadATypeStyle(&in, &a);
  ReadATypeStyle(&in, &b);
  EXPECT_EQ(std::strlen(a.family), 127u);
  EXPECT_EQ(a.size, 30);
  EXPECT_EQ(a.styleLetter, 'A');
  EXPECT_EQ(a.abstractStyle, 1);
  EXPECT_EQ(FurtherOf(a.attributes), 3);
  EXPECT_EQ(SlantOf(a.attributes), 1);
  EXPECT_EQ(a.italic, 1);
  EXPECT_EQ(a.bold, 1);
  EXPECT_EQ(a.outline, 1);
  EXPECT_EQ(a.extend, 1);
  EXPECT_STREQ(b.family, "Courier");
  EXPECT_EQ(b.size, 10);
  EXPECT_EQ(b.styleLetter, 'B');
  _oDisposeMem(text);
}
