// The notebook side of the application's hooks: what the program does at start and end, for
// each document the launch asks to open or print, and to quit.
#pragma once

#include <cstdint>

class oFilename;

// oStart: the notebook layer's tables and hooks, the manipulation work tables, the random
// seeds and an empty undo journal.
void NotebookStart();
// oEnd: frees the manipulation work tables; notebooks still open are left to process exit.
void NotebookEnd();
// oOpenFile: name null shows the Open dialog; otherwise the file opens (stationery, type 'N',
// as an untitled copy).
void NotebookOpenFile(const char* name, uint8_t type);
// oPrintFile: opens the file as oOpenFile does, prints its notebook and closes the window
// again, unless the window was open already.
void NotebookPrintFile(const char* name, uint8_t type);
// oDoQuit: every document window is asked to close (an emergency quit asks nothing and leaves
// recovery copies), then every other window; a refusal ends the quit, otherwise the loop ends.
void NotebookDoQuit(int16_t emergency);
// A path from the command line (relative to the current folder) as a file name.
oFilename FilenameFromPath(const char* path);

// Makes the event loop's hooks call the functions above.
void InstallDocumentHooks();
