// Test set-up for notebook text: a notebook with the keystroke road, the text writers and the
// record readers installed; reading text into it and writing it back as text.
#pragma once

#include <string>
#include <vector>

#include "notebook_fixture.h"

class oScrollPane;

// Loads the program's resource files (messages, menus, predefined names) once per process.
void LoadProgramResources();

// The text of a step list as the derivation writer puts it: one step, then the end.
std::string StepsText();

class FileTest : public NotebookTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Reads text into the active notebook at its current selection (the whole main theory when
  // select is true); returns the error raised, 0 when none.
  int16_t Read(const std::string& text, bool selectMain = true);
  // The main theory's statements as record text (plot caches with them when
  // savingGraphCaches is set), and the whole notebook as a file.
  std::string WriteTheory();
  std::string WriteFile(oScrollPane* view = nullptr);
  // Statements of theory (the main one when null): "kind level flags infix", nested theories
  // in braces.
  std::string Tree(Obj** theory = nullptr);
  // Read, write again: the text must come back unchanged.
  void ExpectRoundTrip(const std::string& text);

  Notebook* nb = nullptr;
  uint8_t savingGraphCaches = 0;
  std::vector<int16_t> alerts;  // codes of the error and information alerts shown
};
