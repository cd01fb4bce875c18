// Sentence templates: statements shown as words with embedded pieces (laid-out expressions,
// popup menus, a statement icon). The words are a program message in which "&" with one or
// two digits and a letter marks a piece: "&2t" piece 2 as an expression, "&1p" a popup, "&1i"
// an icon. dwSize lays the template out in at most a given number of lines and places every
// piece; dwDraw and DrawArgs draw it again from the recorded line starts.
//
// The sentence line state (StartSentence ... WidthSentence) serves code that builds a line of
// zones itself: each zone is set on the line's math axis after the ones before it.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/geometry.h"
#include "expr/statement_records.h"

struct Obj;
struct DrawContext;

// One piece of a sentence.
struct SentencePiece {
  enum Kind : uint8_t { kNone, kExpr, kPopup, kIcon };
  Kind kind = kNone;
  Obj** expr = nullptr;
  popm* popup = nullptr;
  const int32_t* icon = nullptr;  // three image numbers
};
inline SentencePiece ExprPiece(Obj** e) { return {SentencePiece::kExpr, e, nullptr, nullptr}; }
inline SentencePiece PopupPiece(popm* p) { return {SentencePiece::kPopup, nullptr, p, nullptr}; }
inline SentencePiece IconPiece(const int32_t* images) {
  return {SentencePiece::kIcon, nullptr, nullptr, images};
}

// A bounded list of pieces; piece n of a template is entry n - 1.
struct SentencePieces {
  static constexpr int32_t kMax = 20;
  SentencePiece items[kMax];
  int32_t count = 0;
  SentencePieces() = default;
  // More than kMax pieces: the first kMax are kept and "dwSize beyond MaxArgs" is logged.
  SentencePieces(std::initializer_list<SentencePiece> list);
  SentencePieces(const SentencePiece* list, int32_t n);
};

// Line count at which dwSize logs "dwSize" (it still never uses more lines than given).
inline constexpr int32_t kSentenceLineLimit = 16;

// Lays out template message from y0 in at most lines lines of starts, wrapping at width (0:
// six inches on the screen; else at least 16 main sizes). Leaves the box in tWidth, tHeight,
// tMath; places expression pieces and popups relative to the statement's top-left.
void dwSize(DrawContext& dc, int32_t y0, int32_t message, int32_t width, int32_t lines, LineStart* starts,
            const SentencePieces& pieces);
// Draws the sentence of statement into tWhere through the pixmap cache, then its property
// dots; nothing when the statement's size is not valid.
void dwDraw(DrawContext& dc, Obj** statement, int32_t message, int32_t lines, const LineStart* starts,
            const SentencePieces& pieces);
// The same without the cache and without the dots.
void dwDrawUncached(DrawContext& dc, Obj** statement, int32_t message, int32_t lines, const LineStart* starts,
                    const SentencePieces& pieces);
// Draws the lines and pieces at tWhere.
void DrawArgs(DrawContext& dc, int32_t message, int32_t lines, const LineStart* starts,
              const SentencePieces& pieces);

void StartSentence(DrawContext& dc, int32_t x, int32_t y);
void SpaceSentence(DrawContext& dc, int32_t w);
void ZoneSentence(DrawContext& dc, oZone* z);
void SubSentence(DrawContext& dc, oZone* z);
void SuperSentence(DrawContext& dc, oZone* z);
void PosSentence(DrawContext& dc, oZone* z);
void WholeSentence(DrawContext& dc, oZone* z);
int32_t HeightSentence(DrawContext& dc);
int32_t MathSentence(DrawContext& dc);
int32_t WidthSentence(DrawContext& dc);
