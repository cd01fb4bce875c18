// Reading equation-editor equations. Every byte is read through one checked reader, so a record
// that claims more than the data holds is a fault, never a read past the end; any fault unwinds
// with 13164 and the nodes built so far are freed by their owners on the way out.
#include "formats/mathtype_import.h"

#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "editor/echar.h"
#include "editor/eitems.h"
#include "editor/ematrix.h"
#include "editor/estring.h"
#include "editor/etemplates.h"
#include "editor/eword.h"
#include "typeset/display_metrics.h"

namespace {

// Builds an expression tree from the records of an equation. ReadMathType starts an
// EquationReader, whose run method reads one outer line or pile; from there slot, templ, matrix
// and pile call each other as the records nest, and character handles the leaves. They all move
// one shared position, and finished nodes go to the line cur_ points to, so the order of the reads
// is the layout of the data and must not change. MathTypeToTree adds dialogs and a blank result on
// failure, and FindMathTypeInPicture locates the equation's bytes within a picture.
[[noreturn]] void Fault() { oError(kErrBadEquation); }

class EquationReader {
 public:
  // The bytes are borrowed, not copied, so they must outlive the reader.
  EquationReader(const DisplayStyle& style, const uint8_t* data, int32_t length)
      : d_(data), n_(length), useQurfet_(style.oUseQurfet != 0) {
    ZeroTypeStyle(&zero_);
  }

  // slot returns its string, but pile delivers its matrix through cur_, so a list is lent to it
  // here. Bytes after the outer record are not looked at.
  eSimpString* run() {
    eSimpString* result = nullptr;
    const uint8_t first = peek() & 15;
    if (first == 1) {
      result = slot();
    } else if (first == 4) {
      eItems items;
      cur_ = &items;
      pile();
      cur_ = nullptr;
      result = items.make();
    } else {
      Fault();
    }
    std::unique_ptr<eSimpString> hold(result);
    // Reading goes on past an unfamiliar typeface or space code, but the whole equation is refused
    // here, and the holder frees the finished tree.
    if (minor_) Fault();
    return hold.release();
  }

 private:
  const uint8_t* d_;
  int32_t n_;
  int32_t here_ = 0;
  int32_t depth_ = 0;
  eItems* cur_ = nullptr;
  int32_t curWord_ = -1;  // index in cur_ of the word the next character may join
  // Typeface of the last character read, in whatever slot it stood: slot does not put the outer
  // value back.
  int32_t curFont_ = 255;
  bool minor_ = false;
  tsts zero_{};
  bool useQurfet_;  // symbols in the program's own symbol font

  uint8_t peek() const {
    if (here_ >= n_) Fault();
    return d_[here_];
  }
  uint8_t byte() {
    const uint8_t b = peek();
    here_++;
    return b;
  }

  // slot, templ, matrix and pile each count one level, so the contents of a fraction lie two
  // deeper than the fraction's line. The limit keeps deeply nested data from using up the stack.
  // If the constructor faults its destructor does not run, but the read is over by then.
  struct Depth {
    int32_t* d;
    explicit Depth(int32_t* depth) : d(depth) {
      if (++*d > kMaxEquationNesting) Fault();
    }
    ~Depth() { --*d; }
  };

  // Font, size and one-byte records where a slot or a template's character is expected.
  void skipFontSize() {
    for (;;) {
      const uint8_t tag = peek() & 15;
      if (tag == 8) {
        here_++;
        byte();
        while (byte() != 0) {
        }
      } else if (tag == 9) {
        // Two bytes follow the tag, three if the first is 101 and four if it is 100. A wrong count
        // would make the next record start in the wrong place.
        here_++;
        const uint8_t b = byte();
        byte();
        if (b == 101) byte();
        if (b == 100) {
          byte();
          byte();
        }
      } else if ((tag >= 10 && tag <= 14) || tag == 17) {
        here_++;
      } else {
        return;
      }
    }
  }

  eWord* word(const std::string& text, const tsts* style) {
    return eNewWord(text.c_str(), static_cast<int32_t>(text.size()) + 1, style, 0);
  }
  eWord* question() { return word("?", &zero_); }
  tsts symbol() const {
    tsts s = zero_;
    SetTypeStyleFamily(&s, useQurfet_ ? "Qurfet" : "Symbol");
    s.italic = 0;
    s.attributes = static_cast<tsf>(s.attributes & 0xF0);
    return s;
  }
  eWord* symbolWord(const std::string& text) {
    const tsts s = symbol();
    return word(text, &s);
  }
  ePseudo* pseudo(char code) { return eNewPseudo(code, &zero_, 0); }
  eSimpString* pseudos(char code, int32_t n) {
    eSimpString* s = eNewString(n);
    for (int32_t i = 0; i < n; i++) s->set(i, pseudo(code));
    return s;
  }

  // Only a typeface outside these cases sets minor_ and so fails the equation. An unlisted code in
  // typeface 139 becomes a question mark and the equation is still accepted.
  eExpr* singleChar(uint8_t t, uint8_t ch) {
    const std::string text(1, static_cast<char>(ch));
    switch (t) {
      case 129: case 130: case 131: case 135: case 136: case 137: case 138: return word(text, &zero_);
      case 132: case 133: case 134: return symbolWord(text);
      case 139:
        switch (ch) {
          case 'C': return symbolWord("P");
          case 'I': return symbolWord("\xC7");
          case 'U': return symbolWord("\xC8");
          case 'K': return word("...", &zero_);
          case 'L': return pseudo('-');
          case 'M': return pseudo('|');
          case 'N': return pseudo('/');
          case 'O': return pseudo('\\');
          case 'h': return pseudo('h');
          case 'l': return pseudo('l');
          default: return question();
        }
      default: minor_ = true; return question();
    }
  }

  // Appends a node: a string's items one by one, a word becoming the word to join.
  void append(eExpr* node) {
    if (node->isString()) {
      // The next character starts a node of its own, even if the string ended in a word.
      curWord_ = -1;
      cur_->addItems(static_cast<eSimpString*>(node));
      return;
    }
    cur_->add(node);
    if (node->isWord()) curWord_ = cur_->size() - 1;
  }

  // The value picks one of three forms in character: below 32 a mark, 32 to 47 a character to
  // strike over the base, from 48 a number of symbols plus 48. Codes above 20 give 0, as codes 0
  // and 1 do.
  static int32_t Embellishment(uint8_t code) {
    static const int32_t table[21] = {0, 0, 1, 2, 9, 49, 50, 49, 3, 7, 47, 4, 10, 5, 4, 10, 45, 6, 51, 8, 8};
    return code <= 20 ? table[code] : 0;
  }

  // options is the upper half of the tag byte: bit 1 says that embellishments follow, bit 0 allows
  // a space before the character.
  void character(uint8_t options) {
    const uint8_t t = byte(), ch = byte();
    const bool embellished = options & 2;
    if (curWord_ >= 0 && t == curFont_ && !embellished) {
      auto* w = static_cast<eWord*>(cur_->items[static_cast<size_t>(curWord_)]);
      // A full word is left as it is, and the character starts a new node below.
      if (w->length < kMaxWordLength) {
        const char text[2] = {static_cast<char>(ch), 0};
        // Replacing the empty range at the end appends the character. The list must take the word
        // that replace returns.
        cur_->items[static_cast<size_t>(curWord_)] = w->replace(w->length, w->length, text);
        return;
      }
    }
    std::unique_ptr<eExpr> node;
    if (t == 151) {
      if (ch == 9) {
        node.reset(pseudo('T'));
      } else {
        node.reset(eNewBlank());
        minor_ = true;
      }
    } else if (t == 152) {
      switch (ch) {
        case 1: node.reset(eNewBlank()); break;
        case 2: node.reset(pseudos('t', 2)); break;
        case 4: node.reset(pseudo('s')); break;
        case 5: node.reset(pseudos('s', 4)); break;
        case 8: node.reset(pseudo('t')); break;
        default: node.reset(question()); minor_ = true; break;
      }
    } else {
      node.reset(singleChar(t, ch));
    }
    if (embellished) {
      // Each embellishment is applied to the result of the one before, so their order in the data
      // matters. The tag byte is only tested for the closing zero.
      for (uint8_t tag = byte(); tag != 0; tag = byte()) {
        const int32_t value = Embellishment(byte());
        if (!node->isString()) node.reset(eNewStr1(node.release()));
        // Code 2 gives 1 and so mark 17; code 10 gives 47, so a slash is struck over the base;
        // code 18 gives 51, so three symbols follow it.
        if (value < 32) {
          node.reset(eNewMark(node.release(), value | 16));
        } else if (value < 48) {
          const std::string over(1, static_cast<char>(value));
          // Making the mark could fail, so the base stays held until both are ready.
          std::unique_ptr<eExpr> base(node.release());
          eWord* mark = word(over, &zero_);
          node.reset(eNewOverstrike(base.release(), mark));
        } else {
          eItems items;
          items.addItems(static_cast<eSimpString*>(node.release()));
          items.add(symbolWord(std::string(static_cast<size_t>(value - 48), '\xA2')));
          node.reset(items.make());
        }
      }
    }
    // Between two typefaces a space goes in when bit 0 of the options asks for it, unless either
    // side is itself a spacing typeface, 151 or 152. It must be appended before the node to end up
    // in front of it.
    if (t != curFont_ && t != 151 && t != 152 && curFont_ != 151 && curFont_ != 152 && cur_->size() > 0 &&
        (options & 1))
      append(pseudo('s'));
    append(node.release());
    curFont_ = t;
  }

  // One slot: a line (or a pile) as a string of its own.
  eSimpString* slot() {
    Depth depth(&depth_);
    eItems items;
    // Puts the outer line's state back on every way out, faults included. It is declared after
    // items and so runs before items is destroyed, which keeps cur_ from pointing to a dead list.
    struct Keep {
      EquationReader* r;
      eItems* cur;
      int32_t word;
      ~Keep() {
        r->cur_ = cur;
        r->curWord_ = word;
      }
    } keep{this, cur_, curWord_};
    cur_ = &items;
    curWord_ = -1;
    skipFontSize();
    const uint8_t tag = peek() & 15;
    if (tag == 4) {
      pile();
      return items.make();
    }
    if (tag != 1) Fault();
    here_++;
    for (;;) {
      const uint8_t b = peek();
      const uint8_t type = b & 15;
      // The whole byte must be zero to end the line: 0x10 also has type 0, but it falls through to
      // the fault.
      if (b == 0) {
        here_++;
        break;
      }
      if (type == 2) {
        here_++;
        character(static_cast<uint8_t>(b >> 4));
      } else if (type == 3) {
        here_++;
        templ();
      } else if (type == 4) {
        // pile reads its own tag, so the position stays on it here; character, templ and matrix
        // start after theirs.
        pile();
      } else if (type == 5) {
        here_++;
        matrix();
      } else if ((type >= 9 && type <= 14) || type == 17) {
        here_++;
      } else {
        Fault();
      }
    }
    return items.make();
  }

  // A character record of a template (a fence side or an operator): its typeface and code.
  void templateChar(uint8_t* t, uint8_t* ch) {
    skipFontSize();
    const uint8_t tag = byte();
    // Bit 0x20 is the embellishment flag of a character record. It is refused because the list
    // that would follow is not read here.
    if ((tag & 15) != 2 || (tag & 0x20)) Fault();
    *t = byte();
    *ch = byte();
  }

  // The position in the list is the side's number in the fence variant. Code 0 gives 11, and a
  // code not in the list gives 0.
  static int32_t FenceIndex(uint8_t ch, const uint8_t* list) {
    if (ch == 0) return 11;
    for (int32_t i = 0; i < 11; i++)
      if (list[i] == ch) return i;
    return 0;
  }

  // Reads the integrand, then the limits, lower first, then one operator character for each sign.
  // Those characters are dropped, but must be read for the template's closing zero to be found.
  // The variant is signs - 1, plus 16 for a contour and 32 for a sum: selector 26 with v 0 has
  // three signs and both flags, so 2 + 16 + 32 = 50.
  void integral(int32_t limits, bool sum, int32_t contour, int32_t signs, std::unique_ptr<eExpr>& node) {
    std::unique_ptr<eSimpString> integrand(slot());
    std::unique_ptr<eSimpString> lower(limits >= 1 ? slot() : eNewBlank());
    std::unique_ptr<eSimpString> upper(limits >= 2 ? slot() : eNewBlank());
    for (int32_t k = 0; k < signs; k++) {
      uint8_t t, ch;
      templateChar(&t, &ch);
    }
    eIntegral* i = eNewIntegral(3, integrand.release(), lower.release(), upper.release());
    i->variant = signs - 1 + (contour ? 16 : 0) + (sum ? 32 : 0);
    node.reset(i);
  }

  // Scripts: the base a slot, taken from the line (its last node), or empty.
  void scripts(int32_t v, bool baseSlot, bool emptyBase, bool overUnder, bool prescripts,
               std::unique_ptr<eExpr>& node) {
    std::unique_ptr<eExpr> base;
    if (baseSlot) {
      base.reset(slot());
    } else if (emptyBase || cur_->size() == 0) {
      base.reset(eNewBlank());
    } else {
      // The node leaves the list before it is wrapped, so that it has one owner. Joined characters
      // are one word, so all of them become the base. If this was the word to join, its index now
      // equals the list's size and must be dropped.
      eExpr* last = cur_->items.back();
      cur_->items.pop_back();
      if (curWord_ == cur_->size()) curWord_ = -1;
      base.reset(eNewStr1(last));
    }
    std::unique_ptr<eExpr> sub, sup;
    // v 0 has only an upper script and 1 only a lower one; any other value has both, the lower
    // first.
    if (v == 0) {
      sub.reset(eNewBlank());
      sup.reset(slot());
    } else if (v == 1) {
      sub.reset(slot());
      sup.reset(eNewBlank());
    } else {
      sub.reset(slot());
      sup.reset(slot());
    }
    // Variant and child count make up the template code. Ordinary scripts give 0x5003;
    // over-and-under prescripts give 10 | 4 = 14 with four children, so 0x50E4.
    int32_t variant = (emptyBase && !baseSlot ? 9 : 0) | (overUnder ? 10 : 0) | (prescripts ? 4 : 0);
    const int32_t n = prescripts ? 4 : 3;
    eTemplate* t = eNewTemplate(0x5000 | variant << 4 | n);
    node.reset(t);
    int32_t k = 0;
    if (prescripts) t->set(k++, eNewBlank());
    t->set(k++, base.release());
    t->set(k++, sub.release());
    t->set(k++, sup.release());
  }

  void templ() {
    Depth depth(&depth_);
    const uint8_t selector = byte(), v = byte();
    byte();  // options
    std::unique_ptr<eExpr> node;
    // These selectors are not told apart further: the side characters decide the fence. v 1 has
    // only a left side, v 2 only a right one, other values both, left first. Round brackets on
    // both sides give 0x11, a left one alone 0x10.
    if (selector <= 12) {
      std::unique_ptr<eSimpString> content(slot());
      static const uint8_t lefts[11] = {'?', '(', '{', 'e', 'a', 0xEB, 0xE9, '[', '?', ']', 'c'};
      static const uint8_t rights[11] = {'?', ')', '}', 'f', 'b', 0xFB, 0xF9, ']', '?', '[', 'd'};
      int32_t left = 0, right = 0;
      uint8_t t, ch;
      if (v != 2) {
        templateChar(&t, &ch);
        left = FenceIndex(ch, lefts);
      }
      if (v != 1) {
        templateChar(&t, &ch);
        right = FenceIndex(ch, rights);
      }
      node.reset(eNewFence(content.release(), left << 4 | right));
    } else if (selector == 13) {
      std::unique_ptr<eSimpString> radicand(slot());
      eSimpString* index = v ? slot() : eNewBlank();
      node.reset(eNewRoot(radicand.release(), index));
    } else if (selector == 14 || selector == 41) {
      // The numerator is held because reading the denominator can fault. The denominator is handed
      // on at once and needs no holder.
      std::unique_ptr<eSimpString> num(slot());
      eSimpString* den = slot();
      eFraction* f = eNewFraction(num.release(), den);
      if (selector == 41) f->variant = v == 1 ? 5 : 2;
      node.reset(f);
    } else if (selector == 15) {
      scripts(v, false, false, false, false, node);
    } else if (selector == 16 || selector == 17) {
      const int32_t variant = selector == 16 ? (v ? 59 : 54) : (v ? 27 : 22);
      node.reset(eNewMark(slot(), variant));
    } else if (selector == 21) {
      // v carries two values, the number of limits and the contour flag: 4 means one limit, 4 % 3,
      // with a contour, 4 / 3.
      integral(v % 3, false, v / 3, 1, node);
    } else if (selector == 22 || selector == 23) {
      integral(v & 1, false, v >> 1, selector - 20, node);
    } else if (selector == 24) {
      integral(v == 0 ? 2 : 1, true, v == 2, 1, node);
    } else if (selector == 25 || selector == 26) {
      integral(1, true, 1 - v, selector - 23, node);
    } else if (selector >= 29 && selector <= 38) {
      // The data has the operator last but the template wants it second, so everything is read
      // before a child is set. Only an odd selector can lack the lower slot, when v is 2. Odd
      // selectors give code 0x50E4, even ones 0x5044.
      const bool odd = selector & 1;
      std::unique_ptr<eSimpString> operand(slot());
      std::unique_ptr<eSimpString> lower(!(odd && v == 2) ? slot() : eNewBlank());
      std::unique_ptr<eSimpString> upper(v == 1 ? slot() : eNewBlank());
      uint8_t t, ch;
      templateChar(&t, &ch);
      std::unique_ptr<eSimpString> op(eNewStr1(singleChar(t, ch)));
      eTemplate* s = eNewTemplate(0x5000 | (odd ? 0xE : 0x4) << 4 | 4);
      s->set(0, operand.release());
      s->set(1, op.release());
      s->set(2, lower.release());
      s->set(3, upper.release());
      node.reset(s);
    } else if (selector == 39) {
      scripts(v, true, false, true, false, node);
    } else if (selector == 42) {
      scripts(v, true, false, false, true, node);
    } else if (selector == 43) {
      scripts(v, true, false, true, true, node);
    } else if (selector == 44) {
      scripts(v, false, true, false, false, node);
    } else if (selector == 45) {
      std::unique_ptr<eSimpString> first(slot());
      std::unique_ptr<eSimpString> second(v == 0 ? slot() : nullptr);
      // These characters are read only to get past them; the sides are set by the fixed variants
      // below.
      for (int32_t k = 0; k < (v == 0 ? 3 : 2); k++) {
        uint8_t t, ch;
        templateChar(&t, &ch);
      }
      if (v == 0) {
        // v 0 makes two fences. The first is appended now, because the end of this method appends
        // just one node.
        append(eNewFence(first.release(), 0x34));
        node.reset(eNewFence(second.release(), 0x03));
      } else {
        node.reset(eNewFence(first.release(), v == 1 ? 0x34 : 0x43));
      }
    } else {
      Fault();
    }
    // A template must close with a zero, so a record its branch left unread faults here instead of
    // passing as part of the line.
    skipFontSize();
    if (byte() != 0) Fault();
    append(node.release());
  }

  void matrix() {
    Depth depth(&depth_);
    byte();
    const uint8_t colAlign = byte(), rowAlign = byte(), rows = byte(), cols = byte();
    if (rows == 0 || cols == 0) Fault();
    std::vector<uint8_t> rowParts((rows + 3) / 4), colParts((cols + 3) / 4);
    for (uint8_t& b : rowParts) b = byte();
    for (uint8_t& b : colParts) b = byte();
    // Each cell takes at least two bytes: a claim beyond the data is a fault before allocating.
    if (rows * cols * 2 > n_ - here_) Fault();
    const bool plain = colAlign == 1 && rowAlign == 1 && rowParts[0] == 0 && colParts[0] == 0;
    std::unique_ptr<eMatrix> m;
    if (plain) {
      m.reset(eNewMatrix(rows, cols));
    } else {
      eDxMatrix* x = eNewDxMatrix(rows, cols, nullptr);
      m.reset(x);
      x->rowAlign = rowAlign & 15;
      x->colAlign = colAlign & 15;
      // Bit 7 turns off the own sizes and the low four bits are the alignment: 0x81 gives
      // alignment 1 and ownRowHeights 0.
      x->ownRowHeights = (rowAlign & 0x80) ? 0 : 1;
      x->ownColWidths = (colAlign & 0x80) ? 0 : 1;
      // Each entry is two bits, lowest pair first: entry 5 is bits 2 and 3 of byte 1.
      auto part = [](const std::vector<uint8_t>& parts, int32_t i) {
        return (parts[static_cast<size_t>(i / 4)] >> (2 * (i % 4))) & 3;
      };
      // Multiplying by 0x5555 copies the two bits into eight pairs, so 2 becomes 0xAAAA. The size
      // test keeps part within the bytes read.
      for (int32_t r = 0; r < kMatrixRuleWords && r < rows + 1 && r / 4 < static_cast<int32_t>(rowParts.size()); r++)
        x->rowRules[r] = part(rowParts, r) * 0x5555;
      // Columns are packed the other way: entry j fills pair j, and every word gets the same
      // value. Entries 1 and 2 give 1 + 8 = 9. Sixteen entries fill the 32 bits.
      int32_t all = 0;
      for (int32_t j = 0; j < cols + 1 && j < 16 && j / 4 < static_cast<int32_t>(colParts.size()); j++)
        all |= part(colParts, j) << (2 * j);
      for (int32_t& w : x->colRules) w = all;
    }
    for (int32_t i = 0; i < rows * cols; i++) m->set(i, slot());
    skipFontSize();
    if (byte() != 0) Fault();
    append(m.release());
  }

  void pile() {
    Depth depth(&depth_);
    byte();  // tag
    const uint8_t halign = byte();
    byte();  // vertical alignment
    // The number of lines is known only at the closing zero, so they are collected first and the
    // one-column matrix is made afterwards.
    std::vector<std::unique_ptr<eSimpString>> lines;
    for (;;) {
      skipFontSize();
      if (peek() == 0) {
        here_++;
        break;
      }
      lines.emplace_back(slot());
    }
    eDxMatrix* p = eNewDxMatrix(static_cast<int32_t>(lines.size()), 1, nullptr);
    std::unique_ptr<eDxMatrix> hold(p);
    p->rowAlign = 1;
    // 1 and 2 become 0 and 1, while 3 and 4 become the characters = and . as alignment codes.
    p->colAlign = static_cast<uint8_t>(halign == 3 ? '=' : halign == 4 ? '.' : halign - 1);
    p->ownRowHeights = 1;
    p->ownColWidths = 0;
    for (size_t r = 0; r < lines.size(); r++) p->setMat(static_cast<int32_t>(r), 0, lines[r].release());
    append(hold.release());
  }
};

}  // namespace

// A fault leaves through oError, so a caller that wants to go on must catch it. On success the
// caller takes over the tree.
eSimpString* ReadMathType(const uint8_t* data, int32_t length) {
  if (!data || length <= 0) oError(kErrBadEquation);
  EquationReader reader(TheDisplayStyle, data, length);
  return reader.run();
}

// A failed read leaves result null, so after the error dialog a blank string is returned instead.
eSimpString* MathTypeToTree(const uint8_t* data, int32_t length) {
  oInfoDialog(kInfoEquationImport);
  eSimpString* result = nullptr;
  if (oCatchError([&] { result = ReadMathType(data, length); }) != 0) {
    oErrorDialog(kErrBadEquation);
    return eNewBlank();
  }
  return result;
}

// Tries every byte position, assuming no alignment, for a fixed four-byte header, a two-byte
// length with the high byte first, MATH and a version of 0 or 1. The first match wins; without
// one, start and length are left untouched.
bool FindMathTypeInPicture(const uint8_t* bytes, int32_t size, int32_t* start, int32_t* length) {
  for (int32_t i = 0; i + 6 <= size; i++) {
    if (bytes[i] != 0x00 || bytes[i + 1] != 0xA1 || bytes[i + 2] != 0x00 || bytes[i + 3] != 100) continue;
    const int32_t n = bytes[i + 4] << 8 | bytes[i + 5];
    const int32_t data = i + 6;
    // At least 6 bytes are needed for MATH and the version, which the result leaves out: a length
    // of 106 gives 100 bytes of equation. Comparing with size - data keeps the claimed block
    // inside the picture.
    if (n < 6 || n > size - data) continue;
    if (bytes[data] != 'M' || bytes[data + 1] != 'A' || bytes[data + 2] != 'T' || bytes[data + 3] != 'H') continue;
    const int32_t version = bytes[data + 4] << 8 | bytes[data + 5];
    if (version != 0 && version != 1) continue;
    *start = data + 6;
    *length = n - 6;
    return true;
  }
  return false;
}
