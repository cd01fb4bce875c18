// The command line and the launch requests.
#include "platform/launch.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>

#include "core/effects.h"
#include "core/errors.h"
#include "core/file_types.h"
#include "core/filename.h"
#include "core/messages.h"
#include "core/program_folders.h"
#include "core/trace_log.h"
#include "platform/app_hooks.h"

// Turns the command line into options, options into queued requests, and requests into calls that
// open, print or quit. mOpenParams only fills a struct; mPostLaunchRequests queues what it asks
// for, and each call of mHandleLaunchRequest takes one request from the front and runs its
// handler. The handlers do their work inside oCatchError and pass a nonzero code to HandleError,
// so a failed request is reported and later ones still get their turn. The queue and the pending
// save answer are shared state, which oResetLaunchRequests puts back to its start.
int16_t mPhoneySaveAnswer = -1;

namespace {
enum class RequestKind { OpenApp, Open, Print, Quit };
struct Request {
  RequestKind kind;
  std::vector<std::string> files;
};
std::deque<Request>& requests() {
  static std::deque<Request> q;
  return q;
}

// The file-type letter of a file; an unreadable or unknown file still gets its open attempt,
// which then reports the real failure.
uint8_t typeOf(const std::string& path) {
  oFilename name;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    char cwd[4096];
    name = oFilename(getcwd(cwd, sizeof cwd) ? cwd : ".", path);
  } else {
    // "/a" splits into "/" and "a"; without the special case the folder would be an empty string.
    // "x/y/a" splits into "x/y" and "a".
    name = oFilename(slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1));
  }
  uint8_t letter = 0;
  // On failure the assignment never happens, so the letter stays 0 and the error is dropped here.
  if (oCatchError([&] { letter = oGetFileType(name); }) != 0) oDropError();
  return letter;
}

int16_t eachFile(const std::vector<std::string>& files, bool print) {
  int16_t result = 0;
  for (const std::string& f : files) {
    // Each file has its own catch, so one failure doesn't stop the rest. The result is overwritten
    // each time: a failure followed by a success returns 0, as does an empty list.
    result = oCatchError([&] {
      const uint8_t type = typeOf(f);
      if (print)
        oPrintFile(f.c_str(), type);
      else
        oOpenFile(f.c_str(), type);
    });
    if (result != 0) HandleError(result);
  }
  return result;
}
}  // namespace

oLaunchOptions mOpenParams(int argc, char** argv) {
  oLaunchOptions o;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!options || a[0] != '-') {
      o.files.emplace_back(a);
    } else if (std::strcmp(a, "--") == 0) {
      // Everything after "--" names a file, so that a notebook whose name starts with a dash
      // can be opened.
      options = false;
    } else if (strcasecmp(a, "--trace") == 0) {
      o.trace = true;
    } else if (std::strcmp(a, "--headless") == 0) {
      o.headless = true;
    } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      o.help = true;
    } else if (std::strcmp(a, "--version") == 0) {
      o.version = true;
    } else if (std::strcmp(a, "--gtk") == 0) {
      o.gtk = true;
    } else if (std::strcmp(a, "--print") == 0) {
      o.print = true;
    } else if (std::strcmp(a, "--script") == 0) {
      if (i + 1 >= argc) {
        o.error = "--script needs a file";
      } else {
        // Takes the next argument whatever it looks like: "--script --gtk" makes "--gtk" the
        // script name and leaves gtk false.
        o.script = argv[++i];
      }
    } else {
      // A lone "-" ends up here too, unless it follows "--".
      o.unknown.emplace_back(a);
    }
  }
  return o;
}

void mPostOpenApp() { requests().push_back({RequestKind::OpenApp, {}}); }
void mPostOpenDocuments(const std::vector<std::string>& files) {
  requests().push_back({RequestKind::Open, files});
}
void mPostPrintDocuments(const std::vector<std::string>& files) {
  requests().push_back({RequestKind::Print, files});
}
void mPostQuit() { requests().push_back({RequestKind::Quit, {}}); }

bool mFilesWaiting() {
  for (const Request& r : requests())
    if (r.kind == RequestKind::Open || r.kind == RequestKind::Print) return true;
  return false;
}
void oResetLaunchRequests() {
  requests().clear();
  mPhoneySaveAnswer = -1;
}

void mPostLaunchRequests(const oLaunchOptions& o) {
  if (o.print) {
    if (!o.files.empty()) mPostPrintDocuments(o.files);
    // Queued behind the print request, so printing is handled first; with no files, only the quit
    // is queued.
    mPostQuit();
  } else if (o.files.empty()) {
    mPostOpenApp();
  } else {
    mPostOpenDocuments(o.files);
  }
}

bool mHandleLaunchRequest() {
  if (requests().empty()) return false;
  // The request leaves the queue before its handler runs, so a handler that posts, clears or
  // handles requests can't disturb it or run it twice.
  Request r = std::move(requests().front());
  requests().pop_front();
  switch (r.kind) {
    case RequestKind::OpenApp: MyOpenApp(); break;
    case RequestKind::Open: MyOpenFile(r.files); break;
    case RequestKind::Print: MyPrintFile(r.files); break;
    case RequestKind::Quit: MyQuit(); break;
  }
  return true;
}

void HandleError(int16_t code) {
  oErrorDialog(code);
  oDropError();
}

int16_t MyOpenApp() {
  const int16_t code = oCatchError([] { oOpenFile(nullptr, 0); });
  if (code != 0) HandleError(code);
  return code;
}

int16_t MyOpenFile(const std::vector<std::string>& files) { return eachFile(files, false); }
int16_t MyPrintFile(const std::vector<std::string>& files) { return eachFile(files, true); }

int16_t MyQuit() {
  const int16_t code = oCatchError([] { oDoQuit(0); });
  if (code != 0) HandleError(code);
  // Reached when oDoQuit returns or fails; clearing the answer keeps it from carrying over to a
  // later quit.
  mPhoneySaveAnswer = -1;
  return code;
}
