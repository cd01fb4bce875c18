// Text generation: an editor tree turned into text by the template strings of the current
// text-generation description (plain text, MathML or speech are only different template
// files). The template language and its driver, the font and style switches of characters, and
// the writers of strings, matrices and every template class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "typeset/color.h"

class eExpr;
struct DrawContext;
class oOStream;

// "?}" with no style pushed.
inline constexpr int16_t kErrStyleStackEmpty = 13170;

// A template's callback: writes the text of one entry (0..25, from the escape's letter).
using TextCallback = void (*)(eExpr* node, int32_t entry);

// Expands string number of band of CurrentCAT for node; without a callback the letter escapes
// are copied as they stand. In band 18 the text before the first "::" is a label, not written.
void WriteBandString(int32_t band, int32_t number, TextCallback fu, eExpr* node);

// Where a two-byte word stands in generated text, and its bytes: they are not in the program's
// character set (and the stream turns any line-feed byte among them into a carriage return),
// so whoever converts the text takes the characters from here.
struct TwoByteRun {
  int32_t start, length;
  std::string bytes;
};

// The text of root through string 127 of band 0: an oAllocMem block (zero-terminated, freed
// with _oDisposeMem) with its length. Line feeds come out as carriage returns, as all text in
// memory. Errors end the generation and reach the caller; nothing is handed over then. With
// twoByteRuns, it receives where the two-byte words went, in order.
char* FormatAsText(const DrawContext& dc, eExpr* root, oColor background, uint8_t transparent, int32_t* length,
                   std::vector<TwoByteRun>* twoByteRuns = nullptr);

// The top-level template's callback: a the node's text, b its expression encoding, c its
// drawing as PostScript, d its encoding escaped for a web page, e the attributes of a web
// page's embedding tag.
void TTTFU(eExpr* node, int32_t entry);
// Writes a word's characters through its font's character table (entry ignored).
void WriteWordText(eExpr* word, int32_t entry);
// The text of one node of any editor class (what eExpr::putText reaches).
void PutNodeText(eExpr* e);

// What generation needs from higher layers. postScript draws node as PostScript into out on
// background (erased first unless transparent); unset, '?c' raises 13134.
struct TextGenerationHooks {
  void (*postScript)(eExpr* node, oOStream* out, oColor background, uint8_t transparent) = nullptr;
};
TextGenerationHooks& TextGeneration();

// Makes eExpr::putText write through the generator (start-up).
void InstallTextGeneration();

// Loads the shipped "VornText.cat" into the current description, then FormatAsText: the plain
// text of a comment's content.
char* FormatAsPlainText(const DrawContext& dc, eExpr* root, oColor background, uint8_t transparent, int32_t* length,
                        std::vector<TwoByteRun>* twoByteRuns = nullptr);
// Generated text in UTF-8: the program's characters converted, each two-byte run as the
// characters its units hold (a unit that is half of a surrogate pair as U+FFFD).
std::string GeneratedTextToUtf8(const char* text, int32_t length, const std::vector<TwoByteRun>& runs);
// The plain text of FormatAsPlainText in UTF-8, as other programs read it; line ends stay
// carriage returns.
std::string FormatAsPlainUtf8(const DrawContext& dc, eExpr* root, oColor background, uint8_t transparent);
