// The pasteboard over the host's clipboard.
#include "platform/pasteboard.h"

#include <glib.h>
#include <strings.h>

#include <cstring>
#include <limits>

#include "core/assertion_log.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/memory.h"
#include "platform/dialog_engine.h"
#include "platform/host/host.h"
#include "platform/menu_primitives.h"

// These two globals hold the state of the copy bracket that the start, put, flush and cancel
// functions share. The outermost oStartToCopy clears the host's clipboard, puts are passed on only
// while the flag is set, and the oFlushCopy that brings the depth to 0 closes the bracket. Reading
// needs no bracket: the getters ask the host directly, with the flavour table choosing the type to
// request.
int32_t oStartCopyCount = 0;
bool _mThePasteboard = false;

namespace {
// The first character lands in the top byte, so 'TEXT' is 0x54455854; mClipboardTypeOf unpacks in
// the same order.
constexpr uint32_t fourCC(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return uint32_t{a} << 24 | uint32_t{b} << 16 | uint32_t{c} << 8 | d;
}
constexpr uint32_t kTEXT = fourCC('T', 'E', 'X', 'T'), kExpr = fourCC('E', 'x', 0xB9, 'r'),
                   kAICB = fourCC('A', 'I', 'C', 'B'), kPICT = fourCC('P', 'I', 'C', 'T'),
                   kEPSF = fourCC('E', 'P', 'S', 'F'), kVo2 = fourCC('V', 'o', 0x91, '2'),
                   kPDF = fourCC('P', 'D', 'F', ' '), kRTF = fourCC('R', 'T', 'F', ' '),
                   krtfd = fourCC('r', 't', 'f', 'd'), kRTFD = fourCC('R', 'T', 'F', 'D'),
                   kMooV = fourCC('M', 'o', 'o', 'V'), kOMEG = fourCC('O', 'M', 'E', 'G');

// The three types may differ for one code: kFlavourEPSF is detected as kEPSF, written as kAICB and
// read as kTEXT.
struct Flavour {
  int32_t code;
  uint32_t tested, written, read;
};
constexpr Flavour kFlavours[] = {
    {kFlavourText, kTEXT, kTEXT, kTEXT},   {kFlavourExpr, kExpr, kExpr, kExpr},
    {kFlavourAICB, kAICB, kTEXT, kTEXT},   {kFlavourPICT, kPICT, kTEXT, kTEXT},
    {kFlavourEPSF, kEPSF, kAICB, kTEXT},   {kFlavourVo2, kVo2, kTEXT, kTEXT},
    {kFlavourPDF, kPDF, kPDF, kPDF},       {kFlavourRTF, kRTF, kRTF, kTEXT},
    {kFlavourRTFD, krtfd, kRTFD, kTEXT},   {kFlavourMovie, kMooV, kTEXT, kTEXT},
    {kFlavourOMEG, kOMEG, kTEXT, kOMEG},
};

// Codes match whole, so a mask of several flavours finds nothing; callers then fall back to kTEXT.
const Flavour* flavourOf(int32_t code) {
  for (const Flavour& f : kFlavours)
    if (f.code == code) return &f;
  return nullptr;
}

// Text the toolkits name without the MIME form.
bool isTextType(const std::string& type) {
  // Comparing ten characters lets a suffix such as ";charset=utf-8" through.
  return strncasecmp(type.c_str(), "text/plain", 10) == 0 || type == "UTF8_STRING" ||
         type == "STRING" || type == "TEXT" || type == "COMPOUND_TEXT";
}
}  // namespace

std::string mClipboardTypeOf(uint32_t osType) {
  switch (osType) {
    case kTEXT: return kClipTextType;
    case kExpr: return kExprClipType;
    case kPDF: return "application/pdf";
    case kRTF: return "text/rtf";
    case kPICT: return "image/png";
    case kAICB:
    case kEPSF: return "application/postscript";
    default: break;
  }
  // Other codes are types of the program's own: letters and digits in lower case, any other
  // byte as two hex digits.
  std::string type = "application/x-quantora-";
  // From the top byte down, kVo2 gives "vo912": V is lowered, 0x91 becomes two digits. Lowering
  // also makes krtfd and kRTFD the same type, so what is written under one is found under the
  // other.
  for (int shift = 24; shift >= 0; shift -= 8) {
    const uint8_t c = static_cast<uint8_t>(osType >> shift);
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) {
      type += static_cast<char>(c);
    } else if (c >= 'A' && c <= 'Z') {
      type += static_cast<char>(c - 'A' + 'a');
    } else {
      static const char hex[] = "0123456789abcdef";
      type += hex[c >> 4];
      type += hex[c & 15];
    }
  }
  return type;
}

bool oStartToCopy() {
  bool ok = true;
  if (!_mThePasteboard) {
    // If clearing fails the flag stays false, so puts are dropped and a nested start tries again.
    ok = oHost().clipboardClear();
    _mThePasteboard = ok;
  }
  ++oStartCopyCount;
  return ok;
}

namespace {
// Offers text of a text flavour; inProgramSet: the bytes are in the program's character set.
void putClipboardText(std::string bytes, int32_t code, bool inProgramSet) {
  // The Edit menu's title flashes as for Command-C.
  mHiliteMenu(mEditMenuID);
  const Flavour* f = flavourOf(code);
  const uint32_t type = f ? f->written : kTEXT;
  if (type == kTEXT) {
    // Line ends inside are carriage returns; other programs here expect line feeds.
    std::string lines;
    for (size_t i = 0; i < bytes.size(); ++i) {
      // Of a CR LF pair only the LF is kept, so "a\r\nb\rc" becomes "a\nb\nc" without a blank
      // line.
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
      lines += bytes[i] == '\r' ? '\n' : bytes[i];
    }
    bytes = inProgramSet ? oMacRomanToUtf8(lines) : std::move(lines);
  }
  if (_mThePasteboard) oHost().clipboardPut(mClipboardTypeOf(type), bytes);
  mHiliteMenu(0);
}
}  // namespace

void oSetClipboardText(char* buffer, int32_t length, int32_t code, uint16_t) {
  if (length <= 0) return;
  // The bytes are copied into the string before the buffer is freed.
  putClipboardText(std::string(buffer, static_cast<size_t>(length)), code, true);
  _oDisposeMem(buffer);
}

void oSetClipboardUtf8(const std::string& text, int32_t code) {
  if (text.empty()) return;
  putClipboardText(text, code, false);
}

// From depth 2 the host is told false and the bracket stays open; from depth 1 it is told true and
// the flag is cleared.
bool oFlushCopy() {
  --oStartCopyCount;
  oAssert(_mThePasteboard);
  // A negative depth would make the next start count up to 0 and look closed.
  if (oStartCopyCount < 0) oStartCopyCount = 0;
  const bool owner = _mThePasteboard && oHost().clipboardSync(oStartCopyCount == 0);
  if (oStartCopyCount == 0) _mThePasteboard = false;
  return owner;
}

// All nested levels end at once, not just the innermost.
void oCancelCopy() {
  oAssert(_mThePasteboard);
  oHost().clipboardCancel();
  oStartCopyCount = 0;
  _mThePasteboard = false;
}

void oGetClipboardText(char** buffer, int32_t* length, int32_t code) {
  const Flavour* f = flavourOf(code);
  const uint32_t type = f ? f->read : kTEXT;
  std::string bytes;
  if (!oHost().clipboardGet(mClipboardTypeOf(type), &bytes)) return;
  if (type == kTEXT) {
    std::string inside;
    oUtf8ToMacRoman(bytes, inside);  // invalid bytes arrive as '?'
    bytes.swap(inside);
  }
  // The length has to fit an int32_t with room for the closing NUL.
  if (bytes.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    oError(kErrMemFull);
  char* out = static_cast<char*>(oAllocMem(bytes.size() + 1));
  std::memcpy(out, bytes.data(), bytes.size());
  out[bytes.size()] = 0;
  *buffer = out;
  *length = static_cast<int32_t>(bytes.size());
}

bool oGetClipboardUtf8(std::string* text) {
  std::string bytes;
  if (!oHost().clipboardGet(mClipboardTypeOf(kTEXT), &bytes)) return false;
  // With an explicit length, an embedded NUL also fails the check.
  if (!g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return false;
  // The caller's string changes only once both checks have passed.
  text->swap(bytes);
  return true;
}

// Bits are only added, so the caller has to initialise the mask.
void oGetClipboardInfo(int32_t* mask) {
  for (const std::string& type : oHost().clipboardTypes()) {
    if (isTextType(type)) *mask |= kFlavourText;
    if (strcasecmp(type.c_str(), "public.rtf") == 0) *mask |= kFlavourRTF;
    // One type can set several bits: "application/postscript" matches both kAICB and kEPSF, giving
    // 4 + 16 = 20.
    for (const Flavour& f : kFlavours)
      if (strcasecmp(type.c_str(), mClipboardTypeOf(f.tested).c_str()) == 0) *mask |= f.code;
  }
}

void oGetClipboardStuff() {}
