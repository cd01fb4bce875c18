// The headless notebook test driver: runs a text script against a notebook in a recording
// view and writes text dumps, so that whole interactions are tested as readable text.
//
// One command a line ('#' starts a comment):
//   new                          a notebook in a new view, made active
//   assume <infix>               a new assumption holding the expression (test infix reader)
//   select <path> <where>        toggles a selection entry; path: statement number (from 0)
//                                then child slots, dot-separated ("1.0.2"); where: whole,
//                                parens, before, after, run:S-E, or a number
//   key <program key code>       through the key dispatcher (registered by command dispatch)
//   cmd <command code>           through the command dispatcher (decimal or 0x hex)
//   idle <n>                     n idle turns of the active notebook (background, then blink)
//   answer alert <item>          the next alert answers item
//   answer declare <item> <cls>  the next declare dialog answers (item, class)
//   answer expand <item> [remember]  the next large-expansion dialog (819) answers item,
//                                with its check box ticked when "remember" follows
//   answer taylor <var row> <point row> <order> | cancel
//                                the next Taylor dialog (822): OK with those rows of the
//                                variable list (point row -1: about zero) and order text
//   answer popup <menu> <item>   the next pop-up menu chooses that item (item 0: nothing)
//   click <h> <v> [shift] [alt] [ctrl] [double]
//                                a press and release at a point of the view (the zones dump
//                                gives the statements' zones)
//   drag <h1> <v1> <h2> <v2> [shift] [alt] [ctrl]
//                                a press at the first point dragged to the second and released
//   rclick <h> <v> [double]      a context press; the log shows "popup MENU" for each pop-up
//                                menu shown, else "no popup" (pop-ups need a host backend)
//   cursor <h> <v> [ctrl]        the log shows "cursor SHAPE LEFT TOP RIGHT BOTTOM" (its zone)
// Dumps, each written after a line "== NAME":
//   sel     the entries, "path where"
//   tree    each statement: kind, level, flags (hex), infix
//   zones   each statement's zone
//   hilite  highlight and invert calls since the last dump
//   prefs   the active preferences' main fields
//   undo    the journal: count, direction, whether it is the active notebook's, entries
//   steps   each conclusion: number, error word, flags; per step code, autoSimplify,
//           autoCasing, answers, kind, then its data words
//   etree   the edited comment's tree, a node a line indented by depth: class, code (a
//           template's code, a pseudo-character's letter, else "-"), text in quotes, colour,
//           nudges "x,y" (64ths of an em), zone; nothing when no comment is edited
//   esel    the editor's selection, an entry a line: slots from the comment's root ("root"
//           for the root), the node's class, from-to (and the second range when set)
//   log     errors ("error NNNNN"), beeps, alerts, dialogs 819 ("dialog 819 numeric N"),
//           pop-ups and cursors of the mouse lines, and assertion texts since the last dump
// An error raised by a command is logged and the script goes on; a dialog the script did not
// answer, an unknown command or a missing dispatcher fails the run, naming it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

struct NotebookRecord;

class NotebookDriver {
 public:
  NotebookDriver();
  ~NotebookDriver();
  NotebookDriver(const NotebookDriver&) = delete;
  NotebookDriver& operator=(const NotebookDriver&) = delete;

  // Runs the script; false when the run failed (failure() says where and why). The dumps
  // written so far are in output() either way.
  bool Run(const std::string& script);
  const std::string& output() const { return output_; }
  const std::string& failure() const { return failure_; }

  // Lines that the tests of a higher layer add (the graphs' image, graph and cache): the verb's
  // function takes the rest of the line and returns the text written after "== VERB". It may
  // raise; the error is logged as any command's.
  using Verb = std::function<std::string(const std::string& rest)>;
  static std::map<std::string, Verb>& Verbs();

  // The dispatchers that `key` and `cmd` reach; the command-dispatch layer registers them.
  static std::function<void(int32_t key)>& KeyDispatcher();
  static std::function<void(int32_t command)>& CommandDispatcher();

  // The etree and esel dumps, for tests that edit a comment without a script.
  static std::string EditedTree();
  static std::string EditorSelection();

 private:
  struct State;
  State* state_;
  std::string output_;
  std::string failure_;
};
