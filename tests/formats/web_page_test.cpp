// The web page: text and file-name escaping, the names the page is saved under (as typed), the
// embedding tag's size and the page's layout with its pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/charset.h"
#include "encoding_test_support.h"
#include "formats/web_page.h"

namespace {

TEST(WebPage, TextEscaping) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"A&B <x>", "A&amp;B &lt;x&gt;"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"caf\x8E", "caf&eacute;"},
      {"\xDC\xDD", "&lsaquo;&rsaquo;"},         // single guillemets, not the double ones
      {"\xDE\xF5", "&#64257;&#305;"},           // fi ligature and dotless i: HTML names neither
      {"\xC6", "&#8710;"},                      // increment, not the Greek capital delta
      {"\xE1", "&middot;"},
  };
  for (const Case& c : cases) EXPECT_EQ(HTMLText(c.in), c.out) << c.in;
  // Every byte comes out as ASCII, and an upper-half byte as a reference to its own character.
  for (int32_t b = 0x80; b < 0x100; ++b) {
    const std::string out = HTMLText(std::string(1, static_cast<char>(b)));
    for (char c : out) ASSERT_LT(static_cast<uint8_t>(c), 0x80) << b;
    if (out[1] == '#') {
      EXPECT_EQ(out, "&#" + std::to_string(oMacRomanToUnicode(static_cast<uint8_t>(b))) + ";");
    }
  }
}

TEST(WebPage, FileNamesInTheTag) {
  EXPECT_EQ(EscapeFileName("my notes.vnp"), "my%20notes.vnp");
  EXPECT_EQ(EscapeFileName("caf\xC3\xA9.vnp"), "caf%c3%a9.vnp");
  EXPECT_EQ(EscapeFileName("a\"b<c>d"), "a%22b%3cc%3ed");
  // A name holding what URLs and entities read specially keeps its own meaning.
  EXPECT_EQ(EscapeFileName("50%#1?&.vnp"), "50%25%231%3f%26.vnp");
  EXPECT_EQ(EscapeFileName("x~y"), "x%7ey");
}

TEST(WebPage, Names) {
  struct Case {
    const char* name;
    bool vnp;
  } ends[] = {{"a.VNP", true}, {"a.vnp", true}, {".vnp", true}, {"a.vnb", false}, {"vnp", false}, {"", false}};
  for (const Case& c : ends) EXPECT_EQ(EndsInVNP(c.name), c.vnp) << c.name;
  // The proposal keeps the notebook's name, its ending made the web notebook's.
  EXPECT_EQ(WebProposedName("My Notes!.vnb"), "My Notes!.vnp");
  EXPECT_EQ(WebProposedName("Ready.VNP"), "Ready.VNP");
  EXPECT_EQ(WebProposedName("plain"), "plain.vnp");
  // A typed name is kept as typed, hyphens and all, but for a notebook's or a page's ending.
  const struct {
    const char* typed;
    const char* base;
  } typed[] = {{"my-notes.vnp", "my-notes"}, {"my-notes", "my-notes"}, {"caf\xC3\xA9 2.VNB", "caf\xC3\xA9 2"},
               {"page.HTML", "page"}, {"v1.2", "v1.2"}, {"a.b.htm", "a.b"}, {".vnp", ""}};
  for (const auto& c : typed) {
    const WebPageNames names = WebPageNamesFor(c.typed);
    EXPECT_EQ(names.base, c.base) << c.typed;
    EXPECT_FALSE(names.shortened) << c.typed;
  }
  // A name too long for the folder's name (base + "_files" within 255 bytes) is cut, never
  // inside a character, and says so.
  std::string twoByte = "x";
  for (int i = 0; i < 130; ++i) twoByte += "\xC3\xA9";
  const WebPageNames cut = WebPageNamesFor(twoByte + ".vnp");
  EXPECT_TRUE(cut.shortened);
  EXPECT_LE(cut.base.size() + 6, 255u);
  EXPECT_EQ(cut.base, twoByte.substr(0, 249));
  EXPECT_EQ(WebPageNamesFor(std::string(249, 'a') + ".vnp").shortened, false);
  EXPECT_EQ(WebPictureFolder("my-notes"), "my-notes_files");
}

TEST(WebPage, TagSizeAndName) {
  struct Case {
    int32_t width, height;
    const char* w;
    const char* h;
  } cases[] = {{0, 0, "430", "27"}, {413, 100, "430", "127"}, {414, 100, "430", "127"}, {500, 300, "516", "327"}};
  for (const Case& c : cases) {
    const std::string tag = CreateHTMLEmbedder("n.vnp", c.width, c.height);
    EXPECT_NE(tag.find("width=\"" + std::string(c.w) + "\" height=\"" + c.h + "\""), std::string::npos) << tag;
    EXPECT_NE(tag.find("height=\"" + std::string(c.h) + "\" width=\"" + c.w + "\""), std::string::npos) << tag;
  }
  // The longest name a file can have: the whole tag, the escaped name in both places.
  const std::string name = std::string(251, ' ') + ".vnp";
  std::string escaped;
  for (int i = 0; i < 251; ++i) escaped += "%20";
  const std::string tag = CreateHTMLEmbedder(name, 10, 10);
  EXPECT_NE(tag.find("value=\"" + escaped + ".vnp\">"), std::string::npos);
  EXPECT_NE(tag.find("<embed src=\"" + escaped + ".vnp\""), std::string::npos);
  EXPECT_EQ(tag.substr(tag.size() - 10), "</object>\n");
}

TEST(WebPage, PageLayout) {
  StringStream page;
  // Texts are UTF-8: characters outside the program's set (a comment's two-byte words) are
  // character references, a malformed byte one replacement character; the page stays ASCII. A
  // row given as markup (a comment) stands as it is in a block of its own.
  WriteHTMLFile(&page, "A&B <x>", "my notes", 100, 50, "Some text\rmore",
                {{"Declarations", "statement-001.png", 120, 20, {}},
                 {"a<b \"c\"\rnext", "statement-002.png", 80, 40, {}},
                 {"", "", 0, 0, "<span style=\"color: #FF0000\">red</span> words"},
                 {"two\rlines\r", "", 0, 0, {}},
                 {"ab\xE4\xB8\xAD\xE4\xB8\x80\xE6\x96\x87 caf\xC3\xA9", "", 0, 0, {}},
                 {"\xF0\x9F\x98\x80|\xE4\xB8|\xC0\xAF", "", 0, 0, {}}},
                "Download the notebook");
  const std::string& t = page.text;
  const char* order[] = {
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<meta name=\"generator\" content=\"",
      "\">\n<title>A&amp;B &lt;x&gt;</title>\n<style>", "</style>\n</head>\n<body>\n",
      "<h1>A&amp;B &lt;x&gt;</h1>\n<p>Some text<br>more</p>\n<div class=\"notebook\">\n",
      "<p><img src=\"my%20notes_files/statement-001.png\" width=\"120\" height=\"20\" alt=\"Declarations\"></p>\n",
      "<p><img src=\"my%20notes_files/statement-002.png\" width=\"80\" height=\"40\" "
      "alt=\"a&lt;b &quot;c&quot; next\"></p>\n",
      "<div class=\"comment\"><span style=\"color: #FF0000\">red</span> words</div>\n",
      "<p>two<br>lines</p>\n<p>ab&#20013;&#19968;&#25991; caf&eacute;</p>\n",
      "<p>&#128512;|&#65533;&#65533;|&#65533;&#65533;</p>\n</div>\n",
      "<p><a href=\"my%20notes.vnp\" download>Download the notebook</a></p>\n",
      "<div class=\"plugin\" hidden>\n<object id=\"KZPlugin\" name=\"KZPlugin\" type=\"plugin/x-pendrake\" "
      "data=\"my%20notes.vnp\" width=\"430\" height=\"77\">\n<param name=\"src\" value=\"my%20notes.vnp\">\n"
      "<embed src=\"my%20notes.vnp\" type=\"plugin/x-pendrake\" width=\"430\" height=\"77\" pluginspage=\"",
      "\">\nNo support for KZ Objects\n</object>\n</div>\n</body>\n</html>\n"};
  size_t at = 0;
  for (const char* part : order) {
    const size_t found = t.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << "\n" << t;
    at = found + std::strlen(part);
  }
  EXPECT_EQ(at, t.size());
  // HTML5 has no end tag for embed: the page's copy of the tag closes none.
  EXPECT_EQ(t.find("</embed>"), std::string::npos);
  for (char c : t) ASSERT_LT(static_cast<uint8_t>(c), 0x80) << t;
}

}  // namespace
