// Text-generation descriptions: the template strings that turn an editor tree into text (19
// bands of 256 strings), the type styles that identify fonts, and a default matrix; their
// built-in contents and the template file format with its loader.
#pragma once

#include <cstdint>

#include "core/filename.h"
#include "core/object_heap.h"
#include "typeset/type_styles.h"

class eExpr;
class oIStream;

inline constexpr int32_t kCatBands = 19;
inline constexpr int32_t kCatStyles = 40;
inline constexpr int32_t kCatStrings = 256;
// A band block: word 0 the used length, word 1 the allocated size, words 2..258 the string
// offsets (word 258 the end), strings from this byte on.
inline constexpr int32_t kCatStringsStart = 1036;

class CatDescription : public oObject {
 public:
  CatDescription();
  ~CatDescription() override;
  CatDescription(const CatDescription&) = delete;
  CatDescription& operator=(const CatDescription&) = delete;

  int32_t* bands[kCatBands];
  tsts styles[kCatStyles];
  eExpr* defaultMatrix;  // owned; null when none

  void defaultBands();
  void defaultMatrixMake();
  // Copies of the other's bands and type styles (not its matrix).
  void copyFrom(const CatDescription* other);
  // Reads a template file into this description: what the file defines replaces what was here.
  // Damaged records raise 13136; a band is replaced only once its closing record is read.
  void loadCATFile(oIStream* stream);
  // String i of band b (empty when the band has none).
  const char* string(int32_t band, int32_t i) const;
};

extern CatDescription* DefaultCAT;
extern CatDescription* CurrentCAT;
extern oFilename CATFilename;

// The matrix a "Cp" record carries: reads the record's expression encoding and answers the
// first child of its root (the rest freed). Unset: 13134.
extern eExpr* (*CatReadMatrix)(oIStream* stream);

// A new default description, made both default and current, loaded from CATFilename
// ("MathML.cat" when none was set, after information 13168).
void ReadCATFile();
// Fills the offsets and used length of a block whose 256 strings are in place.
void CalcBand(int32_t* band);
// Characters outside 0x20..0x7E as '?' and three decimal digits, and back. out must hold four
// times the length of in, plus one.
void CATRectify(char* out, const char* in);
void CATDeRectify(char* out, const char* in);
