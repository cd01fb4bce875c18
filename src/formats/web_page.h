// The web page that embeds a saved notebook: its text escaping (the page is plain ASCII, and no
// text of the notebook can become markup), the embedding tag with its escaped file name, the
// page itself with the notebook's statements as paragraphs, and the names the page is saved
// under.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class oOStream;

// The one line of the web server's type file ("htaccess") written beside the page.
inline constexpr const char* kWebTypeLine = "AddType plugin/x-pendrake vnp";

// True when name ends in '.' and v, n, p in either case.
bool EndsInVNP(const char* name);
// The name kept to lower-case letters, digits, '_' and '.' (capitals lowered, anything else
// dropped); with proposal set its ending is made ".vnp" (the last '.' and what follows, or
// appended when it has none).
std::string WebFileName(const std::string& name, bool proposal);

// Text of the program's character set as page text: & < > " as entities, and every byte from
// 0x80 as its HTML entity name where HTML has one for its character, else as a numeric
// character reference.
std::string HTMLText(const std::string& text);
// A file name (UTF-8) for a URL inside an attribute: unsafe bytes as '%' and two lower-case
// hexadecimal digits.
std::string EscapeFileName(const std::string& name);

// The embedding tag of fileName for a main theory of the given size (device units).
std::string CreateHTMLEmbedder(const std::string& fileName, int32_t theoryWidth,
                               int32_t theoryHeight);

// The page: title and paragraph (program character set) escaped, the tag for fileBase + ".vnp",
// and between them one paragraph per entry of statements (each the UTF-8 text of one statement,
// escaped as HTMLText does, characters outside the program's set as character references; its
// inner line ends become line breaks, a final one is dropped).
void WriteHTMLFile(oOStream* out, const std::string& title, const std::string& fileBase,
                   int32_t theoryWidth, int32_t theoryHeight, const std::string& paragraph,
                   const std::vector<std::string>& statements);
