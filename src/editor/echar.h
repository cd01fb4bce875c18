// Character nodes, the leaves of editor trees: the common base that resolves a character's own
// type style against the style in force and picks its font, pseudo-characters the editor draws
// itself (tabs, blanks, dots, h-bar, script l), embedded pictures, and the factories for a typed
// character and for the "?" placeholder of new template slots.
#pragma once

#include <cstdint>

#include "editor/enode.h"
#include "typeset/type_styles.h"

struct mUFO;
class eSimpString;

// fontIndex of a character that no size pass has measured yet.
inline constexpr int32_t kUnsizedFont = -1;

class eChar : public eExpr {
 public:
  eStyle style;        // own type style; fields marked any take the inherited value
  int32_t fontIndex;   // font chosen by the last size pass, or kUnsizedFont
  uint8_t inkMode;     // bits 4-6 of the effective attribute byte: non-zero sizes by ink box

  eChar* dupBytes() const override { return oDupBytes(*this); }
  void size(DrawContext& dc) override;
  void draw(DrawContext&) override {}
  void click(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s) override;
  void rclick(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s) override;
  void getHiliteArea(DrawContext& dc, esel* s) override;
  eExpr* extract(esel* s) override;
  void insert(esel* s, eExpr* e) override;
  void traverseSel(esel* s, uint8_t split, uint8_t deep, exprFn ef, charFn cf, selFn sf) override;
  void traverseExpr(uint8_t split, uint8_t deep, exprFn ef, charFn cf) override;
  void escape(esel*) override {}
  void selectNext(esel*) override {}
  void selectIn(esel*) override {}
  void selectOut(esel*) override {}
  void selectFirst(esel*) override {}
  void arrowLeft(esel*) override {}
  void arrowRight(esel*) override {}
  void arrowUp(esel*) override {}
  void arrowDown(esel*) override {}
  void keystroke() override;
  void backspace(int32_t dir) override;
  // Return and the new-field command change nothing on a character.
  void newLine(int32_t) override;
  void newField(int32_t) override;
  int32_t whereChar(DrawContext& dc, uint8_t c) override;
  void asianKeystroke(uint16_t ch) override;
  // Whether the character is a letter, in the families of dc's style state.
  virtual bool alphabetic(DrawContext&) { return false; }
  virtual bool funcname() { return false; }
  virtual void imposeTypeStyle(const tsts* s);

  // The effective style of the last size pass (own style imposed on the style in force, with
  // magnification and the italic rule applied).
  void effectiveStyle(DrawContext& dc, tsts* out);
};

class ePseudo : public eChar {
 public:
  char code;  // 'T' tab, 's' blank, 't' thin blank, '-' '|' '/' '\' dots, 'h' h-bar, 'l' script l

  ePseudo* dupBytes() const override { return oDupBytes(*this); }
  void size(DrawContext& dc) override;
  void draw(DrawContext& dc) override;
  void getAccentLoc(DrawContext& dc, int32_t* start, int32_t* end, int32_t* skew) override;
  int32_t whereChar(DrawContext& dc, uint8_t c) override;
  bool isTab() const override { return code == 'T'; }
  bool isSpace() const override { return code == 's' || code == 't'; }
  bool isPunctuation() const override { return false; }
  bool alphabetic(DrawContext&) override { return code == 'h' || code == 'l'; }
  bool equal(eExpr* other, int32_t flag) override;
};

class eUFO : public eChar {
 public:
  mUFO* ufo;  // owned

  eUFO* dupBytes() const override { return oDupBytes(*this); }
  ~eUFO() override;
  eExpr* dupExpr() const override;
  void size(DrawContext& dc) override;
  void draw(DrawContext& dc) override;
  void click(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s) override;
  int32_t whereChar(DrawContext&, uint8_t) override { return kNoChar; }
  bool isUFO() const override { return true; }
  bool isPunctuation() const override { return false; }
};

// What the editor needs of embedded pictures beyond copying and disposing them (the expression
// layer's oDuplicateUFO and oDisposeUFO hooks); the picture layer fills them. Unregistered ones
// raise 13134.
// Nothing fills it yet: every slot waits for pictures in notebooks (on the not-built list).
struct eUFOHooks {
  // Width, height and descent in the picture's units, and its units per 16 points.
  void (*info)(mUFO* ufo, int32_t* width, int32_t* height, int32_t* descent,
               int32_t* scale) = nullptr;
  void (*draw)(mUFO* ufo, oGraphPort* port, int32_t left, int32_t top) = nullptr;
  // True when the picture took the click itself (a double click opens it).
  bool (*click)(mUFO* ufo, oGraphPort* widget, int32_t left, int32_t top, oPoint* anchor,
                oPoint* current, void (*modified)(void* refcon, eExpr* node),
                void* refcon) = nullptr;
};
eUFOHooks& eUFOs();

// The style a character of TheCommand would be typed in and its colour (the notebook's
// typing state provides it).
void GetTheCommandFont(DrawContext& dc, tsts* style, uint8_t* color);
// The common style of the selection entry s (for placeholders in the selection's style).
void GetAbstractFont(esel* s, tsts* style);

// A tab gives a tab pseudo-character, a blank a blank one, any other character a word.
eExpr* eNewChar(uint8_t c, const tsts* style, uint8_t color);
ePseudo* eNewPseudo(char code, const tsts* style, uint8_t color);
eUFO* eNewUFO(mUFO* ufo, const tsts* style, uint8_t color);
// The placeholder: a row holding the word "?", in the selection's style when selectionFont is
// set, else in a style of all "any".
eSimpString* eNewQuest(uint8_t color, uint8_t selectionFont);

// The script-l outline: 32 points in 64ths of the glyph box.
extern const int16_t elltab[32][2];

// A font index for a fully resolved style.
int32_t eStyleFont(DrawContext& dc, const tsts* s);
// Family name of the first standard style when s's family is "any".
const char* eFamilyOf(DrawContext& dc, const tsts* s);
