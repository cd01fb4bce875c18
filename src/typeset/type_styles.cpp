// The type-style algebra, the size steps and the family pool.
#include "typeset/type_styles.h"

#include <array>
#include <cstring>
#include <vector>

#include "core/input_streams.h"
#include "core/memory.h"
#include "core/messages.h"
#include "typeset/display_metrics.h"

namespace {

// Combines, compares and packs text styles whose fields can be fixed, open or mixed, and builds
// the ladder of font sizes that relative sizes climb. The functions ending in In do the work on a
// given DisplayStyle; the public forms pass them a context's style or TheDisplayStyle. That state
// holds the default style, the size table derived from its size, and the pool of family names that
// packed styles point into. A change of default size therefore has to be followed by
// RecalcFontSizesIn, whereas a missing table is built at the first size step. Slant lives in the
// attribute byte, and most operations derive italic from it.
constexpr tsts Style(const char* family, int32_t size, uint8_t b, uint8_t i, uint8_t u,
                     uint8_t o, uint8_t sh, uint8_t c, uint8_t e, tsf attr, uint8_t letter,
                     uint8_t abstract) {
  tsts s{};
  for (int k = 0; family[k] && k < 127; ++k) s.family[k] = family[k];
  s.size = size;
  s.bold = b;
  s.italic = i;
  s.underline = u;
  s.outline = o;
  s.shadow = sh;
  s.condense = c;
  s.extend = e;
  s.attributes = attr;
  s.styleLetter = letter;
  s.abstractStyle = abstract;
  return s;
}

// Sizes near -1000 are relative: -999 in entry 6 is one step up, -1001 in entry 7 one step down,
// so on 12-point text they give 14 and 10 with the default ladder. Attribute 34 is 2 * 16 + 2,
// both fields open; 33 fixes slant 1 and 32 fixes upright.
constexpr std::array<tsts, kTypeStyleCount> MakeDefaults() {
  std::array<tsts, kTypeStyleCount> d{};
  d[0] = Style("Times", 12, 0, 0, 0, 0, 0, 0, 0, 0, 'D', 0);
  d[1] = Style("Symbol", -1000, 2, 1, 2, 2, 2, 2, 2, 34, 'W', 1);
  d[2] = Style("Symbol", -1000, 0, 0, 0, 0, 0, 0, 0, 32, 'w', 1);
  d[3] = Style("*", -1000, 0, 0, 0, 0, 0, 0, 0, 32, 'P', 0);
  d[4] = Style("*", -1000, 1, 1, 2, 2, 2, 2, 2, 34, 'B', 0);
  d[5] = Style("*", -1000, 2, 1, 2, 2, 2, 2, 2, 33, 'I', 0);
  d[6] = Style("*", -999, 2, 1, 2, 2, 2, 2, 2, 34, '+', 0);
  d[7] = Style("*", -1001, 2, 1, 2, 2, 2, 2, 2, 34, 0xD0, 0);
  d[8] = Style("*", -1000, 0, 1, 2, 2, 2, 2, 2, 34, 'b', 0);
  d[9] = Style("*", -1000, 2, 0, 2, 2, 2, 2, 2, 32, 'i', 0);
  d[10] = Style("*", -1000, 2, 1, 2, 2, 2, 2, 2, 2, 'v', 0);
  d[11] = Style("Times", -1000, 2, 1, 2, 2, 2, 2, 2, 34, 'T', 0);
  d[12] = Style("*", -1000, 2, 1, 1, 2, 2, 2, 2, 34, 'U', 0);
  d[13] = Style("*", -1000, 1, 1, 2, 2, 2, 2, 2, 33, 'W', 1);
  d[14] = Style("*", -1000, 2, 1, 2, 2, 2, 2, 2, 34, ' ', 0);
  d[15] = Style("*", -1000, 2, 1, 2, 2, 2, 2, 2, 34, ' ', 0);
  d[16] = Style("Times", 24, 0, 0, 0, 0, 0, 0, 0, 0, ' ', 0);
  return d;
}
constexpr std::array<tsts, kTypeStyleCount> kDefaults = MakeDefaults();

// Both values mean that a source style has nothing definite to impose. Besides the plain switches,
// this serves the slant and further fields, which use the same 2 and 5.
bool AnyOrMixed(uint8_t v) { return v == kSwitchAny || v == kSwitchMixed; }

void SetSlant(tsf* a, uint8_t slant) { *a = static_cast<tsf>((*a & 0xF0) | (slant & 0x0F)); }
// The mask 0x8F keeps bit 7 and the slant. The value has three bits, so even mixed (5) fits: it is
// stored as 0x50.
void SetFurther(tsf* a, uint8_t v) { *a = static_cast<tsf>((*a & 0x8F) | ((v & 0x07) << 4)); }

// dst needs 128 bytes. memmove allows src to be the record's own family. Bytes after the
// terminator keep their old content, so families must be compared as strings and not as whole
// arrays.
void CopyFamily(char* dst, const char* src) {
  const size_t n = strnlen(src, 127);
  std::memmove(dst, src, n);
  dst[n] = 0;
}

}  // namespace

// The initialisers are constant expressions, so the table is ready before dynamic initialisation
// starts and a DisplayStyle constructed at that stage can copy it. Entries from 17 on are zero.
const tsts DefaultTypeStyles[kTypeStyleCount] = {
    kDefaults[0],  kDefaults[1],  kDefaults[2],  kDefaults[3],  kDefaults[4],  kDefaults[5],
    kDefaults[6],  kDefaults[7],  kDefaults[8],  kDefaults[9],  kDefaults[10], kDefaults[11],
    kDefaults[12], kDefaults[13], kDefaults[14], kDefaults[15], kDefaults[16]};

DisplayStyle::DisplayStyle() {
  std::memcpy(TheTypeStyles, DefaultTypeStyles, sizeof TheTypeStyles);
}

// The type styles and size steps work on the process's style state alone.
static void ResetTypeStylesIn(DisplayStyle& st);
static void RecalcFontSizesIn(DisplayStyle& st);
static void ImposeSizeIn(DisplayStyle& st, tsts* dst, const tsts* src);
static void ImposeTypeStyleIn(DisplayStyle& st, tsts* dst, const tsts* src);
static int32_t eGetLargerSizeIn(DisplayStyle& st, int32_t size);
static int32_t eGetSmallerSizeIn(DisplayStyle& st, int32_t size);
static int32_t SizeDiffIn(DisplayStyle& st, int32_t larger, int32_t smaller);

namespace {
// Owns the memory that SizesTable points into. Assigning or clearing the vector can invalidate
// that pointer, so whoever does so must also set SizesTable and SizesTableSize.
std::vector<int32_t>& SizeStore() {
  static std::vector<int32_t> store;
  return store;
}

// Must run before the table is read, because Reduce looks at its last entry without a check. A
// rebuild leaves at least five entries.
void EnsureSizeTable(DisplayStyle& st) {
  if (st.SizesTable == nullptr || st.SizesTableSize == 0) RecalcFontSizesIn(st);
}
}  // namespace

static void ResetTypeStylesIn(DisplayStyle& st) {
  std::memcpy(st.TheTypeStyles, DefaultTypeStyles, sizeof st.TheTypeStyles);
  // RecalcFontSizesIn refreshes entry 0 from the default style but takes the other three as they
  // are, so they have to be put back here to match the 12-point default.
  st.LargerSizes[0] = 12;
  st.LargerSizes[1] = 14;
  st.LargerSizes[2] = 18;
  st.LargerSizes[3] = 20;
  SizeStore().clear();
  // With no table, the next size step rebuilds it from the restored default style.
  st.SizesTable = nullptr;
  st.SizesTableSize = 0;
}

// Styles packed earlier keep their offsets but lose their names: unpacking gives "*" while the
// pool is empty, and later whatever has been packed at that place.
void ResetFamilyPool(DrawContext& dc) {
  DisplayStyle& st = dc.style;
  if (st.familytab) _oDisposeMem(st.familytab);
  st.familytab = nullptr;
  st.familylast = 0;
  st.familyalloc = 0;
}

void SetTypeStyleFamily(tsts* s, const char* family) { CopyFamily(s->family, family); }

// Leaves a style that changes nothing when imposed on a fixed one. Bit 7 of attributes is read and
// kept, so it must hold a defined value before the call.
void ZeroTypeStyle(tsts* s) {
  std::memset(s->family, 0, sizeof s->family);
  s->family[0] = '*';
  s->size = kSizeAny;
  s->bold = s->italic = s->underline = s->outline = s->shadow = s->condense = s->extend =
      kSwitchAny;
  ZeroStyleFlags(&s->attributes);
  s->styleLetter = ' ';
  s->abstractStyle = 0;
}

// 34 is 2 * 16 + 2, which sets both the further switch and the slant to "any"; bit 7 survives.
void ZeroStyleFlags(tsf* a) { *a = static_cast<tsf>((*a & 0x80) + 34); }

void ImposeFamily(tsts* dst, const tsts* src) {
  if (src->family[0] != '*' && src->family[0] != '?') CopyFamily(dst->family, src->family);
}

// An absolute or mixed size replaces dst's. A relative one counts k steps: on 12 points -998 gives
// k = 2 and, with the default ladder, 18.
static void ImposeSizeIn(DisplayStyle& st, tsts* dst, const tsts* src) {
  if (src->size >= 0 || src->size == kSizeMixed) {
    dst->size = src->size;
    return;
  }
  int32_t k = src->size + 1000;
  if (dst->size == kSizeMixed) {
    dst->size = src->size;
  } else if (dst->size < 0) {
    // Two relative sizes add up: -999 imposed on -999 gives -998, two steps up.
    dst->size += k;
  } else {
    for (; k > 0; --k) dst->size = eGetLargerSizeIn(st, dst->size);
    for (; k < 0; ++k) dst->size = eGetSmallerSizeIn(st, dst->size);
  }
}

// The source's italic byte is not consulted: the slant decides, and dst's italic is set to 1 for a
// slant other than 0, so the two stay in step.
void ImposeStyle(tsts* dst, const tsts* src) {
  if (!AnyOrMixed(src->bold)) dst->bold = src->bold;
  if (!AnyOrMixed(src->underline)) dst->underline = src->underline;
  if (!AnyOrMixed(src->outline)) dst->outline = src->outline;
  if (!AnyOrMixed(src->shadow)) dst->shadow = src->shadow;
  if (!AnyOrMixed(src->condense)) dst->condense = src->condense;
  if (!AnyOrMixed(src->extend)) dst->extend = src->extend;
  const uint8_t slant = SlantOf(src->attributes);
  if (!AnyOrMixed(slant)) {
    SetSlant(&dst->attributes, slant);
    dst->italic = slant != 0;
  }
  const uint8_t further = FurtherOf(src->attributes);
  if (!AnyOrMixed(further)) SetFurther(&dst->attributes, further);
}

// The three parts write separate fields, so none depends on another's result; styleLetter and
// abstractStyle of dst stay as they were.
static void ImposeTypeStyleIn(DisplayStyle& st, tsts* dst, const tsts* src) {
  ImposeFamily(dst, src);
  ImposeSizeIn(st, dst, src);
  ImposeStyle(dst, src);
}

// Folds s into acc, so start acc as a copy of the first style of the selection and call this for
// the others. A size or switch once mixed stays mixed, since a definite value differs from the
// mixed mark.
void SectTypeStyle(tsts* acc, const tsts* s) {
  if (std::strcmp(acc->family, s->family) != 0) acc->family[0] = '?';
  if (acc->size != s->size) acc->size = kSizeMixed;
  uint8_t tsts::*switches[] = {&tsts::bold,   &tsts::underline, &tsts::outline,
                               &tsts::shadow, &tsts::condense,  &tsts::extend};
  for (auto f : switches)
    if (acc->*f != s->*f) acc->*f = kSwitchMixed;
  if (SlantOf(acc->attributes) != SlantOf(s->attributes)) {
    SetSlant(&acc->attributes, kSwitchMixed);
    acc->italic = kSwitchMixed;
  }
  if (FurtherOf(acc->attributes) != FurtherOf(s->attributes))
    SetFurther(&acc->attributes, kSwitchMixed);
}

// The mask 0x7F leaves bit 7 out of the comparison. The italic byte, styleLetter and abstractStyle
// do not count either.
bool SameTypeStyle(const tsts* a, const tsts* b) {
  return std::strcmp(a->family, b->family) == 0 && a->size == b->size && a->bold == b->bold &&
         a->underline == b->underline && a->outline == b->outline && a->shadow == b->shadow &&
         a->condense == b->condense && a->extend == b->extend &&
         (a->attributes & 0x7F) == (b->attributes & 0x7F);
}

// Open fields of p match everything, while a mixed field must be matched by the same mark in s.
// Sizes are compared as stored, so a relative size in p is not resolved against s.
bool IncludesTypeStyle(const tsts* s, const tsts* p) {
  if (std::strcmp(p->family, "*") != 0 && std::strcmp(p->family, s->family) != 0) return false;
  if (p->size != kSizeAny && p->size != s->size) return false;
  uint8_t tsts::*switches[] = {&tsts::bold,   &tsts::italic,   &tsts::underline, &tsts::outline,
                               &tsts::shadow, &tsts::condense, &tsts::extend};
  for (auto f : switches)
    if (p->*f != kSwitchAny && p->*f != s->*f) return false;
  if (FurtherOf(p->attributes) != kSwitchAny && FurtherOf(p->attributes) != FurtherOf(s->attributes))
    return false;
  if (SlantOf(p->attributes) != kSwitchAny && SlantOf(p->attributes) != SlantOf(s->attributes))
    return false;
  return true;
}

// Turns mixed switches and sizes into open ones, so that imposing the result leaves those fields
// alone. PackTypeStyleIn relies on it, because mixed (5) does not fit a two-bit field.
void CertifyTypeStyle(tsts* s) {
  if (std::strcmp(s->family, "?") == 0) s->family[0] = '*';
  if (s->size == kSizeMixed) s->size = kSizeAny;
  uint8_t tsts::*switches[] = {&tsts::bold,   &tsts::underline, &tsts::outline,
                               &tsts::shadow, &tsts::condense,  &tsts::extend};
  for (auto f : switches)
    if (s->*f == kSwitchMixed) s->*f = kSwitchAny;
  if (SlantOf(s->attributes) == kSwitchMixed) {
    SetSlant(&s->attributes, kSwitchAny);
    s->italic = kSwitchAny;
  }
  if (FurtherOf(s->attributes) == kSwitchMixed) SetFurther(&s->attributes, kSwitchAny);
}

// Rewrites s relative to base, the reverse of imposing: with the default ladder, 18 against 12
// becomes -998 and 10 against 12 becomes -1001. If SizeDiffIn finds no whole number of steps, s
// keeps its absolute size.
static void DiffStyleIn(DisplayStyle& st, tsts* s, const tsts* base) {
  if (std::strcmp(s->family, base->family) == 0) s->family[0] = '*';
  if (base->size <= s->size) {
    const int32_t d = SizeDiffIn(st, s->size, base->size);
    if (d >= 0) s->size = -1000 + d;
  } else {
    const int32_t d = SizeDiffIn(st, base->size, s->size);
    if (d >= 0) s->size = -1000 - d;
  }
  if (s->bold == base->bold) s->bold = kSwitchAny;
  if (SlantOf(s->attributes) == SlantOf(base->attributes)) {
    SetSlant(&s->attributes, kSwitchAny);
    s->italic = kSwitchAny;
  }
  uint8_t tsts::*switches[] = {&tsts::underline, &tsts::outline, &tsts::shadow, &tsts::condense,
                               &tsts::extend};
  for (auto f : switches)
    if (s->*f == base->*f) s->*f = kSwitchAny;
  if (FurtherOf(s->attributes) == FurtherOf(base->attributes))
    SetFurther(&s->attributes, kSwitchAny);
}

// With sizes 12, 14, 18 and 20, n is 4 and the table becomes 6, 7, 9, 10, 12, 14, 18, 20, 24. The
// last three of LargerSizes must already suit the default size, as they are used unchanged.
static void RecalcFontSizesIn(DisplayStyle& st) {
  st.LargerSizes[0] = st.TheTypeStyles[0].size;
  // Count the sizes above 6 in L0; L3, L2, L1, L0 halved; the same quartered; ...
  int32_t n = 0;
  if (st.LargerSizes[0] > 6) {
    n = 1;
    bool done = false;
    for (int32_t div = 2; !done && div < (1 << 20); div *= 2) {
      for (int32_t k = 3; k >= 0; --k) {
        if (st.LargerSizes[k] / div <= 6) {
          done = true;
          break;
        }
        ++n;
      }
    }
  }
  // Four places for the fixed top entries and one for the floor of 6, besides the n sizes counted.
  const int32_t total = n + 5;
  std::vector<int32_t> t(static_cast<size_t>(total));
  t[total - 4] = st.LargerSizes[1];
  t[total - 3] = st.LargerSizes[2];
  t[total - 2] = st.LargerSizes[3];
  t[total - 1] = 2 * st.LargerSizes[0];
  int32_t lowest = 0;
  // Four steps make a doubling, so an entry is half the one four places up: 10 from 20, 9 from 18.
  // The cap below the next entry keeps the table strictly rising where rounding would produce
  // equal sizes.
  for (int32_t i = total - 5; i >= 0; --i) {
    int32_t v = t[i + 4] / 2;
    if (v >= t[i + 1]) v = t[i + 1] - 1;
    // The first value under 7 becomes the floor of 6, and the unused places before it are cut off
    // through lowest.
    if (v < 7) {
      t[i] = 6;
      lowest = i;
      break;
    }
    t[i] = v;
  }
  auto& store = SizeStore();
  store.assign(t.begin() + lowest, t.end());
  // Has to follow the assign, which may have moved the vector's memory.
  st.SizesTable = store.data();
  st.SizesTableSize = static_cast<int32_t>(store.size());

  const char* lang = GetOneString(594, kProgramMessages);
  // Encoding 0 stands when the language string is missing or matches none of the codes below.
  st.oCurrentTextEncoding = 0;
  if (lang) {
    if (std::strcmp(lang, "jal") == 0) st.oCurrentTextEncoding = 1;
    else if (std::strcmp(lang, "kol") == 0) st.oCurrentTextEncoding = 3;
    else if (std::strcmp(lang, "thl") == 0) st.oCurrentTextEncoding = 21;
    else if (std::strcmp(lang, "rul") == 0) st.oCurrentTextEncoding = 7;
  }
}

namespace {
// Halves s until it is not above the table's top; f counts the factor taken out.
int32_t Reduce(const DisplayStyle& st, int32_t s, int32_t* f) {
  *f = 1;
  const int32_t top = st.SizesTable[st.SizesTableSize - 1];
  while (s > top) {
    s /= 2;
    *f *= 2;
  }
  return s;
}
}  // namespace

// With the default ladder, 28 is above the top of 24, so it is reduced to 14 with f = 2; the next
// entry, 18, then gives 36. The product is taken in 64 bits before it is held to the maximum.
static int32_t eGetLargerSizeIn(DisplayStyle& st, int32_t size) {
  if (size >= kTypeStyleMaximumSize) return kTypeStyleMaximumSize;
  EnsureSizeTable(st);
  int32_t f;
  const int32_t s = Reduce(st, size, &f);
  int64_t result = -1;
  for (int32_t i = 0; i < st.SizesTableSize; ++i)
    if (st.SizesTable[i] > s) {
      result = int64_t{f} * st.SizesTable[i];
      break;
    }
  if (result < 0) {
    // The same step one octave up.
    const int32_t i = st.SizesTableSize >= 4 ? st.SizesTableSize - 4 : 0;
    // Reached when s equals the top. The entry four from the end is the one just above half the
    // top: from 24, twice 14 gives 28.
    result = int64_t{f} * 2 * st.SizesTable[i];
  }
  if (result >= kTypeStyleMaximumSize || result < 1) return kTypeStyleMaximumSize;
  return static_cast<int32_t>(result);
}

// Mirrors eGetLargerSizeIn: 28 reduces to 14 with f = 2, and the entry below, 12, gives 24.
// Results do not go under 6, so 6 returns itself.
static int32_t eGetSmallerSizeIn(DisplayStyle& st, int32_t size) {
  EnsureSizeTable(st);
  if (st.SizesTableSize == 0) return size - 1 < 6 ? 6 : size - 1;
  int32_t f;
  const int32_t s = Reduce(st, size, &f);
  for (int32_t i = st.SizesTableSize - 1; i >= 0; --i)
    if (st.SizesTable[i] < s) {
      const int64_t r = int64_t{f} * st.SizesTable[i];
      return r < 6 ? 6 : static_cast<int32_t>(r);
    }
  return size - 1 < 6 ? 6 : size - 1;
}

// Counts the steps from smaller to larger, or returns -1 if they are not joined by whole steps.
// The round trips reject sizes off the ladder: 13 goes up to 14 and back down to 12.
static int32_t SizeDiffIn(DisplayStyle& st, int32_t larger, int32_t smaller) {
  if (eGetSmallerSizeIn(st, eGetLargerSizeIn(st, smaller)) != smaller) return -1;
  if (eGetLargerSizeIn(st, eGetSmallerSizeIn(st, larger)) != larger) return -1;
  if (smaller >= larger) return 0;
  int32_t steps = 0;
  for (int32_t s = smaller; s < larger;) {
    const int32_t next = eGetLargerSizeIn(st, s);
    if (next == s) return -1;  // stuck at the maximum
    s = next;
    ++steps;
    if (s > larger) return -1;
  }
  return steps;
}

// A relative size in s steps through the old table, which stays in force until the recalculation
// at the end.
static void SetDefaultFontIn(DisplayStyle& st, const tsts* s) {
  const int32_t old = st.TheTypeStyles[0].size;
  ImposeTypeStyleIn(st, &st.TheTypeStyles[0], s);
  // Also catches a mixed size, which arrives here as -2000 and would otherwise become the base of
  // the table.
  if (st.TheTypeStyles[0].size < 4) st.TheTypeStyles[0].size = 4;
  const int32_t now = st.TheTypeStyles[0].size;
  // Scales the other sizes in proportion, rounding to nearest: going from 12 to 10 turns 14, 18
  // and 20 into 12, 15 and 17. An old size of 0 would divide by zero.
  if (old > 0)
    for (int32_t k = 1; k < 4; ++k)
      st.LargerSizes[k] = static_cast<int32_t>((int64_t{st.LargerSizes[k]} * now + old / 2) / old);
  RecalcFontSizesIn(st);
}

static void PackTypeStyleIn(DisplayStyle& st, const tsts* s, eStyle* e) {
  // Certifying works on a copy, so the caller's style keeps its mixed marks.
  tsts c = *s;
  CertifyTypeStyle(&c);
  const int32_t len = static_cast<int32_t>(std::strlen(c.family));
  int32_t offset = -1;
  // The pool holds zero-terminated names back to back, and a name already present is reused.
  // Offsets stay valid when the pool grows, whereas pointers into it do not.
  for (int32_t at = 0; at < st.familylast;) {
    if (std::strcmp(st.familytab + at, c.family) == 0) {
      offset = at;
      break;
    }
    at += static_cast<int32_t>(std::strlen(st.familytab + at)) + 1;
  }
  if (offset < 0) {
    if (st.familytab == nullptr) {
      st.familytab = static_cast<char*>(oAllocMem(10));
      st.familyalloc = 10;
    }
    if (st.familylast + len + 1 > st.familyalloc) {
      // Adds the old capacity to the need. After "*" and "Times" fill 8 of 10 bytes, "Symbol"
      // needs 15, so 25 are allocated and the name goes to offset 8.
      const int32_t grown = st.familylast + len + 1 + st.familyalloc;
      char* bigger = static_cast<char*>(oAllocMem(static_cast<size_t>(grown)));
      std::memcpy(bigger, st.familytab, static_cast<size_t>(st.familylast));
      _oDisposeMem(st.familytab);
      st.familytab = bigger;
      st.familyalloc = grown;
    }
    offset = st.familylast;
    std::memcpy(st.familytab + st.familylast, c.family, static_cast<size_t>(len) + 1);
    st.familylast += len + 1;
  }
  e->familyOffset = static_cast<uint32_t>(offset);
  e->size = c.size;
  // Needs values from 0 to 3: a mixed underline, 5 << 2 = 20, would set a bit of outline as well.
  e->styleBitsA = static_cast<uint8_t>(c.bold | c.underline << 2 | c.outline << 4 | c.shadow << 6);
  // The upper four bits are carried over from *e, so the caller must have initialised it.
  e->styleBitsB = static_cast<uint8_t>((e->styleBitsB & 0xF0) | c.condense | c.extend << 2);
  e->attributes = c.attributes;
}

// An offset past the used part of the pool yields the open family "*". styleLetter and
// abstractStyle are not part of the packed form and keep their values in s.
static void UnpackTypeStyleIn(const DisplayStyle& st, tsts* s, const eStyle* e) {
  if (st.familytab && static_cast<int32_t>(e->familyOffset) < st.familylast)
    CopyFamily(s->family, st.familytab + e->familyOffset);
  else
    CopyFamily(s->family, "*");
  s->size = e->size;
  s->bold = e->styleBitsA & 3;
  s->underline = (e->styleBitsA >> 2) & 3;
  s->outline = (e->styleBitsA >> 4) & 3;
  s->shadow = (e->styleBitsA >> 6) & 3;
  s->condense = e->styleBitsB & 3;
  s->extend = (e->styleBitsB >> 2) & 3;
  s->attributes = e->attributes;
  // Italic is not packed but derived again; it is 1 for every slant other than 0, the open value 2
  // included.
  s->italic = SlantOf(e->attributes) != 0;
}

// The order of the reads is the file format, so it cannot be rearranged. Bit 7 of attributes is
// not read from the stream and keeps the value the caller gave it.
void ReadATypeStyle(oIStream* in, tsts* s) {
  s->styleLetter = static_cast<uint8_t>(in->getInt());
  s->abstractStyle = static_cast<uint8_t>(in->getInt());
  SetFurther(&s->attributes, static_cast<uint8_t>(in->getInt() & 7));
  // Three integers are consumed and dropped to reach the bold switch.
  for (int k = 0; k < 3; ++k) (void)in->getInt();
  s->bold = static_cast<uint8_t>(in->getInt());
  SetSlant(&s->attributes, static_cast<uint8_t>(in->getInt() & 0x0F));
  s->italic = SlantOf(s->attributes) != 0;
  s->underline = static_cast<uint8_t>(in->getInt());
  s->outline = static_cast<uint8_t>(in->getInt());
  s->shadow = static_cast<uint8_t>(in->getInt());
  s->condense = static_cast<uint8_t>(in->getInt());
  s->extend = static_cast<uint8_t>(in->getInt());
  s->size = in->getInt();
  // The family runs to a line feed; a longer one than the record holds is cut, and the rest
  // of its line skipped so that the next style starts where it should.
  int32_t n = 0;
  // End of input, a negative character, also ends the name, so a last line without a line feed is
  // accepted.
  for (int c = in->getChar(); c >= 0 && c != '\n'; c = in->getChar())
    if (n < 127) s->family[n++] = static_cast<char>(c);
  s->family[n] = 0;
}

// A drawing's type styles and sizes are the process's: the context's versions work on its style.
void ResetTypeStyles(DrawContext& dc) { ResetTypeStylesIn(dc.style); }
void RecalcFontSizes(DrawContext& dc) { RecalcFontSizesIn(dc.style); }
void ImposeSize(DrawContext& dc, tsts* dst, const tsts* src) { ImposeSizeIn(dc.style, dst, src); }
void ImposeTypeStyle(DrawContext& dc, tsts* dst, const tsts* src) { ImposeTypeStyleIn(dc.style, dst, src); }
void DiffStyle(DrawContext& dc, tsts* s, const tsts* base) { DiffStyleIn(dc.style, s, base); }
int32_t eGetLargerSize(DrawContext& dc, int32_t size) { return eGetLargerSizeIn(dc.style, size); }
int32_t eGetSmallerSize(DrawContext& dc, int32_t size) { return eGetSmallerSizeIn(dc.style, size); }
int32_t SizeDiff(DrawContext& dc, int32_t larger, int32_t smaller) { return SizeDiffIn(dc.style, larger, smaller); }
void SetDefaultFont(DrawContext& dc, const tsts* s) { SetDefaultFontIn(dc.style, s); }
void PackTypeStyle(DrawContext& dc, const tsts* s, eStyle* e) { PackTypeStyleIn(dc.style, s, e); }
// The offset in e has meaning only with the pool it was packed into, so unpack with the same style
// state that packed it.
void UnpackTypeStyle(const DrawContext& dc, tsts* s, const eStyle* e) { UnpackTypeStyleIn(dc.style, s, e); }

// For callers with nothing to draw on: the process's style state.
void ResetTypeStyles() { ResetTypeStylesIn(TheDisplayStyle); }
void RecalcFontSizes() { RecalcFontSizesIn(TheDisplayStyle); }
// Can change the state although it looks like a query: the first call builds the size table if
// there is none.
int32_t eGetLargerSize(int32_t size) { return eGetLargerSizeIn(TheDisplayStyle, size); }
int32_t eGetSmallerSize(int32_t size) { return eGetSmallerSizeIn(TheDisplayStyle, size); }
void ImposeTypeStyle(tsts* dst, const tsts* src) { ImposeTypeStyleIn(TheDisplayStyle, dst, src); }
void ImposeSize(tsts* dst, const tsts* src) { ImposeSizeIn(TheDisplayStyle, dst, src); }
void PackTypeStyle(const tsts* s, eStyle* e) { PackTypeStyleIn(TheDisplayStyle, s, e); }
void UnpackTypeStyle(tsts* s, const eStyle* e) { UnpackTypeStyleIn(TheDisplayStyle, s, e); }
