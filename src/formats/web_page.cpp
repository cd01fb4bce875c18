// The web page that embeds a saved notebook.
#include "formats/web_page.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/charset.h"
#include "core/messages.h"
#include "core/output_streams.h"

namespace {

inline constexpr int16_t kMsgVersion = 630;
inline constexpr int16_t kMsgWebHost = 634;
inline constexpr int16_t kMsgPluginClassId = 635;
inline constexpr int16_t kMsgLanguage = 594;

std::string Message(int16_t n) {
  const char* s = oGetString(n);
  return s ? s : "";
}

// HTML 4 entity names of the upper half of the program's character set with the code point
// each name stands for; a name is used only where it is the byte's own character, so a byte
// whose character HTML does not name (or names differently) gets a numeric reference.
struct Entity {
  const char* name;
  char32_t point;
};
constexpr Entity kEntities[128] = {
    {"Auml", 0xC4},    {"Aring", 0xC5},  {"Ccedil", 0xC7}, {"Eacute", 0xC9}, {"Ntilde", 0xD1},
    {"Ouml", 0xD6},    {"Uuml", 0xDC},   {"aacute", 0xE1}, {"agrave", 0xE0}, {"acirc", 0xE2},
    {"auml", 0xE4},    {"atilde", 0xE3}, {"aring", 0xE5},  {"ccedil", 0xE7}, {"eacute", 0xE9},
    {"egrave", 0xE8},  {"ecirc", 0xEA},  {"euml", 0xEB},   {"iacute", 0xED}, {"igrave", 0xEC},
    {"icirc", 0xEE},   {"iuml", 0xEF},   {"ntilde", 0xF1}, {"oacute", 0xF3}, {"ograve", 0xF2},
    {"ocirc", 0xF4},   {"ouml", 0xF6},   {"otilde", 0xF5}, {"uacute", 0xFA}, {"ugrave", 0xF9},
    {"ucirc", 0xFB},   {"uuml", 0xFC},   {"dagger", 0x2020}, {"deg", 0xB0},  {"cent", 0xA2},
    {"pound", 0xA3},   {"sect", 0xA7},   {"bull", 0x2022}, {"para", 0xB6},   {"szlig", 0xDF},
    {"reg", 0xAE},     {"copy", 0xA9},   {"trade", 0x2122}, {"acute", 0xB4}, {"uml", 0xA8},
    {"ne", 0x2260},    {"AElig", 0xC6},  {"Oslash", 0xD8}, {"infin", 0x221E}, {"plusmn", 0xB1},
    {"le", 0x2264},    {"ge", 0x2265},   {"yen", 0xA5},    {"micro", 0xB5},  {"part", 0x2202},
    {"sum", 0x2211},   {"prod", 0x220F}, {"pi", 0x3C0},    {"int", 0x222B},  {"ordf", 0xAA},
    {"ordm", 0xBA},    {"Omega", 0x3A9}, {"aelig", 0xE6},  {"oslash", 0xF8}, {"iquest", 0xBF},
    {"iexcl", 0xA1},   {"not", 0xAC},    {"radic", 0x221A}, {"fnof", 0x192}, {"asymp", 0x2248},
    {"Delta", 0x394},  {"laquo", 0xAB},  {"raquo", 0xBB},  {"hellip", 0x2026}, {"nbsp", 0xA0},
    {"Agrave", 0xC0},  {"Atilde", 0xC3}, {"Otilde", 0xD5}, {"OElig", 0x152}, {"oelig", 0x153},
    {"ndash", 0x2013}, {"mdash", 0x2014}, {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"lsquo", 0x2018},
    {"rsquo", 0x2019}, {"divide", 0xF7}, {"loz", 0x25CA},  {"yuml", 0xFF},   {"Yuml", 0x178},
    {"frasl", 0x2044}, {"euro", 0x20AC}, {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {nullptr, 0},
    {nullptr, 0},      {"Dagger", 0x2021}, {"middot", 0xB7}, {"sbquo", 0x201A}, {"bdquo", 0x201E},
    {"permil", 0x2030}, {"Acirc", 0xC2}, {"Ecirc", 0xCA},  {"Aacute", 0xC1}, {"Euml", 0xCB},
    {"Egrave", 0xC8},  {"Iacute", 0xCD}, {"Icirc", 0xCE},  {"Iuml", 0xCF},   {"Igrave", 0xCC},
    {"Oacute", 0xD3},  {"Ocirc", 0xD4},  {nullptr, 0},     {"Ograve", 0xD2}, {"Uacute", 0xDA},
    {"Ucirc", 0xDB},   {"Ugrave", 0xD9}, {nullptr, 0},     {"circ", 0x2C6},  {"tilde", 0x2DC},
    {"macr", 0xAF},    {nullptr, 0},     {nullptr, 0},     {nullptr, 0},     {"cedil", 0xB8},
    {nullptr, 0},      {nullptr, 0},     {nullptr, 0}};

// The tag's width and height: the main theory's with room for the plug-in's frame.
int32_t TagWidth(int32_t theoryWidth) { return std::max<int32_t>(430, theoryWidth + 16); }
int32_t TagHeight(int32_t theoryHeight) { return theoryHeight + 27; }

// One character as page text: & < > " as entities, ASCII as itself, any other character as its
// HTML entity name where the table has one, else as a numeric character reference, so the page
// stays ASCII whatever the notebook holds.
void AppendPageChar(std::string& out, char32_t u) {
  switch (u) {
    case '"': out += "&quot;"; return;
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    default: break;
  }
  if (u < 0x80) {
    out += static_cast<char>(u);
    return;
  }
  for (const Entity& e : kEntities)
    if (e.name && e.point == u) {
      out += '&';
      out += e.name;
      out += ';';
      return;
    }
  char buf[16];
  std::snprintf(buf, sizeof buf, "&#%u;", static_cast<unsigned>(u));
  out += buf;
}

// The code point of the UTF-8 sequence at text[i], advancing i past it; a malformed or
// truncated sequence, an overlong form or a surrogate is one U+FFFD for its first byte.
char32_t NextUtf8(const std::string& text, size_t& i) {
  const auto c = static_cast<uint8_t>(text[i]);
  const int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  char32_t u = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  bool ok = len != 0 && i + static_cast<size_t>(len) <= text.size();
  for (int k = 1; ok && k < len; ++k) {
    const auto cc = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
    ok = (cc & 0xC0) == 0x80;
    u = (u << 6) | (cc & 0x3F);
  }
  static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (ok) ok = u >= kLeast[len] && u <= 0x10FFFF && (u < 0xD800 || u > 0xDFFF);
  if (!ok) {
    ++i;
    return 0xFFFD;
  }
  i += static_cast<size_t>(len);
  return u;
}

// A statement's text (UTF-8) as page text: line ends (CR, LF or both) inside it as line breaks.
std::string StatementText(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++i;
      out += "<br>";
      continue;
    }
    AppendPageChar(out, NextUtf8(text, i));
  }
  return out;
}

}  // namespace

bool EndsInVNP(const char* name) {
  const size_t n = std::strlen(name);
  if (n < 4) return false;
  const char* e = name + n - 4;
  return e[0] == '.' && (e[1] | 0x20) == 'v' && (e[2] | 0x20) == 'n' && (e[3] | 0x20) == 'p';
}

std::string WebProposedName(const std::string& name) {
  if (EndsInVNP(name.c_str())) return name;
  std::string r = name;
  if (const size_t dot = r.rfind('.'); dot != std::string::npos) r.erase(dot);
  return r + ".vnp";
}

WebPageNames WebPageNamesFor(const std::string& typed) {
  WebPageNames names;
  names.base = typed;
  const size_t dot = typed.rfind('.');
  if (dot != std::string::npos) {
    std::string ending = typed.substr(dot);
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ending == ".vnp" || ending == ".vnb" || ending == ".ksa" || ending == ".html" || ending == ".htm")
      names.base.erase(dot);
  }
  // The longest name made of the base is the folder's: it must fit a file name's 255 bytes.
  const size_t room = 255 - std::strlen("_files");
  if (names.base.size() > room) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(names.base[cut]) & 0xC0) == 0x80) --cut;
    names.base.resize(cut);
    names.shortened = true;
  }
  return names;
}

std::string WebPictureFolder(const std::string& base) { return base + "_files"; }

oWebPageHooks& WebPageHooks() {
  static oWebPageHooks hooks;
  return hooks;
}

std::string HTMLText(const std::string& text) {
  std::string out;
  for (char ch : text) AppendPageChar(out, oMacRomanToUnicode(static_cast<uint8_t>(ch)));
  return out;
}

std::string EscapeFileName(const std::string& name) {
  // Besides the bytes URLs never hold bare, '%', '#', '?' and '&' are escaped: a name holding
  // them would otherwise read as an escape, a fragment, a query or an entity.
  static const char kUnsafe[] = "\"<>\\^{}[]`|%#?&";
  std::string out;
  char buf[8];
  for (char ch : name) {
    const auto c = static_cast<uint8_t>(ch);
    if (c < 33 || c >= 126 || std::strchr(kUnsafe, ch)) {
      std::snprintf(buf, sizeof buf, "%%%02x", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += ch;
    }
  }
  return out;
}

std::string CreateHTMLEmbedder(const std::string& fileName, int32_t theoryWidth,
                               int32_t theoryHeight) {
  const std::string file = EscapeFileName(fileName);
  const std::string w = std::to_string(TagWidth(theoryWidth));
  const std::string h = std::to_string(TagHeight(theoryHeight));
  const std::string host = "https://" + Message(kMsgWebHost);
  const std::string page =
      host + "/3.0/?type=downplug&amp;lang=" + HTMLText(Message(kMsgLanguage));
  int major = 0, minor = 0, third = 0, update = 0;
  std::sscanf(Message(kMsgVersion).c_str(), "%d.%d.%d [U%d]", &major, &minor, &third, &update);
  std::string t;
  t += " <object id=\"KZPlugin\" name=\"KZPlugin\" classid=\"clsid:" +
       HTMLText(Message(kMsgPluginClassId)) + "\" \n";
  t += "codebase=\"" + host + "/activex/AXKRW.ocx#Version=" + std::to_string(major) + "," +
       std::to_string(minor) + ",0,0\" \n";
  t += "align=\"baseline\" border=\"0\" width=\"" + w + "\" height=\"" + h + "\" >\n";
  t += "<param name=\"type\" value=\"plugin/x-pendrake\"> \n";
  t += "<param name=\"src\" value=\"" + file + "\">\n";
  t += "<embed src=\"" + file + "\" height=\"" + h + "\" width=\"" + w +
       "\" type=\"plugin/x-pendrake\" pluginspage=\"" + page + "\">\n ";
  t += "</embed>\n    No support for KZ Objects \n</object>\n";
  return t;
}

std::string HTMLTextUtf8(const std::string& utf8) { return StatementText(utf8); }

namespace {
// The tag as the page holds it, hidden: what a plug-in or a tool reads (the notebook's file, its
// type and size, the plug-in's page) in the form an HTML5 parser takes without error.
std::string PageEmbedder(const std::string& fileName, int32_t theoryWidth, int32_t theoryHeight) {
  const std::string file = EscapeFileName(fileName);
  const std::string w = std::to_string(TagWidth(theoryWidth));
  const std::string h = std::to_string(TagHeight(theoryHeight));
  const std::string page = "https://" + Message(kMsgWebHost) + "/3.0/?type=downplug&amp;lang=" +
                           HTMLText(Message(kMsgLanguage));
  std::string t;
  t += "<object id=\"KZPlugin\" name=\"KZPlugin\" type=\"plugin/x-pendrake\" data=\"" + file + "\" width=\"" + w +
       "\" height=\"" + h + "\">\n";
  t += "<param name=\"src\" value=\"" + file + "\">\n";
  t += "<embed src=\"" + file + "\" type=\"plugin/x-pendrake\" width=\"" + w + "\" height=\"" + h +
       "\" pluginspage=\"" + page + "\">\n";
  t += "No support for KZ Objects\n</object>";
  return t;
}

std::string PageLanguage() {
  std::string lang = Message(kMsgLanguage).substr(0, 2);
  for (char c : lang)
    if (!std::isalpha(static_cast<unsigned char>(c))) return "en";
  return lang.size() == 2 ? lang : "en";
}
}  // namespace

void WriteHTMLFile(oOStream* out, const std::string& title, const std::string& fileBase,
                   int32_t theoryWidth, int32_t theoryHeight, const std::string& paragraph,
                   const std::vector<WebPageItem>& items, const std::string& download) {
  const std::string t = HTMLText(title);
  const std::string folder = EscapeFileName(WebPictureFolder(fileBase)) + "/";
  out->putLine("<!DOCTYPE html>");
  out->putLine(("<html lang=\"" + PageLanguage() + "\">").c_str());
  out->putLine("<head>");
  out->putLine("<meta charset=\"utf-8\">");
  out->putLine(("<meta name=\"generator\" content=\"" + HTMLText(oNameAndVersion()) + "\">").c_str());
  out->putLine(("<title>" + t + "</title>").c_str());
  // The rows follow one another as in the notebook's window; a comment's math stands on the
  // line's baseline as in the notebook.
  out->putLine("<style>body { background: #FFFFFF; } .notebook p, .notebook .comment { margin: 0 0 4px 0; } "
               ".comment img { vertical-align: baseline; }</style>");
  out->putLine("</head>");
  out->putLine("<body>");
  out->putLine(("<h1>" + t + "</h1>").c_str());
  std::string para;
  for (char c : paragraph) para += c == '\r' ? '\n' : c;
  out->putLine(("<p>" + StatementText(oMacRomanToUtf8(para)) + "</p>").c_str());
  out->putLine("<div class=\"notebook\">");
  for (const WebPageItem& item : items) {
    if (!item.html.empty()) {
      out->putLine(("<div class=\"comment\">" + item.html + "</div>").c_str());
      continue;
    }
    if (item.picture.empty()) {
      out->putLine(("<p>" + StatementText(item.text) + "</p>").c_str());
      continue;
    }
    // A picture's alternative is one line: its line breaks become blanks.
    std::string alt = item.text;
    for (char& c : alt)
      if (c == '\r' || c == '\n') c = ' ';
    out->putLine(("<p><img src=\"" + folder + EscapeFileName(item.picture) + "\" width=\"" +
                  std::to_string(item.width) + "\" height=\"" + std::to_string(item.height) + "\" alt=\"" +
                  StatementText(alt) + "\"></p>")
                     .c_str());
  }
  out->putLine("</div>");
  out->putLine(("<p><a href=\"" + EscapeFileName(fileBase + ".vnp") + "\" download>" + HTMLText(download) +
                "</a></p>")
                   .c_str());
  // The embedding tag stays for the pages and tools that look for it; hidden, it shows no
  // browser's empty place of a plug-in that no current browser runs.
  out->putLine("<div class=\"plugin\" hidden>");
  out->putLine(PageEmbedder(fileBase + ".vnp", theoryWidth, theoryHeight).c_str());
  out->putLine("</div>");
  out->putLine("</body>");
  out->putLine("</html>");
}
