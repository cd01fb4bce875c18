// The event-script runner: whole interactions run headless from a text file, one line each
// ('#' starts a comment):
//   down|up|move|click|right-click X Y [shift] [alt] [ctrl] [super] [in "TITLE"]
//   key NAME [shift] [alt] [ctrl] [super]      (a key name or one character)
//   type "text"  (a key each time the loop finds nothing to do, so the window is drawn between)
//   type-ahead "text"  (every key queued at once, as keys typed faster than the window is drawn)
//   menu M I [in "TITLE"] | popup M I|none | dialog-hit N | dialog-text N "text"
//   dialog-click N [outside] | dialog-row N ROW [double] | dialog-type N "text"
//   dialog-by-user (the next dialog or file chooser is answered at the display, by a person or
//   synthesised input)
//   alert-by-keys (the next alert with only OK is not acknowledged for the script: it waits,
//   and the lines after it run in it as a person's keys and clicks)
//   choose-file PATH [CHOICE=OPTION]...|cancel | choose-colour R G B|cancel
//   (a chooser's choices beside the file take the options named by id; the others stay)
//   clipboard TYPE "text"  (another program's offer; \n and \t in quotes: line feed, tab; \xHH a byte)
//   clipboard-put TYPE FILE (another program's offer of the file's bytes)
//   clipboard-dump TYPE FILE (the clipboard's bytes of the type into the file)
//   edit-opened FILE (the next file handed to the desktop is saved over with FILE's bytes, as
//   the application that opens it saves an edit)
//   wait T (ticks) | suspend | resume | close "TITLE" | resize "TITLE" [W H]
//   wait-file FILE T (until the file exists, written by another program; the line fails
//   after T ticks of real time, also headless)
//   dump "TITLE" FILE.png | signal TERM|HUP|INT|KILL (sent to the program itself)
//   expect-dialog ID | expect-no-dialog | expect-window "TITLE" | expect-beep | expect-log "text"
//   | expect-no-log "text" (no log line so far holds the text)
//   expect-menu M I checked|unchecked|enabled|disabled  (the menus' model; I 0: the whole menu)
//   expect-cursor ID (the cursor shown now) | expect-popup MENU | expect-no-popup (the pop-up
//   menus shown since the last such line: exactly MENU, or none)
//   answer ID|any N|cancel (from now on dialog ID, or any dialog, that asks while no answer
//   is queued hits item N, or its Cancel item: its OK item when it has none)
//   close-all (every document window but the start window is asked to close)
//   note "text" (the text goes into the trace: a long run shows where it was)
//   note-place "TITLE" (where the window's content is on the screen goes into the trace)
//   menu-effect M I (the item is chosen as by a menu line when the menus' model shows it enabled;
//   else the trace says "effect M I: disabled") | effect (the trace says what the last
//   menu-effect's item did: "effect M I: " and the parts of the program that changed since,
//   "window dialog chooser popup clipboard desktop check" and the parts of oScriptStateProbe,
//   or "none")
// Coordinates are in the front window's content unless `in "TITLE"` follows; a menu line chooses
// the item in the front window, or in the window of the title that follows `in`. Every line is
// parsed before anything runs. Events enter the host queue as the toolkit's would, one each
// time the loop finds the queue empty (a menu line as the choice of that item); answers wait
// for the dialog, pop-up menu or chooser that asks. While a modal dialog waits for input, its
// dialog-text answers fill its items and a dialog-hit answer hits an item; without one the
// next lines run, and a dialog still waiting when the script has ended fails the run. The end
// of the script runs oDoQuit(0); once the program quits no further line runs. A --print launch
// prints before any line runs: the answer lines that open the script answer its dialogs.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/host.h"
#include "typeset/color.h"

// Scripted answers, taken by the dialogs and choosers that ask (pop-up menus take theirs from
// oQueuedPopupAnswers).
struct oScriptAnswers {
  std::deque<int16_t> dialogHits;
  std::deque<std::pair<int16_t, std::string>> dialogTexts;  // item, program character set
  // A file chooser's answer: the path (none: cancel) and the options chosen, by choice id.
  struct FileAnswer {
    std::optional<std::string> path;
    std::vector<std::pair<std::string, std::string>> options;
  };
  std::deque<FileAnswer> files;
  std::deque<std::optional<oColor>> colours;
  std::deque<std::string> edits;  // files whose bytes the desktop's application saves
  // Standing answers (answer lines): dialog id (0: any dialog) to the item hit, kStandingCancel
  // for the dialog's Cancel item.
  std::map<int16_t, int16_t> standing;
  static constexpr int16_t kStandingCancel = -1;
  // Dialogs shown: (dialog id, code or 0).
  std::vector<std::pair<int16_t, int16_t>> shown;
  // Presses on a dialog's items, taken before the queued hits: a press on item's centre
  // released there or outside it ('c' / 'o'), a click on a list box's row ('r', twice for
  // 'd'), or a text put into an item followed by a hit of it ('t').
  struct DialogAction {
    char kind;
    int16_t item;
    int32_t row;
    std::string text;
  };
  std::deque<DialogAction> dialogActions;
  // Set while the dialogs' runner shows an alert, so that it is counted once.
  bool inAlert = false;
};
oScriptAnswers& oScriptAnswer();

// What the program shows of its documents beyond windows, dialogs and the clipboard (each
// notebook's text and selection, what animates), as (part, state) pairs; a menu-effect line
// compares them before and after its item runs. Start-up fills it; empty: nothing more.
using oScriptStateParts = std::vector<std::pair<std::string, std::string>>;
std::function<oScriptStateParts()>& oScriptStateProbe();

struct oScriptVerb;

struct oScriptStep {
  int32_t line = 0;
  std::string op;
  const oScriptVerb* verb = nullptr;  // the verb's parser and handler (event_script.cpp)
  std::vector<std::string> words;  // arguments, quotes removed
  oHostEvent event;                // for event lines
  std::string title;               // `in "TITLE"` or the window argument
};

class oEventScript {
 public:
  oEventScript() = default;
  oEventScript(const oEventScript&) = delete;
  oEventScript& operator=(const oEventScript&) = delete;
  ~oEventScript();
  // Reads and parses a script; false with "FILE:LINE: message" in error.
  bool Load(const std::string& path, std::string& error);
  bool Parse(const std::string& text, const std::string& name, std::string& error);
  // From now on the trace also goes into the logs a script can expect lines from.
  static void CaptureTrace();
  // Installs the feeder and the answering hooks (alerts, file and colour choosers, beeps,
  // the trace and URI logs).
  void Install();
  // Runs the answer lines (choose-file, dialog-hit, ...) that open the script, so that what
  // asks before the first event line (a --print launch's print dialog) finds its answers.
  void RunLeadingAnswers();
  // 0 when every expectation held, 1 after a failed one (failure says which line).
  int32_t exitCode() const { return exitCode_; }
  const std::string& failure() const { return failure_; }
  // The feeder: runs lines until one puts an event into the queue, waits, or the script ends.
  // For a modal dialog waiting for input it also stops at an answer for the dialog.
  void Feed(bool forDialog = false);
  // What a modal dialog's loop runs when no event is waiting (see above).
  void FeedDialog();
  // What the host runs while the program waits with nothing queued (tracking the pointer after a
  // press): the next line when it is a mouse line or a wait, so that a press is let go. When
  // the mouse lines end with the button down, it is let go where the last one put the pointer.
  void FeedMouse();
  bool finished() const { return next_ >= steps_.size() && pending_.empty(); }

 private:
  // The verbs' handlers (event_script.cpp) run steps on the runner's state.
  friend struct oScriptVerbs;
  bool parseLine(const std::string& line, int32_t number, std::string& error);
  // Runs one step by its verb's handler; false when the script stops (failed expect).
  bool run(const oScriptStep& s);
  void fail(const oScriptStep& s, const std::string& what);
  // Fills the open dialog's items with the queued texts and queues a hit of the next queued
  // item; true when a hit went into the queue.
  bool answerDialog();
  int32_t windowFor(const oScriptStep& s);
  // Posts the first pending step's event now.
  void postPending();
  // Starts the wait of a wait or wait-file line; true from stillWaiting while it lasts (a
  // wait-file that runs out fails the script).
  void startWaiting(const oScriptStep& s);
  bool stillWaiting();

  std::string name_;
  std::vector<oScriptStep> steps_;
  size_t next_ = 0;
  std::deque<oScriptStep> pending_;  // second halves of clicks
  oHostEvent lastMouse_{};           // the last mouse event posted
  bool mouseSeen_ = false;
  uint32_t waitUntil_ = 0;
  bool waiting_ = false;
  const oScriptStep* waitFile_ = nullptr;  // the wait-file line being waited on
  // When the wait-file line runs out, in real time: the file comes from another program, which
  // runs at the pace of the real clock, not of the loop's (headless, virtual) one.
  std::chrono::steady_clock::time_point fileDeadline_{};
  bool ended_ = false;
  int32_t quitTurns_ = 0;
  int32_t exitCode_ = 0;
  std::string failure_;
  size_t dialogsSeen_ = 0, beepsSeen_ = 0, popupsSeen_ = 0;
  // The item of the last menu-effect line and the program's state before it ran.
  int32_t effectMenu_ = 0, effectItem_ = 0;
  oScriptStateParts effectBefore_;
  bool installed_ = false;
  // dialog-by-user: the next dialog to open (Next) is answered at the display while Open.
  enum class ByUser { No, Next, Open } byUser_ = ByUser::No;
  // alert-by-keys: the next alert the script does not answer waits for the lines after it.
  bool alertByKeys_ = false;
};

// Window lookups of the script runner (window_events.cpp): the front window's host id, the
// host id of the window with a title (UTF-8), 0 for none.
int32_t mFrontHostWindow();
int32_t mHostWindowByTitle(const std::string& title);
// The host ids of the document windows, front to back, without the start window (closing it
// quits).
std::vector<int32_t> mClosableHostWindows();
// The text of every log the script may expect lines from: trace, assertions, URIs, calls and
// the host's own.
std::string oScriptLogs();
