// The web-page commands: Notebook > Save as Web Page… and Copy As > Web Page Text.
#pragma once

struct CommandContext;

#include <cstdint>
#include <string>
#include <vector>

#include "formats/web_page.h"

class Notebook;
struct Obj;

inline constexpr int16_t kMsgWebPagePrompt = 606;
inline constexpr int16_t kMsgReplaceWebFiles = 610;  // a format with the files' names
inline constexpr int16_t kSaveAsHTMLDialog = 848;
inline constexpr int16_t kReplaceWebFilesDialog = 846;  // items: 1 Replace, 2 Cancel
inline constexpr int16_t kInfoNotWebNotebook = 13334;
inline constexpr int16_t kErrNoWebName = 13335;
inline constexpr int16_t kInfoWebNameShortened = 13336;  // with the name the files take
inline constexpr int16_t kMsgDownloadNotebook = 638;
inline constexpr int16_t kMsgGraphPicture = 639;  // a graph's text on the page, plotting nothing
inline constexpr int16_t kMsgGraphOf = 645;  // a graph's text on the page: a format with its plots

// One UTF-8 text per statement of the main theory in outline order (cases entered): a comment as
// its plain text through the shipped template file, an assumption, conclusion, definition or
// rule as its typed mathematics on one line. Declarations, graphs, tables and page breaks are
// left out.
std::vector<std::string> NotebookStatementTexts(Obj** mainTheory);
// One statement (statement true) or one part of a statement as a person types it, in UTF-8 on
// one line: a comment as its plain text, any other statement as its expressions.
std::string PlainTextOf(Obj** node, bool statement);
// The page of the notebook for the notebook file fileBase + ".vnp", showing the pictures of its
// rows and its comments as text (without any pictures: its statements' texts). The comments'
// math pictures go into pictureFolder (the page's folder when empty), written only when write.
std::string NotebookWebPage(Notebook* nb, const std::string& title, const std::string& paragraph,
                            const std::string& fileBase, const std::vector<WebPagePicture>& pictures,
                            const std::string& pictureFolder = {}, bool write = false);

// Saves the front notebook as name.vnp beside name.html, a page that shows it (pictures in the
// folder name_files) and embeds it, and the web server's type file "htaccess"; the page and the
// type file with other contents are replaced only after asking.
void DoSaveAsHTML(CommandContext& ctx);
// A statement (statement true) or a part of one as web page markup, UTF-8 on one line: a comment
// as the page shows it (its math as text), any other statement as a paragraph of its expressions
// as a person types them.
std::string WebPageTextOf(Obj** node, bool statement);
// Copy As > Web Page Text: the selection as the page's markup, one statement to a line.
void CopySelAsWebPageText(CommandContext& ctx);
// Puts the embedding tag of the front notebook's file on the clipboard (saying so first when
// the file is not a ".vnp" one).
void DoCopyHTMLEmbedder(CommandContext& ctx);
// Registers the commands and makes comment copies generate their plain text (start-up).
void InstallWebPageCommands();
