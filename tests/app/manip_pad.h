// A notebook on the program's own start-up for property tests of the menu manipulations: each
// case is a statement typed in as text, its parts selected, and a command run by name through
// the command registry, exactly as a menu choice runs it (the manipulation driver makes the
// conclusion). What the command made is read back from the notebook.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "expr/obj.h"
#include "expr_property.h"

class Notebook;
class oPane;

namespace property {

// What a command left.
struct PadRun {
  int16_t error = 0;            // raised out of the command
  std::vector<int16_t> alerts;  // shown while it ran (error and information alerts)
  // The statements after the source, in order, case theories opened (their statements
  // included, the case theory itself left out); each holds its expression at slot 0.
  std::vector<Obj**> made;
  // "kind infix" of each made statement, "; " between, case theories in brackets.
  std::string outline;
  // The first conclusion made, or null.
  Obj** Conclusion() const;
};

class Pad {
 public:
  Pad(Notebook* nb, oPane* view);
  Obj** Theory() const;
  Notebook* notebook() const { return nb_; }
  oPane* view() const { return view_; }
  // An expression read in the notebook's theory (owned by the caller).
  Obj** Read(const std::string& text) const;
  // A new assumption at the end of the notebook holding text, compiled.
  Obj** Assume(const std::string& text);
  // The node at the slots of path below a statement's expression.
  static Obj** PartAt(Obj** statement, const std::vector<int32_t>& path);
  // Selects exactly the parts (each whole) and runs the registered command `name`.
  PadRun Run(const char* name, const std::vector<Obj**>& parts);
  // Assumes text and runs name on its whole expression.
  PadRun RunOn(const char* name, const std::string& text);
  // Removes every statement (the undo journal forgotten first); declarations stay.
  void Clear();

 private:
  Notebook* nb_;
  oPane* view_;
};

// Runs body on a new notebook of the program (its own start-up, headless), with b declared
// beside the new notebook's x y z a, every built-in function with a short name declared, and
// the alerts answered with their first item and recorded in each run. Returns the program's
// exit code.
int32_t RunOnPad(const std::function<void(Pad& pad)>& body);

// Where a and b (at the same point) differ beyond the relative tolerance, or "" when they
// agree; "no value" when either side has none.
std::string Differ(const Value& a, const Value& b, long double tolerance);

}  // namespace property
