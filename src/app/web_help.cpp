// Web help: the address of a help topic and opening addresses in the browser.
#include "app/web_help.h"

#include <cstring>

#include "app/dialog_runner.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/filename.h"
#include "core/messages.h"
#include "core/program_folders.h"
#include "notebook/command_registry.h"

namespace {

char gLanguageCategory = 0;

// A topic is one of the plain words the menus and pages pass; anything else would reach the
// address unescaped, so it is refused.
bool plainTopic(const char* topic) {
  if (!topic || !*topic || std::strlen(topic) > 40) return false;
  for (const char* p = topic; *p; ++p)
    if (!((*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9'))) return false;
  return true;
}

std::string messageText(int16_t n) {
  const char* s = oGetString(n);
  return s ? s : "";
}

}  // namespace

std::string oHelpTopicURI(const char* topic) {
  if (!plainTopic(topic)) oError(kErrUnimplemented);
  oFilename help;
  oGetHelpDirectory(help);
  if (help.isFolder()) return oFilename(help.fullPath() + "/" + topic, "index.html").getFileURL();
  // The web page: host, the version's first three characters, then the topic, the language
  // and the version with its blanks and brackets made underscores.
  const std::string version = messageText(630);
  std::string ver = version.substr(0, 100);
  for (char& c : ver)
    if (c == ' ' || c == '[' || c == ']') c = '_';
  ver += version.substr(ver.size());
  std::string uri = "https://" + messageText(634) + "/" + version.substr(0, 3) + "/?type=" + topic +
                    "&lang=" + messageText(594).substr(0, 2) + "&ver=" + ver;
  return uri;
}

int32_t oWebSurfTo(const std::string& address) {
  const bool shown = oEffects().openURI && oEffects().openURI(address);
  if (!shown) {
    WebSurfErrorAnswers a{};
    std::strncpy(a.text, address.c_str(), sizeof a.text - 1);
    DoWebSurfErrorDialog(&a);
  }
  return 0;
}

int32_t oFileSurfTo(const oFilename& file) { return oWebSurfTo(file.getFileURL()); }

int32_t oSurfQuantora(const char* topic) { return oWebSurfTo(oHelpTopicURI(topic)); }

char LanguageCategoryOf(const char* code) {
  static const struct {
    char category;
    const char* codes;
  } lists[] = {{'r', "cn en gb id ms"},
               {'w', "pt es fr it de da ga gd no tl bz qb"},
               {'j', "ja"},
               {'a', "ch ko zh th"},
               {'x', "el ru hu sl"}};
  if (!code || std::strlen(code) < 2) return 'w';
  for (const auto& l : lists)
    for (const char* p = l.codes; *p; p += (p[2] ? 3 : 2))
      if (p[0] == code[0] && p[1] == code[1]) return l.category;
  return 'w';
}

char oGetLanguageCategory() {
  if (!gLanguageCategory) gLanguageCategory = LanguageCategoryOf(messageText(594).c_str());
  return gLanguageCategory;
}

void RegisterWebHelpCommands() {
  RegisterCommand("oSurfQuantora",
                  [](CommandContext& ctx) {
    const CommandCall& call = ctx.call; return oSurfQuantora(call.text); });
}
