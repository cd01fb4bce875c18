// The web page of a saved notebook: its text escaping (the page is plain ASCII, and no text of
// the notebook can become markup), the embedding tag with its escaped file name, the page itself
// with the notebook's statements as pictures beside it, and the names the page is saved under.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class eExpr;
class oOStream;
struct Obj;

// The one line of the web server's type file ("htaccess") written beside the page.
inline constexpr const char* kWebTypeLine = "AddType plugin/x-pendrake vnp";

// True when name ends in '.' and v, n, p in either case.
bool EndsInVNP(const char* name);
// The name proposed for a notebook's page: the notebook's own name (UTF-8, every character
// kept) with its ending made ".vnp" (the last '.' and what follows, or appended when it has none).
std::string WebProposedName(const std::string& name);

// The names of a page's files, from the name the user typed (UTF-8): the notebook base.vnp, the
// page base.html and the folder of its pictures base_files. The name is kept as typed but for a
// notebook or page ending (.vnp, .vnb, .ksa, .html, .htm in any case); a name too long for the
// files' names is cut (at a character's boundary) and says so. An empty base names nothing.
struct WebPageNames {
  std::string base;
  bool shortened = false;
};
WebPageNames WebPageNamesFor(const std::string& typed);
// The folder of a page's pictures, beside the page.
std::string WebPictureFolder(const std::string& base);

// One shown row of the notebook on its page: its picture in the page's folder (empty: the text
// alone) with its size in points, and its text (UTF-8) for readers that show no pictures; or
// the row as page markup already (html: a comment's text with its styles, its math as pictures).
struct WebPageItem {
  std::string text;
  std::string picture;
  int32_t width = 0, height = 0;
  std::string html;
};

// What the output layer draws for a page (filled at start-up by InstallOutput): each shown row of
// a main theory in page order (a statement with its outline, a comment, a graph, a case, not a
// page break) as when printing, into a PNG file at twice the screen's resolution in folder, which
// is made when missing. A write error is raised. Without write only the files' names and sizes
// are told: nothing is drawn or written.
// A comment's row gets no picture (file empty): the page shows its text.
struct WebPagePicture {
  Obj** row = nullptr;
  std::string file;  // its name inside the folder (UTF-8)
  int32_t width = 0, height = 0;  // points
  int32_t descent = 0;  // points below the baseline (a comment's math)
};
struct oWebPageHooks {
  std::function<std::vector<WebPagePicture>(Obj** mainTheory, const std::string& folder, bool write)> pictures;
  // A piece of a comment's math (an editor tree, left as it is) drawn as a PNG file of the
  // folder at twice the screen's resolution; written only when write, its size told always.
  std::function<WebPagePicture(eExpr* math, const std::string& folder, const std::string& file, bool write)>
      mathPicture;
};
oWebPageHooks& WebPageHooks();

// Text of the program's character set as page text: & < > " as entities, and every byte from
// 0x80 as its HTML entity name where HTML has one for its character, else as a numeric
// character reference.
std::string HTMLText(const std::string& text);
// Text in UTF-8 as page text, the same way; line ends (CR, LF or both) as line breaks, a final
// one dropped.
std::string HTMLTextUtf8(const std::string& utf8);
// A file name (UTF-8) for a URL inside an attribute: unsafe bytes as '%' and two lower-case
// hexadecimal digits.
std::string EscapeFileName(const std::string& name);

// The embedding tag of fileName for a main theory of the given size (device units).
std::string CreateHTMLEmbedder(const std::string& fileName, int32_t theoryWidth,
                               int32_t theoryHeight);

// The page, an HTML5 document: title and paragraph (program character set) escaped, then the
// notebook: each item's markup as a block of its own, else its picture from the folder
// fileBase_files at its size in points with its text as the picture's alternative, or (without
// a picture) its text as a paragraph; then a link that downloads the notebook, named by
// download (program character set), and the embedding tag of fileBase + ".vnp", hidden, in the
// form HTML5 parses (no end tag of the embed element, no presentational attributes).
// Texts are UTF-8 escaped as HTMLText does, characters outside the program's set as character
// references; a paragraph's inner line ends become line breaks (blanks in an alternative), a
// final one is dropped.
void WriteHTMLFile(oOStream* out, const std::string& title, const std::string& fileBase,
                   int32_t theoryWidth, int32_t theoryHeight, const std::string& paragraph,
                   const std::vector<WebPageItem>& items, const std::string& download);
