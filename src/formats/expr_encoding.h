// The printable expression encoding: an editor tree as printable ASCII between "]|Expr|[" and
// "]|[", which survives being carried as plain text (mail, web pages, the clipboard, notebook
// files). The writer, the reader (also of the older form without a version header), and the
// search for an encoding inside arbitrary text.
#pragma once

#include <cstdint>

#include "typeset/color.h"
#include "typeset/type_styles.h"

class eExpr;
struct DisplayStyle;
struct DrawContext;
class eString;
class oIStream;
class oOStream;

// Layout of a ruled matrix: bytes 1 to 5 and two arrays of eight values.
struct eMatrixLayout {
  uint8_t bytes[5];
  int32_t first[8];
  int32_t second[8];
};

// The editor classes the encoding meets beyond characters, words, strings, ruled paragraphs and
// templates. Until registered each raises 13134.
// The matrix slots are filled by InstallEncodingMatrices, the template slots by
// InstallCommentTemplates (notebook/comment_templates.cpp), newTwoByteWord by
// InstallEncodingTwoByteWords.
struct EncodingNodeHooks {
  // A template of a code, or null for a code the editor does not know.
  eExpr* (*newTemplate)(int32_t code) = nullptr;
  // The script template 0x5003 holding three nodes (consumed).
  eExpr* (*newScript)(eExpr* a, eExpr* b, eExpr* c) = nullptr;
  // A fence of kind 17 around child (consumed).
  eExpr* (*newFence)(eExpr* child) = nullptr;
  // A matrix of rows x columns whose cells, row by row, are consumed; ruled when layout is not
  // null.
  eExpr* (*newMatrix)(int32_t rows, int32_t columns, eExpr** cells,
                      const eMatrixLayout* layout) = nullptr;
  // A two-byte word of length bytes (two per character, as stored).
  eExpr* (*newTwoByteWord)(const uint8_t* bytes, int32_t length, const tsts* style,
                           uint8_t color) = nullptr;
  // The shape of a matrix node; answers whether it is ruled (then layout is filled).
  bool (*matrixShape)(const eExpr* m, int32_t* rows, int32_t* columns,
                      eMatrixLayout* layout) = nullptr;
};
EncodingNodeHooks& EncodingNodes();
// Fills the matrix slots with the editor's plain and ruled matrices (start-up).
void InstallEncodingMatrices();
// Fills newTwoByteWord with the editor's two-byte words (start-up).
void InstallEncodingTwoByteWords();

// Most families one encoding names.
inline constexpr int32_t kMaxEncodingFamilies = 50;
inline constexpr int16_t kErrTooManyFamilies = 13161;
// Information shown for an encoding of a newer version (reading goes on).
inline constexpr int16_t kInfoNewerEncoding = 13158;

// Shared writer and reader state (one encoding at a time).
extern oOStream* encTextStream;
extern uint8_t MakeDefaultExplicit;
// The background of the last encoding read: white and transparent unless it said otherwise.
extern oColor DecodedBackColor;
extern uint8_t DecodedBackTransparent;
// Set while the text read has the older form (no version header).
extern uint8_t Version2Encoding;

// Writes the whole encoding of root to stream (null: the current encTextStream); breaks are
// '|' + breakString + '|' (an empty string writes none). Pictures carry a PNG record and their
// native records as the two flags say; explicit writes the default family, relative sizes and
// partial styles resolved against the first standard style. Raises 13161 for a 51st family.
// The default family written as '*' is the first standard style of the style state, which every
// drawing context shares.
void WriteEncoding(const DisplayStyle& style, oOStream* stream, eExpr* root, const char* breakString,
                   oColor background, uint8_t transparent, uint8_t png, uint8_t native, uint8_t explicitMode);
// The same with the program's style state (TheDisplayStyle).
void WriteEncoding(oOStream* stream, eExpr* root, const char* breakString, oColor background,
                   uint8_t transparent, uint8_t png, uint8_t native, uint8_t explicitMode);
// The item of one node (its prefixes and body), inside WriteEncoding.
void EncodeItem(eExpr* e);
// Makes eExpr::encodeText write a node's item (start-up).
void InstallEncodingHooks();
// The cohort records of the strings below node, and the path of node below root.
void WriteCohorts(eExpr* root, eExpr* node);
void writecocode(eExpr* root, eExpr* node);

// Reads one encoding from the stream's position through its end marker; the caller owns the
// tree. Damaged text raises 13136 and frees what was read.
eExpr* ReadEncoding(const DrawContext& dc, oIStream* stream);
// The same for a caller that has no context.
eExpr* ReadEncoding(oIStream* stream);
eExpr* EncodingToTree(const char* text, int32_t length);
// The first encoding found in text (plain, Base64 or inside a web page), or null when there is
// none. Errors of the plain and web-page forms are raised; a broken Base64 form gives null.
eExpr* TextToTree(const char* text, int32_t length);
