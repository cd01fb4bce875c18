// Test doubles for the editor classes the encoding reaches through its seams (templates,
// matrices, ruled paragraphs, two-byte words) and for pictures, plus text helpers.
#pragma once

#include <string>
#include <vector>

#include "core/output_streams.h"
#include "editor/echar.h"
#include "editor/edxstring.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "formats/expr_encoding.h"

// Collects what is written, as it is written.
class StringStream : public oOStream {
 public:
  std::string text;
  void putText(const char* t, int32_t n) override {
    text.append(t, static_cast<size_t>(n));
    addToCount(n);
  }
};

// A compact integer as the streams write it.
std::string ci(int32_t v);

// A template with a code of its own (also the script template and the fence); the code is
// kept in the variant field, since the slots run past the end of the record.
class TTemplate : public eTemplate {
 public:
  TTemplate* dupBytes() const override { return oDupBytes(*this); }
  int32_t getTCode(int32_t* c) override {
    *c = variant;
    return 0;
  }
};
TTemplate* NewTemplate(int32_t code, std::vector<eExpr*> kids);

// A matrix with its cells in an array of its own.
class TMatrix : public eExpr {
 public:
  int32_t rows, columns;
  bool ruled;
  eMatrixLayout layout;
  eExpr** cells;
  TMatrix* dupBytes() const override { return oDupBytes(*this); }
  ~TMatrix() override {
    for (int32_t i = 0; i < count; ++i) delete cells[i];
    delete[] cells;
  }
  bool isMatrix() const override { return true; }
  eExpr* get(int32_t i) const override { return i >= 0 && i < count ? cells[i] : nullptr; }
  void set(int32_t i, eExpr* e) override {
    delete cells[i];
    cells[i] = e;
    if (e) {
      e->parent = this;
      e->index = i;
    }
  }
};
TMatrix* NewMatrix(int32_t rows, int32_t columns, std::vector<eExpr*> cells,
                   const eMatrixLayout* layout);

// A ruled paragraph: vertical alignment 3, width 300, the stops given as (kind, position).
eDxString* NewRuled(std::vector<eExpr*> kids, std::vector<std::pair<int, int>> stops = {});

class TTwoByte : public eWord {
 public:
  bool isAsian() const override { return true; }
};
eWord* NewTwoByte(const std::string& bytes, const tsts& style, uint8_t color);

// The fake picture: its bytes.
struct mUFO {
  std::string bytes;
};

// Registers the doubles above as the encoding's seams and pictures' services; Reset drops them.
void InstallEncodingDoubles();
void ResetEncodingDoubles();

// A style with every switch off, in a family and size.
tsts Plain(const char* family = "", int32_t size = -1);
eWord* W(const char* text, const tsts& style = Plain(), uint8_t color = 0);
eSimpString* S(std::vector<eExpr*> kids);

// The encoding of root with the given break string; white and transparent unless opaque.
std::string Encode(eExpr* root, const char* brk = "", bool opaque = false);
