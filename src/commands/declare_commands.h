// The commands that declare and name variables on the active notebook's selection: New
// Variable Definition, New Independent Declaration, accent marks, and the question asked when a
// name nobody declared is compiled. What a declaration is and does lives in src/expr
// (variables, theories).
#pragma once

#include <cstdint>
#include <vector>

struct Obj;
struct CommandContext;
class Notebook;

// Gives the variable referred to by the first selected entry the accent mark 0..11 (the call's
// code, from a key of the 0x41xx family), and re-sizes the notebook.
void ConverVarRefWithMark(CommandContext& ctx);
// New Variable Definition: a declaration of class 2 with an empty name, put where new
// statements go, journalled for undo, its name selected and shown.
void DoNewVarDef(CommandContext& ctx);
// New Independent Declaration: the same with an independent-variable statement.
void DoNewIndepDecl(CommandContext& ctx);
// The asking half of binding a name (TheoryHooks().AskWhatNameIs): the declare dialog about
// sym, or, while a notebook just read compiles, what that dialog proposes without asking.
// Cancel (item 3) stops the asking for new names. Otherwise the declaration is made as
// answered, journalled for undo (not while reading), shown when resize, and the knowledge is
// due to compile again. Answers sym's kind after.
uint8_t AskWhatNameIs(Obj** sym, bool resize);

// For the length of a command that acts on some statements (New Table, Taylor, Solve Differential
// Equation): the questions about new names are asked only about names in those statements (or in
// no statement at all, as the command's own expressions); a name that only other statements use
// stays undeclared, as after a Cancel, until a command acts on its statement. A Cancel ends the
// questions for the rest of the command, however often it compiles, and cancelled() then tells
// the command to stop with the notebook as it was.
class NameQuestionsFor {
 public:
  explicit NameQuestionsFor(std::vector<Obj**> statements);
  // The statements of the notebook's selected entries, each once.
  explicit NameQuestionsFor(const Notebook& nb);
  ~NameQuestionsFor();
  NameQuestionsFor(const NameQuestionsFor&) = delete;
  NameQuestionsFor& operator=(const NameQuestionsFor&) = delete;
  bool cancelled() const;

 private:
  std::vector<Obj**> savedStatements_;
  uint8_t savedLimited_, savedCancelled_;
};
