// The drawing context: everything sizing and drawing read and change, passed down as a
// DrawContext& — the display source (the preferences and fonts every size and draw handler
// reads), the metrics of the measuring port, the ports of the passes, the results of the last
// size pass and the drawing position and the sentence line. The type styles, size table, family
// pool and host fonts are the process's (DisplayStyle), reached through the context.
// A nested sizing or drawing changes a value for its extent through a ScopedValue.
#pragma once

#include <cstdint>
#include <utility>

#include "core/geometry.h"
#include "typeset/display_style.h"
#include "typeset/statements.h"

class oMeasurePort;
class oGraphPort;
struct Prefs;

struct DrawContext {
  // Every live context is known, so that a port going away is forgotten by each of them
  // (ForgetPortInEveryContext) and none is left drawing on a closed window.
  // A context reads and changes the type styles, families and host fonts of style, which the
  // program makes once (TheDisplayStyle) and every context shares.
  explicit DrawContext(DisplayStyle& style);
  ~DrawContext();
  // A context is never copied: a copy would hold the ports of the original without owning them;
  // a nested drawing changes values for a scope (ScopedValue) instead.
  DrawContext(const DrawContext&) = delete;
  DrawContext& operator=(const DrawContext&) = delete;

  // ---- display source (display.cpp) ----
  Prefs* UpdatePrefs = nullptr;
  int32_t* UpdateSize = nullptr;
  int32_t *dPlain = nullptr, *dItalic = nullptr, *dWild = nullptr, *dSymbol = nullptr;
  int32_t *dPlainBig = nullptr, *dWildBig = nullptr, *dSymbolBig = nullptr;
  int32_t dMainFont = 0, dSmallFont = 0, dTinyFont = 0;
  uint8_t dShowIcons = 0, gShowIcons = 0;
  int32_t MetricSystem = 0;

  // ---- metrics of the measuring port (display.cpp) ----
  int32_t dSixteen = 0, dEight = 0, dFour = 0, dOne = 0, dTwo = 0, dHalf = 0, dQuarter = 0;
  int32_t dSize[3] = {}, dDoubleSize[3] = {}, dHalfSize[3] = {}, dQuarterSize[3] = {},
          dEighthSize[3] = {}, d16thSize[3] = {};
  int32_t dMainSize = 0, dSmallSize = 0, dTinySize = 0, dMainDescent = 0;
  int32_t dIconSize = 0, dIconHalf = 0, dIconIndex = 0;
  uint8_t PrimeHack = 0;            // 1 while a text run is measured or drawn
  uint8_t DrawingInBigPalette = 0;  // the big palette is being drawn (symbols from dSymbolBig)

  // ---- the ports of the passes (display.cpp, graph_port.cpp) ----
  oMeasurePort* SizePort = nullptr;
  oGraphPort* DrawPort = nullptr;

  // ---- results of the size pass and the drawing position (size_draw.cpp) ----
  int32_t tWidth = 0, tHeight = 0, tMath = 0;
  int32_t theSize = 0;
  int32_t tParenStyle = 0;
  int32_t e0Width = 0, e0Height = 0, e0Math = 0, e1Width = 0, e1Height = 0, e1Math = 0,
          e2Width = 0, e2Height = 0, e2Math = 0, e3Width = 0, e3Height = 0, e3Math = 0;
  oZone tWhere{};
  oPoint here{};
  oZone VisDrawArea{};
  // Nodes whose draw handler ran in this context (DrawObj counts them): the drawing work, which a
  // row passed through on the way to the one operand the area lies in does not add to.
  uint64_t nodesDrawn = 0;

  // ---- sentences and word wrap (sentence.cpp, statements.cpp, word_wrap.cpp) ----
  int32_t pagewidth = 0;  // the wrap width of a sizing: the limit used by the last dwSize
  int32_t pinx = 0, piny = 0, sentWidth = 0, sentAscent = 0, sentDescent = 0;  // the line state
  // Width of the printable page in points; printing sets it. Sentences wrap at it.
  int32_t PageWidthScreenUnits = kDefaultPageWidth;
  int32_t odwwHeight = 0;  // height used by the last word wrap: top + (last line + 3) line heights

  // ---- the process-wide style state, shared by every context ----
  DisplayStyle& style;

 private:
  friend void ForgetPortInEveryContext(const oMeasurePort* port);
  friend void ForgetPrefsInEveryContext(const Prefs* prefs);
  DrawContext* prevLive_ = nullptr;
  DrawContext* nextLive_ = nullptr;
};

// A port going away stops being the measuring and drawing port of every live context.
void ForgetPortInEveryContext(const oMeasurePort* port);
// Preferences going away (their notebook's) stop being the display source of every live
// context: each that read them goes back to the built-in source.
void ForgetPrefsInEveryContext(const Prefs* prefs);

// A value of the context (or any other variable) changed for a scope: the value it had is put
// back when the scope ends, however it ends (a raised error unwinds through it too). With a
// second argument the value is set to it for the scope.
template <class T>
class ScopedValue {
 public:
  explicit ScopedValue(T& place) : place_(place), saved_(place) {}
  template <class U>
  ScopedValue(T& place, U&& value) : place_(place), saved_(place) {
    place_ = std::forward<U>(value);
  }
  ~ScopedValue() { place_ = saved_; }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;
  // The value the scope will put back.
  const T& saved() const { return saved_; }

 private:
  T& place_;
  T saved_;
};
