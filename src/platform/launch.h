// Launching the Linux way: the command line and the running instance's open requests take the
// place of the open-application, open-documents, print-documents and quit requests of a
// desktop launcher. Requests queue here and the loop handles one per turn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct oLaunchOptions {
  bool headless = false;
  std::string script;  // --script FILE
  bool gtk = false;    // --gtk: a script drives the GTK host on the display (else headless)
  bool print = false;  // --print: the files are printed, then the program quits
  bool trace = false;  // --trace (any case): the trace goes to the terminal, not to the trace log
  std::vector<std::string> files;
  std::string error;   // a bad command line (an option missing its argument)
  bool help = false;     // --help: the usage is printed, and the program ends
  bool version = false;  // --version: the version is printed, and the program ends
  std::vector<std::string> unknown;  // other options, traced once the trace has its destination
};

// Reads the command line. Every argument after "--" is a file, even one that starts with a dash.
oLaunchOptions mOpenParams(int argc, char** argv);

// The answer a quit request carries to the save question: -1 none. Nothing sets it here.
extern int16_t mPhoneySaveAnswer;

// Queue requests: the open dialog ('oapp'), documents to open or print, a quit.
void mPostOpenApp();
void mPostOpenDocuments(const std::vector<std::string>& files);
void mPostPrintDocuments(const std::vector<std::string>& files);
void mPostQuit();
// The requests of a launch: files open in order, none shows the Open dialog once, --print
// prints and quits.
void mPostLaunchRequests(const oLaunchOptions& options);
// Whether files to open or print wait among the requests (a second launch handed them over).
bool mFilesWaiting();
// Handles the oldest waiting request; false when none waits.
bool mHandleLaunchRequest();
void oResetLaunchRequests();

// The handlers; each reports a failure with HandleError and answers its code (0: success; for
// several files, the last file's result).
int16_t MyOpenApp();
int16_t MyOpenFile(const std::vector<std::string>& files);
int16_t MyPrintFile(const std::vector<std::string>& files);
int16_t MyQuit();
// Shows the error dialog for a failed request.
void HandleError(int16_t code);
