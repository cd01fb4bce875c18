// The names a notebook file types without declaring them, declared before its statements are
// read. Typing a name directly before an opening bracket makes a call only when the name is
// declared a function, and a power typed after the call then takes the call; a file that
// declares nothing would otherwise type every name as a plain symbol and have the names
// declared afterwards from the trees, where f(x), a*(b + c) and sin(x)^2 all show a name beside
// a parenthesis. Read from the text first, each name gets the declaration the declare dialog
// proposes for what was typed, and the statements then read as typing them does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class NotebookReader;

class oIStream;

struct FileNameProposal {
  std::string name;  // in the program's character set ('p already made the letter pi)
  int32_t cls;       // the proposed class: 5 typed directly before a bracket, 3 set equal to a
                     // matrix, else 2
};

// Scans the rest of in and puts it back where it was. The names the typed text of the file's
// statements uses, in order of first use, with the class proposed for each; none when the file
// declares any name (a file the program wrote: its names read as they always did) or holds a
// record whose text this scan cannot take apart (a comment, derivation steps).
std::vector<FileNameProposal> ScanFileNames(oIStream* in);

// Declares each name ScanFileNames finds in the rest of the file being read that the active
// notebook does not declare, as the declare dialog's first answer would: bound to its built-in
// meaning when it has one, else with the proposed class. Like typing the file in, this is part of
// reading: nothing is journalled for undo.
void DeclareFileNamesFirst(NotebookReader& in);
