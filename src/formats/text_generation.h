// Text generation: an editor tree turned into text by the template strings of the current
// text-generation description (plain text, MathML or speech are only different template
// files). The template language and its driver, the font and style switches of characters, and
// the writers of strings, matrices and every template class.
#pragma once

#include <cstdint>

#include "typeset/color.h"

class eExpr;
class oOStream;

// "?}" with no style pushed.
inline constexpr int16_t kErrStyleStackEmpty = 13170;

// A template's callback: writes the text of one entry (0..25, from the escape's letter).
using TextCallback = void (*)(eExpr* node, int32_t entry);

// Expands string number of band of CurrentCAT for node; without a callback the letter escapes
// are copied as they stand. In band 18 the text before the first "::" is a label, not written.
void WriteBandString(int32_t band, int32_t number, TextCallback fu, eExpr* node);

// The text of root through string 127 of band 0: an oAllocMem block (zero-terminated, freed
// with _oDisposeMem) with its length. Line feeds come out as carriage returns, as all text in
// memory. Errors end the generation and reach the caller; nothing is handed over then.
char* FormatAsText(eExpr* root, oColor background, uint8_t transparent, int32_t* length);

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
char* FormatAsPlainText(eExpr* root, oColor background, uint8_t transparent, int32_t* length);
