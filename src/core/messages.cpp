// Message strings and the standard alerts.
#include "core/messages.h"

#include <locale.h>
#include <string.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/effects.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "core/resources.h"

int16_t dlgcode = 0;
uint8_t mInhibitDialogRepaint = 0;
std::string oProductVersion;

namespace {
// The name "^0" stands for in the alert being shown (oInfoDialogNaming).
std::string gMessageName;
}  // namespace

namespace {
char tempbuf[256];
char errorbuf[512];

// Formats the code into a catalogue text that should hold exactly one integer conversion.
// Only a single %d (or %i, %ld) is honoured; any other conversion is written as it stands, so a
// faulty text can never read arguments that are not there.
void formatWithCode(const char* format, int16_t code, char* out, size_t size) {
  std::string s;
  bool used = false;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      s += *p;
      continue;
    }
    if (p[1] == '%') {
      s += '%';
      ++p;
      continue;
    }
    const char* q = p + 1;
    if (*q == 'l') ++q;
    if (!used && (*q == 'd' || *q == 'i')) {
      s += std::to_string(code);
      used = true;
      p = q;
      continue;
    }
    s += '%';
  }
  snprintf(out, size, "%s", s.c_str());
}
}  // namespace

const char* GetOneString(int16_t n, int16_t base) {
  int32_t list, item;
  if (n >= 0) {
    list = base + (n >> 5);
    item = n & 31;
  } else {
    list = base - 1 - ((-int32_t{n} - 1) >> 5);
    item = n - 32 * (list - base);
  }
  if (list < INT16_MIN || list > INT16_MAX) return nullptr;
  const std::vector<std::string>* items = oAppResources().StringList(static_cast<int16_t>(list));
  if (!items || static_cast<int32_t>(items->size()) <= item) return nullptr;
  snprintf(tempbuf, sizeof tempbuf, "%s", (*items)[item].c_str());
  return tempbuf;
}

const char* oGetString(int16_t n) { return GetOneString(n, kProgramMessages); }

namespace {
// A message that speaks of a file holds its name as "“%s”": the name of the error's extra
// text goes there, or "the file" without one.
const char* NameTheFile(const std::string& format) {
  static const std::string quoted = "\xD2%s\xD3";  // Mac Roman quotation marks
  const size_t at = format.find(quoted);
  if (at == std::string::npos) return nullptr;
  const char* name = oGetErrorAuxString();
  std::string out = format.substr(0, at);
  if (name && *name)
    out += "\xD2" + std::string(name) + "\xD3";
  else
    out += at == 0 ? "The file" : "the file";
  out += format.substr(at + quoted.size());
  snprintf(errorbuf, sizeof errorbuf, "%s", out.c_str());
  return errorbuf;
}

// A failure of the system (an errno value) without a message of its own: the C library's
// description of the code, in English whatever the user's locale, since it joins an English
// sentence.
std::string SystemErrorFormat(int16_t code) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return std::string("\xD2%s\xD3 could not be used: ") + (c ? strerror_l(code, c) : strerror(code)) + ".";
}
}  // namespace

namespace {
std::pair<int16_t, std::string>& MessageArgument() {
  static std::pair<int16_t, std::string> argument;
  return argument;
}
}  // namespace

void oSetMessageArgument(int16_t code, const std::string& text) { MessageArgument() = {code, text}; }

const char* oErrorString(int16_t code) {
  const char* text = GetOneString(code, kErrorMessages);
  if (text && *text && (code == kErrNotAvailable || !gMessageName.empty())) {
    // "^0" stands for the name of what is not available, or the name the alert was given.
    std::string s = text;
    const std::string& name = code == kErrNotAvailable ? NotAvailableName() : gMessageName;
    if (size_t at = s.find("^0"); at != std::string::npos) s.replace(at, 2, name);
    snprintf(errorbuf, sizeof errorbuf, "%s", s.c_str());
    return errorbuf;
  }
  const bool system = code > 0 && code < kLastSystemError;
  if (system && !(text && *text)) return NameTheFile(SystemErrorFormat(code));
  if (text && *text) {
    if (const char* named = NameTheFile(text)) return named;
    std::string s = text;
    if (size_t at = s.find("^0"); at != std::string::npos && MessageArgument().first == code) {
      s.replace(at, 2, MessageArgument().second);
      snprintf(errorbuf, sizeof errorbuf, "%s", s.c_str());
      return errorbuf;
    }
    return text;
  }
  const char* format = GetOneString(kErrNoTextFormat, kErrorMessages);
  formatWithCode(format && *format ? format : "Error %d", code, errorbuf, sizeof errorbuf);
  return errorbuf;
}

const char* mErrorDialogInit() { return oErrorString(dlgcode); }

void mErrorDialogAuxDraw(oGraphPort* port, oZone* zone) {
  if (oErrorAux) oErrorAux(port, zone);
}

int16_t oErrorDialog(int16_t code) {
  oBeep(10);
  dlgcode = code;
  mInhibitDialogRepaint = 1;
  std::string text = mErrorDialogInit();
  int16_t hit = oEffects().alert ? oEffects().alert(kErrorDialogId, code, text.c_str()) : 1;
  mInhibitDialogRepaint = 0;
  return hit;
}

int16_t oInfoDialogNaming(int16_t code, const std::string& name) {
  struct Named {
    explicit Named(const std::string& n) { gMessageName = n.empty() ? std::string(" ") : n; }
    ~Named() { gMessageName.clear(); }
  } named(name);
  return oInfoDialog(code);
}

int16_t oInfoDialog(int16_t code) {
  dlgcode = code;
  std::string text = mErrorDialogInit();
  return oEffects().alert ? oEffects().alert(kInfoDialogId, code, text.c_str()) : 1;
}

void mInitErrors() {
  auto get = [](int16_t n) {
    const char* s = oGetString(n);
    return std::string(s ? s : "");
  };
  oProductVersion = get(632) + " " + oVersionInWords();
}

std::string oVersionInWords() {
  const char* text = oGetString(630);
  const std::string version = text ? text : "";
  int major = 0, minor = 0, third = 0, update = 0;
  if (std::sscanf(version.c_str(), "%d.%d.%d [U%d]", &major, &minor, &third, &update) < 3) return version;
  std::string words = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(third);
  if (update > 0) words += ", update " + std::to_string(update);
  return words;
}

std::string oNameAndVersion() {
  const char* name = oGetString(632);
  std::string out = name ? name : "Quantora";
  const char* text = oGetString(630);
  int major = 0, minor = 0, third = 0;
  if (text && std::sscanf(text, "%d.%d.%d", &major, &minor, &third) == 3)
    out += " " + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(third);
  return out;
}
