// The pasteboard: the program's clipboard flavours and the primitives on them. A flavour code is
// one bit of a mask; each names the clipboard type it is tested, written and read as. Writers
// bracket their puts with oStartToCopy and oFlushCopy (brackets nest); text flavours are in the
// program's character set here and UTF-8 on the clipboard, and their line ends go out as line
// feeds.
#pragma once

#include <cstdint>
#include <string>

enum : int32_t {
  kFlavourText = 1,
  kFlavourExpr = 2,  // the printable expression encoding
  kFlavourAICB = 4,
  kFlavourPICT = 8,
  kFlavourEPSF = 16,
  kFlavourVo2 = 32,
  kFlavourPDF = 64,
  kFlavourRTF = 128,
  kFlavourRTFD = 1024,
  kFlavourMovie = 4096,
  kFlavourOMEG = 8192,
};

// The MIME type of the program's own expression flavour.
inline constexpr const char* kExprClipType = "application/x-quantora-expression";

// Open copy bracket: nesting depth (0 none) and whether a bracket is open at all.
extern int32_t oStartCopyCount;
extern bool _mThePasteboard;

// Begins a (nestable) copy bracket; the outermost one starts a fresh set of offers. False when
// the clipboard cannot be had; the depth counts up all the same.
bool oStartToCopy();
// Within a copy bracket, offers length bytes of buffer under the code's type and frees the
// buffer (oAllocMem); a length of 0 or less does nothing (and keeps the buffer).
void oSetClipboardText(char* buffer, int32_t length, int32_t code, uint16_t unused);
// The same for text that is UTF-8 already (text that holds characters outside the program's
// set); line ends are treated as above. Empty text does nothing.
void oSetClipboardUtf8(const std::string& text, int32_t code);
// Ends one level of the copy bracket; the outermost end publishes the offers. True when the
// program owns the clipboard.
bool oFlushCopy();
// Abandons the copy bracket altogether; the clipboard stays as it was.
void oCancelCopy();
// The bytes of the code's type on the clipboard, in a new NUL-terminated buffer of length + 1
// (oAllocMem; the caller frees it); buffer and length are untouched when the type is absent.
void oGetClipboardText(char** buffer, int32_t* length, int32_t code);
// The clipboard's plain text as it is there (UTF-8); false when there is none or it is not
// valid UTF-8.
bool oGetClipboardUtf8(std::string* text);
// ORs into mask the code of every flavour on the clipboard.
void oGetClipboardInfo(int32_t* mask);
void oGetClipboardStuff();

// The clipboard type a four-character type code stands for.
std::string mClipboardTypeOf(uint32_t osType);
