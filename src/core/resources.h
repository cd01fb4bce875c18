// The application resource file: menus, dialog layouts, string lists and other resources, read at
// start-up from a UTF-8 text file.
//
// File format, one line at a time:
//   # ...                   a comment (only at the start of a line); blank lines are skipped
//   == TYPE ID [note]       starts resource (TYPE, ID); TYPE is up to four characters, ID a 16-bit
//                           number, the rest of the line is a note for readers
//   == messages BASE        starts numbered messages: each line "N<TAB>text" is message N of
//                           that base, i.e. item N mod 32 of string list BASE + N div 32
// Inside a 'STR#' resource each line is "ITEM<TAB>text", items ascending; skipped items are
// empty. Texts take the escapes \n \t \\ and are converted to the program's character set.
// Any other resource keeps its lines as they stand, for the code that reads it.
//
// The application's resources may be split over several files (one per subsystem); a string
// list may be filled from several files as long as no item is given twice.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct oResource {
  std::string type;
  int16_t id = 0;
  std::vector<std::string> lines;  // body lines of non-string resources, UTF-8
  std::vector<std::string> items;  // string-list items, in the program's character set
  std::vector<bool> given;         // which items a file gave (the others are gap fillers)
};

class oResourceFile {
 public:
  // Reads a resource file. A missing file raises -43 and a malformed line 13136, each with the
  // file name (and line number) attached to the error.
  void Load(const std::string& path);
  // Reads resources from text; name is used in error texts.
  void LoadText(const std::string& text, const std::string& name);

  const oResource* Find(const std::string& type, int16_t id) const;
  // Every resource of a type, by ascending id.
  std::vector<const oResource*> OfType(const std::string& type) const;
  const std::vector<std::string>* StringList(int16_t id) const;
  void Clear() { resources_.clear(); }
  size_t Count() const { return resources_.size(); }

 private:
  std::map<std::pair<std::string, int16_t>, oResource> resources_;
};

// The application's resource file, made current at start-up.
oResourceFile& oAppResources();
// share/quantora beside the executable's prefix.
std::string oDefaultResourceFolder();
// Loads every *.rsrc file of oDefaultResourceFolder(), in name order.
void mInitResources();
