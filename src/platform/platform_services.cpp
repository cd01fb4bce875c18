// Small platform services.
#include "platform/platform_services.h"

#include <pwd.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <ctime>

#include "core/charset.h"
#include "core/effects.h"

namespace {
// Empty until oSetColourChooser installs a hook; oColorWheelDialog tests it before calling, since
// calling an empty std::function throws.
oColourChooser chooser;
}

std::string oGetTimeStamp() {
  const time_t t = oEffects().now();
  struct tm local {};
  localtime_r(&t, &local);
  // The user's formats: strftime in the user's locale, then back to the C locale that number
  // formatting relies on.
  const std::string saved = std::setlocale(LC_TIME, nullptr);
  // Only the time category changes, and it changes for the whole process until it is restored
  // below. The old name is held in a std::string because this call may overwrite the storage
  // setlocale returned.
  std::setlocale(LC_TIME, "");
  char date[256], time[256];
  // strftime answers 0 when the text does not fit and leaves the buffer unspecified, so it is
  // emptied.
  if (std::strftime(date, sizeof date, "%x", &local) == 0) date[0] = 0;
  if (std::strftime(time, sizeof time, "%X", &local) == 0) time[0] = 0;
  std::setlocale(LC_TIME, saved.c_str());
  std::string out;
  oUtf8ToMacRoman(std::string(" ") + date + " " + time, out);
  return out;
}

std::string oGetUserName() {
  std::string name;
  if (const struct passwd* pw = getpwuid(getuid())) {
    if (pw->pw_gecos && pw->pw_gecos[0]) {
      name = pw->pw_gecos;
      name = name.substr(0, name.find(','));  // the full name is the first field
    }
    if (name.empty() && pw->pw_name) name = pw->pw_name;
  }
  std::string out;
  oUtf8ToMacRoman(name, out);
  return out;
}

void oSetColourChooser(oColourChooser c) { chooser = std::move(c); }

bool oColorWheelDialog(const char* prompt, oColor* colour) {
  if (!chooser || !colour) return false;
  // The hook edits a copy, so a cancelled dialog leaves the caller's colour as it was.
  oColor chosen = *colour;
  if (!chooser(oMacRomanToUtf8(prompt ? prompt : ""), chosen)) return false;
  chosen.alpha = colour->alpha;
  *colour = chosen;
  return true;
}

bool mStrCmpPstr(const unsigned char* a, const unsigned char* b) {
  // Comparing the length bytes first keeps memcmp inside both strings; two empty strings are
  // equal.
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}
