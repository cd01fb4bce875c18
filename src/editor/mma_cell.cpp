// Importing box-form notebook cells. The text is checked first (quotes closed, brackets balanced
// and nested at most kMaxCellNesting deep) so that the reader below never scans past a missing
// bracket; the reader then walks the boxes, splitting each bracket's arguments at its top-level
// commas, and builds the rows of a one-column ruled matrix. Everything built is owned until the
// matrix is made, so an error keeps nothing.
#include "editor/mma_cell.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/memory.h"
#include "editor/echar.h"
#include "editor/eitems.h"
#include "editor/ematrix.h"
#include "editor/etemplates.h"
#include "editor/eword.h"
#include "typeset/color.h"
#include "typeset/display_metrics.h"

namespace {

// Offsets into the cell text, not a copy. An empty span serves for an absent argument: readItem
// returns at once on it, so the slot gets no items.
struct Span {
  int32_t b, e;  // [b, e)
};

void Italic(tsts* s) {
  s->italic = 1;
  s->attributes = static_cast<tsf>((s->attributes & 0xF0) | 1);
}

bool Blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Fails unless every quote is closed and every bracket closed by its partner.
void CheckBalance(const char* t, int32_t n) {
  // Holds the closers still owed, innermost last. For [{] it holds ] and } when the ] arrives,
  // which is not the last one, so the text is refused.
  std::vector<char> open;
  for (int32_t p = 0; p < n; p++) {
    const char c = t[p];
    if (c == '"') {
      // Brackets within quotes do not count, and a backslash takes the next character with it, so
      // an escaped quote does not end the string.
      for (p++; p < n && t[p] != '"'; p++)
        if (t[p] == '\\') p++;
      if (p >= n) oError(kErrBadCellText);
    } else if (c == '[' || c == '{') {
      // Tested before the push, so kMaxCellNesting open brackets pass and one more fails. This
      // also bounds how deep Skip and the read methods recurse.
      if (static_cast<int32_t>(open.size()) >= kMaxCellNesting) oError(kErrBadCellText);
      open.push_back(c == '[' ? ']' : '}');
    } else if (c == ']' || c == '}') {
      if (open.empty() || open.back() != c) oError(kErrBadCellText);
      open.pop_back();
    }
  }
  if (!open.empty()) oError(kErrBadCellText);
}

// A recursive reader. readItem tells strings, lists and Name[...] apart and hands them to
// readString, readSequence and readHead, which append to the list cur_ points at; fresh redirects
// cur_ to gather a slot. Style and colour are members changed for one box and put back by local
// guards. The checks in run must come first, since the scanning methods rely on closed quotes and
// paired brackets.
class CellReader {
 public:
  CellReader(const char* text, int32_t length) : t_(text), n_(length) {
    regular_ = dc.style.TheTypeStyles[0];
    smaller_ = regular_;
    smaller_.size = eGetSmallerSize(dc, regular_.size);
    smallest_ = smaller_;
    smallest_.size = eGetSmallerSize(dc, smaller_.size);
    style_ = regular_;
    ColorToByte(&blue_, &oBlue);
    cur_ = &row_;
  }

  eDxMatrix* run() {
    if (!LooksLikeCell(t_, n_)) oError(kErrBadCellText);
    CheckBalance(t_, n_);
    int32_t p = 0;
    while (p < n_ && Blank(t_[p])) p++;
    int32_t e = p < n_ ? End(p) : p;
    readItem({p, e});
    endRow();
    eDxMatrix* m = eNewDxMatrix(static_cast<int32_t>(rows_.size()), 1, nullptr);
    m->rowAlign = 0;
    m->colAlign = 0;
    m->ownRowHeights = 1;
    m->ownColWidths = 1;
    for (size_t r = 0; r < rows_.size(); r++) m->setMat(static_cast<int32_t>(r), 0, rows_[r].release());
    return m;
  }

 private:
  // What an element asks to be done with the one after it: wrap it in a fence, append it and end
  // the integral, or put it in a template's operand slot. readSequence takes the request before
  // reading the next element, so it lasts for one element.
  enum class Want { None, Parens, Braces, Differential, Operand };

  // The styles and screen resolution the cell is read with: the process's, which every context
  // shares; the reader measures and draws nothing.
  mutable DrawContext dc{TheDisplayStyle};
  const char* t_;
  int32_t n_;
  std::vector<std::unique_ptr<eSimpString>> rows_;
  eItems row_;
  eItems* cur_;
  tsts regular_{}, smaller_{}, smallest_{}, style_{};
  uint8_t blue_ = 0, color_ = 0;
  // noExtraSpaces_ stops splitWords from parting neighbouring words with a blank, inStyle_ makes
  // braces into one-sided fences, and scriptBase_ makes named note an integral sign instead of
  // building it.
  bool noExtraSpaces_ = false, inStyle_ = false, scriptBase_ = false;
  int32_t isIntegral_ = 0;  // 1 integral sign, 2 contour sign (noted while reading a script base)
  bool foundPrime_ = false;
  Want want_ = Want::None;
  eTemplate* operandFor_ = nullptr;
  // An integral with both limits whose integrand is still being read. It is already in the list
  // openIn_, and the items from index openStart_ onwards become its integrand in closeIntegral.
  eIntegral* openIntegral_ = nullptr;
  eItems* openIn_ = nullptr;
  int32_t openStart_ = 0;

  // ---- scanning (the text is balanced) ----

  // End of the token starting at p: past a string, a bracket pair, or one character.
  int32_t Skip(int32_t p) const {
    oCheckStack();
    if (t_[p] == '"') {
      for (p++; p < n_ && t_[p] != '"'; p++)
        if (t_[p] == '\\') p++;
      return p + 1;
    }
    if (t_[p] == '[' || t_[p] == '{') {
      // Balanced text: the partner is the first closing bracket after the nested tokens.
      for (p++; p < n_ && t_[p] != ']' && t_[p] != '}';) p = Skip(p);
      return p < n_ ? p + 1 : n_;
    }
    return p + 1;
  }

  // End of the item starting at p (up to a top-level comma or a closing bracket).
  int32_t End(int32_t p) const {
    while (p < n_ && t_[p] != ',' && t_[p] != ']' && t_[p] != '}') p = Skip(p);
    return p;
  }

  // The elements between the bracket at open and its partner.
  std::vector<Span> Elements(int32_t open) const {
    std::vector<Span> out;
    int32_t p = open + 1;
    while (p < n_) {
      const int32_t e = End(p);
      out.push_back({p, e});
      if (e >= n_ || t_[e] != ',') break;
      p = e + 1;
    }
    // A blank pair such as { } leaves the loop as one empty span but has no elements. Empty
    // elements beside others are kept, so {a,,b} gives three spans.
    if (out.size() == 1 && Trim(out[0]).b == Trim(out[0]).e) out.clear();
    return out;
  }

  Span Trim(Span s) const {
    while (s.b < s.e && Blank(t_[s.b])) s.b++;
    while (s.e > s.b && Blank(t_[s.e - 1])) s.e--;
    return s;
  }

  // ---- building ----

  void add(eExpr* e) { cur_->add(e); }

  tsts Larger() const {
    tsts s = style_;
    s.size = eGetLargerSize(dc, style_.size);
    return s;
  }
  tsts SymbolStyle(bool larger) const {
    tsts s = larger ? Larger() : style_;
    SetTypeStyleFamily(&s, "Symbol");
    s.italic = 0;
    s.attributes = static_cast<tsf>(s.attributes & 0xF0);
    return s;
  }

  // Cuts silently at kMaxWordLength, so longer text must be split first, as splitWords does. The
  // size passed counts the terminating zero.
  eWord* word(std::string_view text, const tsts& style, uint8_t color) {
    const std::string cut(text.substr(0, kMaxWordLength));
    return eNewWord(cut.c_str(), static_cast<int32_t>(cut.size()) + 1, &style, color);
  }
  void addWord(std::string_view text, const tsts& style) { add(word(text, style, color_)); }
  void addSymbol(uint8_t code, bool larger) {
    const char c = static_cast<char>(code);
    addWord(std::string_view(&c, 1), SymbolStyle(larger));
  }
  void addPseudo(char code) { add(eNewPseudo(code, &style_, color_)); }
  void thinSymbolThin(uint8_t code) {
    addPseudo('t');
    addSymbol(code, true);
    addPseudo('t');
  }

  bool LastIsWord() const { return cur_->size() > 0 && cur_->items.back()->isWord(); }

  // Runs of blanks become blank pseudo-characters, other runs words (cut at the longest word).
  void splitWords(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
      if (text[i] == ' ') {
        addPseudo('s');
        i++;
        continue;
      }
      size_t j = i;
      while (j < text.size() && text[j] != ' ') j++;
      for (size_t k = i; k < j; k += kMaxWordLength) {
        // Only the first piece of a run may get a blank before it; later pieces of an over-long
        // run follow directly, so the cut does not show as a space.
        if (k == i && !noExtraSpaces_ && LastIsWord()) addPseudo('s');
        addWord(std::string_view(text).substr(k, std::min<size_t>(kMaxWordLength, j - k)), style_);
      }
      i = j;
    }
  }

  void closeIntegral() {
    if (!openIntegral_) return;
    eIntegral* t = openIntegral_;
    openIntegral_ = nullptr;
    if (openIn_ != cur_ || openStart_ > cur_->size()) return;
    // Moves the tail of the list out: with openStart_ 3 and six items, items 3, 4 and 5 leave cur_
    // and become the integrand.
    eSimpString* integrand = cur_->takeFrom(openStart_);
    if (integrand->count == 0) {
      delete integrand;
      integrand = eNewStr1(eNewPseudo('s', &style_, color_));
    }
    t->set(0, integrand);
  }

  void endRow() {
    // Must come before make, because openStart_ indexes into row_ and the integrand has to move
    // into the integral while its items are still there.
    closeIntegral();
    rows_.emplace_back(row_.make());
  }

  // A line end: a new row when reading the cell's own text, a blank inside a template's slot.
  void newRow() {
    if (cur_ != &row_) {
      addPseudo('s');
      return;
    }
    endRow();
  }

  // The item of span read into a string of its own, with the reader's requests kept apart.
  eSimpString* fresh(Span s) {
    oCheckStack();
    eItems items;
    // The guard is declared after items and so destroyed first: cur_ points back at the outer list
    // before items goes away.
    struct Keep {
      CellReader* r;
      eItems* cur;
      Want want;
      eTemplate* operandFor;
      eIntegral* open;
      eItems* openIn;
      int32_t openStart;
      ~Keep() {
        r->cur_ = cur;
        r->want_ = want;
        r->operandFor_ = operandFor;
        r->openIntegral_ = open;
        r->openIn_ = openIn;
        r->openStart_ = openStart;
      }
    } keep{this, cur_, want_, operandFor_, openIntegral_, openIn_, openStart_};
    cur_ = &items;
    want_ = Want::None;
    openIntegral_ = nullptr;
    readItem(s);
    // An integral opened in this slot refers to items, so it must be closed before the string is
    // made and the outer state returns.
    closeIntegral();
    return items.make();
  }

  // Reads a slot in a style a step smaller than the one in force.
  eSimpString* smallerSlot(Span s) {
    oCheckStack();
    const tsts saved = style_;
    // The choice goes by size alone: the regular size becomes smaller_, another size becomes
    // smallest_, where further nesting stays. The whole style is replaced, so bold or italic from
    // a StyleBox does not carry into the slot.
    style_ = style_.size == regular_.size ? smaller_ : smallest_;
    struct Back {
      tsts* slot;
      tsts saved;
      ~Back() { *slot = saved; }
    } back{&style_, saved};
    return fresh(s);
  }

  template <class T>
  T* colored(T* node) {
    node->color = color_;
    return node;
  }

  // ---- reading ----

  void readItem(Span s) {
    oCheckStack();
    s = Trim(s);
    if (s.b >= s.e) return;
    const char c = t_[s.b];
    if (c == '"') {
      readString(s.b + 1, Skip(s.b) - 1);
      return;
    }
    if (c == '{') {
      readSequence(Elements(s.b));
      return;
    }
    int32_t p = s.b;
    while (p < s.e && t_[p] != '[' && t_[p] != '"' && t_[p] != '{' && !Blank(t_[p])) p++;
    const std::string head(t_ + s.b, static_cast<size_t>(p - s.b));
    while (p < s.e && Blank(t_[p])) p++;
    if (p >= s.e || t_[p] != '[') return;  // a bare name or an option: nothing
    readHead(head, Elements(p));
  }

  // For {"f", "[", "x", "]"} outside a StyleBox, the word f is added, "[" leaves a Parens request,
  // "x" is read into a fence because of it, and "]" adds nothing. Pairing thus depends on the
  // order of the elements.
  void readSequence(const std::vector<Span>& els) {
    oCheckStack();
    eTemplate* opened = nullptr;
    for (const Span& el : els) {
      const Want w = want_;
      // Cleared before the element is read, since reading it may set a new request for its
      // successor.
      want_ = Want::None;
      switch (w) {
        case Want::Parens:
        case Want::Braces: add(colored(eNewFence(fresh(el), w == Want::Parens ? 0x11 : 0x22))); continue;
        case Want::Differential:
          // The variable of integration is appended first and the integral closed after, so that d
          // and its variable end up inside the integrand.
          cur_->addItems(fresh(el));
          closeIntegral();
          continue;
        case Want::Operand:
          if (operandFor_) {
            operandFor_->set(0, fresh(el));
            operandFor_ = nullptr;
            continue;
          }
          break;
        case Want::None: break;
      }
      readItem(el);
      // Remembers the first integral found open after an element. If it is still the open one when
      // the list ends, its integrand ends there too, even without a differential.
      if (openIntegral_ && !opened) opened = openIntegral_;
    }
    want_ = Want::None;
    operandFor_ = nullptr;
    if (opened && opened == openIntegral_) closeIntegral();
  }

  void readHead(const std::string& head, const std::vector<Span>& args) {
    oCheckStack();
    const uint8_t savedColor = color_;
    const bool savedNoExtra = noExtraSpaces_;
    // Colour and spacing set below last for this box's contents. want_ is not put back, because an
    // UnderscriptBox leaves its request for the enclosing readSequence.
    struct Back {
      CellReader* r;
      uint8_t color;
      bool noExtra;
      ~Back() {
        r->color_ = color;
        r->noExtraSpaces_ = noExtra;
      }
    } back{this, savedColor, savedNoExtra};
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : Span{0, 0}; };
    if (head == "Cell") {
      color_ = 0;
      readItem(arg(0));
    } else if (head == "BoxData") {
      color_ = blue_;
      addPseudo('s');
      noExtraSpaces_ = true;
      readItem(arg(0));
      closeIntegral();
    } else if (head == "RowBox") {
      color_ = blue_;
      noExtraSpaces_ = true;
      readItem(arg(0));
      closeIntegral();
    } else if (head == "TextData") {
      readItem(arg(0));
    } else if (head == "FractionBox") {
      color_ = blue_;
      // The first slot is owned while the second is read, since that read can raise an error; the
      // root and script slots below follow the same pattern.
      std::unique_ptr<eSimpString> num(smallerSlot(arg(0)));
      eSimpString* den = smallerSlot(arg(1));
      add(colored(eNewFraction(num.release(), den)));
    } else if (head == "SqrtBox") {
      color_ = blue_;
      add(colored(eNewRoot(fresh(arg(0)), eNewBlank())));
    } else if (head == "RadicalBox") {
      color_ = blue_;
      std::unique_ptr<eSimpString> radicand(fresh(arg(0)));
      eSimpString* index = smallerSlot(arg(1));
      add(colored(eNewRoot(radicand.release(), index)));
    } else if (head == "SuperscriptBox" || head == "SubscriptBox" || head == "SubsuperscriptBox") {
      color_ = blue_;
      readScripts(head, args);
    } else if (head == "UnderscriptBox" || head == "UnderoverscriptBox") {
      color_ = blue_;
      std::unique_ptr<eSimpString> op(fresh(arg(0)));
      std::unique_ptr<eSimpString> lower(smallerSlot(arg(1)));
      eSimpString* upper = head == "UnderoverscriptBox" ? smallerSlot(arg(2)) : eNewBlank();
      eTemplate* t = eNewTemplate(0x50E4);
      t->set(0, eNewBlank());
      t->set(1, op.release());
      t->set(2, lower.release());
      t->set(3, upper);
      add(colored(t));
      if (head == "UnderscriptBox") {
        // Set after the slots have been read, as fresh puts want_ and operandFor_ back to their
        // earlier values. An UnderoverscriptBox makes no request, so its slot 0 stays blank.
        want_ = Want::Operand;
        operandFor_ = t;
      }
    } else if (head == "StyleBox") {
      readStyleBox(args);
    } else if (head == "TagBox" || head == "FormBox" || head == "AdjustmentBox") {
      readItem(arg(0));
    } else if (head == "GridBox") {
      readGrid(arg(0));
    } else {
      for (const Span& a : args) readItem(a);
    }
  }

  void readScripts(const std::string& head, const std::vector<Span>& args) {
    oCheckStack();
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : Span{0, 0}; };
    isIntegral_ = 0;
    foundPrime_ = false;
    std::unique_ptr<eSimpString> base;
    {
      const bool saved = scriptBase_;
      // Makes an integral sign in the base leave a note in isIntegral_ instead of a node of its
      // own. The guard puts the earlier value back before the scripts are read.
      scriptBase_ = true;
      struct Back {
        bool* slot;
        bool saved;
        ~Back() { *slot = saved; }
      } back{&scriptBase_, saved};
      base.reset(fresh(arg(0)));
    }
    // Copied out now, because a script box within the scripts read below resets isIntegral_.
    const int32_t integral = isIntegral_;
    isIntegral_ = 0;
    const int32_t variant = integral == 2 ? 0x90 : 0;
    if (head == "SuperscriptBox") {
      // Reset after the base is read, so that only a prime within the superscript counts.
      foundPrime_ = false;
      std::unique_ptr<eSimpString> sup(smallerSlot(arg(1)));
      if (foundPrime_) {
        // A prime is laid out as plain items after the base: f with superscript ' becomes f
        // followed by the prime symbol, with no script template.
        cur_->addItems(base.release());
        cur_->addItems(sup.release());
        return;
      }
      add(colored(eNewSSScript(base.release(), eNewBlank(), sup.release(), 3)));
      return;
    }
    std::unique_ptr<eSimpString> sub(smallerSlot(arg(1)));
    std::unique_ptr<eSimpString> sup(head == "SubsuperscriptBox" ? smallerSlot(arg(2)) : eNewBlank());
    if (integral) {
      eIntegral* t = eNewIntegral(3, eNewStr1(eNewPseudo('s', &style_, color_)), sub.release(), sup.release());
      t->variant |= variant;
      add(colored(t));
      // Only an integral with both limits gathers the items after it; one with a subscript alone
      // keeps the blank integrand given above.
      if (head == "SubsuperscriptBox") {
        // t is already in the list, so closing an outer integral moves t into that one's
        // integrand. openStart_ must be read afterwards because the list has shrunk: with the
        // outer integral at index 0 and t at 1, the size drops from 2 to 1 and t's integrand
        // starts at 1.
        closeIntegral();
        openIntegral_ = t;
        openIn_ = cur_;
        openStart_ = cur_->size();
      }
      return;
    }
    add(colored(eNewSSScript(base.release(), sub.release(), sup.release(), 3)));
  }

  static bool Number(std::string_view text, double* out) {
    while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
    if (text.empty()) return false;
    // from_chars skips no leading blanks, hence the trimming. It may stop early, so the end is
    // checked: 12 passes, 12pt does not.
    auto r = std::from_chars(text.data(), text.data() + text.size(), *out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
  }

  static uint8_t Channel(double v) {
    // Written as a negation so that a NaN also gives 0. Between the limits the value is rounded:
    // 0.5 * 255 + 0.5 is 128.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(v * 255 + 0.5);
  }

  // Applies one option (Name -> value); true when it was one the reader knows.
  bool applyOption(Span s) {
    const std::string_view text(t_ + s.b, static_cast<size_t>(s.e - s.b));
    const size_t arrow = text.find("->");
    if (arrow == std::string_view::npos) return false;
    std::string_view name = text.substr(0, arrow), value = text.substr(arrow + 2);
    while (!name.empty() && Blank(name.front())) name.remove_prefix(1);
    while (!name.empty() && Blank(name.back())) name.remove_suffix(1);
    while (!value.empty() && Blank(value.front())) value.remove_prefix(1);
    while (!value.empty() && Blank(value.back())) value.remove_suffix(1);
    if (name == "FontSlant" && value == "\"Italic\"") {
      Italic(&style_);
      return true;
    }
    if (name == "FontSlant" && value == "\"Bold\"") {
      style_.bold = 1;
      return true;
    }
    double size = 0;
    if (name == "FontSize" && Number(value, &size)) {
      // The fraction is dropped, so 12.7 sets 12. A size out of range changes nothing but still
      // counts as a known option.
      if (size >= 1 && size <= kTypeStyleMaximumSize) style_.size = static_cast<int32_t>(size);
      return true;
    }
    if (name == "FontColor") {
      // Takes what lies between the outermost brackets, whatever name stands before them:
      // RGBColor[1, 0.5, 0] gives channels 255, 128 and 0.
      const size_t open = value.find_first_of("[{");
      const size_t close = value.find_last_of("]}");
      if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
      std::string_view inner = value.substr(open + 1, close - open - 1);
      double rgb[3];
      for (int32_t k = 0; k < 3; k++) {
        const size_t comma = k < 2 ? inner.find(',') : inner.size();
        if (comma == std::string_view::npos || !Number(inner.substr(0, comma), &rgb[k])) return false;
        inner = k < 2 ? inner.substr(comma + 1) : std::string_view();
      }
      const oColor c{Channel(rgb[0]), Channel(rgb[1]), Channel(rgb[2]), 255};
      ColorToByte(&color_, &c);
      return true;
    }
    return false;
  }

  void readStyleBox(const std::vector<Span>& args) {
    oCheckStack();
    if (args.empty()) return;
    const tsts savedStyle = style_;
    const uint8_t savedColor = color_;
    const bool savedIn = inStyle_;
    struct Back {
      CellReader* r;
      tsts style;
      uint8_t color;
      bool in;
      ~Back() {
        r->style_ = style;
        r->color_ = color;
        r->inStyle_ = in;
      }
    } back{this, savedStyle, savedColor, savedIn};
    bool option = false;
    // Options follow the content in the text but must be in force before it is read. The loop ends
    // at the first one recognised, so at most one is applied; a style name, having no arrow, is
    // passed over.
    for (size_t i = 1; i < args.size() && !option; i++) option = applyOption(args[i]);
    if (option) add(eNewPseudo('s', &savedStyle, savedColor));
    inStyle_ = true;
    readItem(args[0]);
  }

  void readGrid(Span s) {
    oCheckStack();
    s = Trim(s);
    if (s.b >= s.e || t_[s.b] != '{') return;
    std::vector<std::vector<Span>> grid;
    size_t columns = 1;
    for (const Span& r : Elements(s.b)) {
      const Span row = Trim(r);
      if (row.b < row.e && t_[row.b] == '{')
        grid.push_back(Elements(row.b));
      else
        grid.push_back({row});
      columns = std::max(columns, grid.back().size());
    }
    if (grid.empty()) return;
    // Owned here while the cells are read. Short rows are filled up with blanks: {{a, b}, {c}}
    // makes a 2 x 2 matrix whose last cell is blank.
    std::unique_ptr<eSimpMatrix> m(eNewMatrix(static_cast<int32_t>(grid.size()), static_cast<int32_t>(columns)));
    for (size_t r = 0; r < grid.size(); r++)
      for (size_t c = 0; c < columns; c++)
        m->setMat(static_cast<int32_t>(r), static_cast<int32_t>(c), c < grid[r].size() ? fresh(grid[r][c]) : eNewBlank());
    add(colored(m.release()));
  }

  // ---- strings ----

  bool token(const std::string& raw) {
    if (raw == "[" || raw == "(") {
      want_ = Want::Parens;
    } else if (raw == "{") {
      // Within a StyleBox each brace becomes a one-sided fence of its own, 0x20 for the opening
      // and 0x02 for the closing one, in place of a single 0x22 around the next element.
      if (inStyle_)
        add(colored(eNewFence(eNewStr1(eNewPseudo('s', &style_, color_)), 0x20)));
      else
        want_ = Want::Braces;
    } else if (raw == "]" || raw == ")" || raw == "}") {
      if (inStyle_ && raw == "}") add(colored(eNewFence(eNewStr1(eNewPseudo('s', &style_, color_)), 0x02)));
    } else if (raw == "=") {
      addPseudo('s');
      addWord("=", style_);
      addPseudo('s');
    } else if (raw == "'") {
      tsts s = SymbolStyle(true);
      s.bold = 1;
      eWord* w = word("\xA2", s, color_);
      w->nudgeX = dc.style.oScreenSixteenPoints;
      add(w);
      addPseudo('t');
      foundPrime_ = true;
    } else if (raw == "I" || raw == "E" || raw == "e") {
      tsts s = Larger();
      Italic(&s);
      if (raw != "I") s.bold = 0;
      addWord(raw == "I" ? "i" : "e", s);
    } else if (raw == "Sin" || raw == "Cos" || raw == "Tan" || raw == "Sinh" || raw == "Cosh" ||
               raw == "Tanh" || raw == "ArcSin" || raw == "ArcSinh" || raw == "ArcCos" ||
               raw == "ArcCosh" || raw == "ArcTan" || raw == "ArcTanh") {
      std::string lower = raw;
      for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      addWord(lower, style_);
    } else if (raw == "Log") {
      addWord("ln", style_);
    } else if (raw == "Mathematica") {
      addWord(" Quantora", style_);
    } else if (raw == "-") {
      addSymbol('-', true);
    } else {
      return false;
    }
    return true;
  }

  // Names not listed add nothing, and readString steps over them regardless, so an unknown
  // character leaves no trace in the tree.
  void named(const std::string& name) {
    if (name == "Integral" || name == "ContourIntegral" || name == "CounterClockwiseContourIntegral") {
      const int32_t kind = name == "Integral" ? 1 : 2;
      if (scriptBase_) {
        isIntegral_ = kind;
        return;
      }
      eIntegral* t = eNewIntegral(3, eNewStr1(eNewPseudo('s', &style_, blue_)), eNewBlank(), eNewBlank());
      t->variant |= name == "Integral" ? 0 : name == "ContourIntegral" ? 0x10 : 0x90;
      t->color = blue_;
      add(t);
    } else if (name == "DifferentialD") {
      addPseudo('t');
      add(word("d", style_, blue_));
      addPseudo('t');
      want_ = Want::Differential;
    } else if (name == "Pi" || name == "Mu" || name == "Sigma") {
      addSymbol(name == "Pi" ? 'p' : name == "Mu" ? 'm' : 's', false);
    } else if (name == "ExponentialE" || name == "ImaginaryI") {
      tsts s = Larger();
      Italic(&s);
      addWord(name == "ExponentialE" ? "e" : "i", s);
    } else if (name == "CenterDot") {
      addSymbol(0xB7, false);
    } else if (name == "Bullet") {
      thinSymbolThin(0xB7);
    } else if (name == "LongLeftRightArrow") {
      addSymbol(0xAB, false);
    } else if (name == "Prime") {
      thinSymbolThin(0xA2);
      foundPrime_ = true;
    } else if (name == "PartialD" || name == "Sum") {
      thinSymbolThin(name == "Sum" ? 0xE5 : 0xB6);
    } else if (name == "LessEqual" || name == "GreaterEqual" || name == "Union" || name == "Intersection") {
      thinSymbolThin(name == "LessEqual" ? 0xA3 : name == "GreaterEqual" ? 0xB3 : name == "Union" ? 0xC8 : 0xC7);
    } else if (name == "Infinity" || name == "TildeTilde" || name == "Del" || name == "NotEqual" || name == "Cross") {
      addSymbol(name == "Infinity"     ? 0xA5
                : name == "TildeTilde" ? 0xBB
                : name == "Del"        ? 0xD1
                : name == "NotEqual"   ? 0xB9
                                       : 0xB4,
                false);
    } else if (name == "Rule" || name == "FilledSmallSquare") {
      addSymbol(0xAE, false);
    } else if (name == "LeftDoubleBracketingBar" || name == "RightDoubleBracketingBar") {
      add(colored(eNewFence(eNewStr1(eNewPseudo('s', &style_, color_)),
                            name == "LeftDoubleBracketingBar" ? 0x0A : 0xA0)));
    }
  }

  // The characters from b up to the closing quote at e.
  void readString(int32_t b, int32_t e) {
    const std::string raw(t_ + b, static_cast<size_t>(e - b));
    if (token(raw)) return;
    std::string run;
    // Text gathered so far must go out before another item is added, or the two would change
    // places.
    auto flush = [&] {
      if (!run.empty()) splitWords(run);
      run.clear();
    };
    for (int32_t p = b; p < e; p++) {
      const char c = t_[p];
      if (c == '\n' || c == '\r') {
        if (c == '\r' && p + 1 < e && t_[p + 1] == '\n') p++;
        flush();
        newRow();
        // Each further line end or tab directly after makes a row holding just a 't' blank: abc,
        // two line ends and def give three rows, the middle one with that blank alone.
        while (p + 1 < e && (t_[p + 1] == '\n' || t_[p + 1] == '\t' || t_[p + 1] == '\r')) {
          p++;
          if (t_[p] == '\r' && p + 1 < e && t_[p + 1] == '\n') p++;
          addPseudo('t');
          newRow();
        }
        continue;
      }
      if (c != '\\' || p + 1 >= e) {
        run += c;
        continue;
      }
      const char next = t_[++p];
      if (next == 'n') {
        flush();
        newRow();
      } else if (next == 't') {
        flush();
        addPseudo('T');
      } else if (next == '<' || next == '>') {
      } else if (next == '[') {
        // The name must close within 64 characters; otherwise the bracket stays as plain text and
        // the characters after it are read normally.
        int32_t q = p + 1;
        while (q < e && t_[q] != ']' && q - p <= 64) q++;
        if (q < e && t_[q] == ']') {
          flush();
          named(std::string(t_ + p + 1, static_cast<size_t>(q - p - 1)));
          p = q;
        } else {
          run += next;
        }
      } else {
        run += next;
      }
    }
    flush();
  }
};

}  // namespace

bool LooksLikeCell(const char* text, int32_t length) {
  int32_t p = 0;
  while (p < length && Blank(text[p])) p++;
  // The length test comes first so that memcmp does not read past short text.
  return length - p >= 5 && std::memcmp(text + p, "Cell[", 5) == 0;
}

eDxMatrix* MmaCellToTree(const char* text, int32_t length) {
  // Empty text passes here and is refused by LooksLikeCell in run. The reader is local and owns
  // the pieces built until they are handed to the matrix.
  if (!text || length < 0) oError(kErrBadCellText);
  CellReader reader(text, length);
  return reader.run();
}
