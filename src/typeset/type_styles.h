// Type styles of comment and editor text: a family, a size and style switches, any of which may
// be left open ("any", so that a style can be imposed on another) or marked as differing across
// a selection ("mixed"); the standard size steps; the compact form kept in editor characters
// with its pool of family names; the template-file form.
#pragma once

#include <cstdint>

class oIStream;
struct DrawContext;

// Attribute byte: bits 0-3 slant (0 upright, 1 italic, 3 and 4 further slants, 2 any, 5 mixed),
// bits 4-6 a further switch stored as value * 16, bit 7 a flag kept by every operation.
using tsf = uint8_t;

inline constexpr int32_t kSizeAny = -1000;
inline constexpr int32_t kSizeMixed = -2000;
inline constexpr uint8_t kSwitchAny = 2, kSwitchMixed = 5;

struct tsts {
  char family[128];  // '*' first: any family; '?' first: mixed families
  int32_t size;      // >= 0 points; -1000 any; -2000 mixed; else (size + 1000) relative steps
  uint8_t bold, italic, underline, outline, shadow, condense, extend;  // 0 off, 1 on, 2, 5
  tsf attributes;
  uint8_t styleLetter;
  uint8_t abstractStyle;
};

// The compact style of an editor character.
struct eStyle {
  uint32_t familyOffset;  // offset of the family name in the family pool
  int32_t size;
  uint8_t styleBitsA;  // bits 0-1 bold, 2-3 underline, 4-5 outline, 6-7 shadow
  uint8_t styleBitsB;  // bits 0-1 condense, 2-3 extend; bits 4-7 kept
  tsf attributes;
};

inline uint8_t SlantOf(tsf a) { return a & 0x0F; }
inline uint8_t FurtherOf(tsf a) { return (a >> 4) & 0x07; }

// Standard styles: 64 entries, of which the defaults define the first 17.
inline constexpr int32_t kTypeStyleCount = 64;
extern const tsts DefaultTypeStyles[kTypeStyleCount];
// Copies the defaults over dc's TheTypeStyles, puts its LargerSizes back to 12, 14, 18, 20 and
// drops its size table (tests, default preferences).
void ResetTypeStyles(DrawContext& dc);

// Largest text size (the host layer's limit); size steps stop there.
inline constexpr int32_t kTypeStyleMaximumSize = 16000;

// Empties dc's family pool (tests).
void ResetFamilyPool(DrawContext& dc);

// The family name, cut to the 127 characters the record holds.
void SetTypeStyleFamily(tsts* s, const char* family);
void ZeroTypeStyle(tsts* s);
void ZeroStyleFlags(tsf* a);
// Imposing a relative size steps through dc's size table.
void ImposeTypeStyle(DrawContext& dc, tsts* dst, const tsts* src);
void ImposeFamily(tsts* dst, const tsts* src);
void ImposeSize(DrawContext& dc, tsts* dst, const tsts* src);
void ImposeStyle(tsts* dst, const tsts* src);
void SectTypeStyle(tsts* acc, const tsts* s);
bool SameTypeStyle(const tsts* a, const tsts* b);
bool IncludesTypeStyle(const tsts* s, const tsts* pattern);
void CertifyTypeStyle(tsts* s);
// The size steps read dc's size table, built from its default style's size when missing.
void DiffStyle(DrawContext& dc, tsts* s, const tsts* base);
int32_t eGetLargerSize(DrawContext& dc, int32_t size);
int32_t eGetSmallerSize(DrawContext& dc, int32_t size);
int32_t SizeDiff(DrawContext& dc, int32_t larger, int32_t smaller);
void RecalcFontSizes(DrawContext& dc);
void SetDefaultFont(DrawContext& dc, const tsts* s);
// The compact form names its family by an offset in dc's family pool.
void PackTypeStyle(DrawContext& dc, const tsts* s, eStyle* e);
void UnpackTypeStyle(const DrawContext& dc, tsts* s, const eStyle* e);
// Reads a style in the template-file form (compact integers, then the family up to a line feed).
void ReadATypeStyle(oIStream* in, tsts* s);

// The same on the display globals, for callers that have no context yet.
void ResetTypeStyles();
void ImposeTypeStyle(tsts* dst, const tsts* src);
void ImposeSize(tsts* dst, const tsts* src);
int32_t eGetLargerSize(int32_t size);
int32_t eGetSmallerSize(int32_t size);
void RecalcFontSizes();
void PackTypeStyle(const tsts* s, eStyle* e);
void UnpackTypeStyle(tsts* s, const eStyle* e);
