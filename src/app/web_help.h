// Web help: help topics, the program's web pages and local files shown in the user's browser,
// never inside the program, and the interface language's category.
#pragma once

#include <cstdint>
#include <string>

class oFilename;

// The address of a help topic (a plain word such as "faq"): the file URI of index.html in the
// topic's folder of the local help folder when that folder exists (whether or not the page
// does), else the program's web page for the topic, the language and the version.
std::string oHelpTopicURI(const char* topic);
// Shows a help topic in the browser; answers 0.
int32_t oSurfQuantora(const char* topic);
// Opens an https address or a file URI in the browser; when the desktop reports that it could
// not, the web-page error dialog shows the address so the user can open it by hand. Answers 0.
int32_t oWebSurfTo(const std::string& address);
// Opens a local file in the browser (its file URI); answers 0.
int32_t oFileSurfTo(const oFilename& file);
// The category of the interface language (message 594): 'r', 'w', 'j', 'a' or 'x'; computed once.
char oGetLanguageCategory();
// The category of a two-letter language code (tests; oGetLanguageCategory keeps its answer).
char LanguageCategoryOf(const char* code);
// Registers oSurfQuantora (its text argument is the topic) in the command registry and fills
// the theory layer's language-category hook.
void RegisterWebHelpCommands();
