// Guided examples: 25 scripts of explanation pages and real work, run by one interpreter in a
// new notebook of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/help_pages.h"

struct oGuidedExample {
  const char* name;  // "A1" ... "G5"
  int16_t menu, item;
  oExampleSettings settings;
  const char* script;
};
const std::vector<oGuidedExample>& GuidedExamples();
const oGuidedExample* GuidedExample(const char* name);

// What a script does to the program; the defaults run the pages, pause, send command codes
// through the notebook's command entry and call registered commands. Tests record instead.
struct oExampleActions {
  std::function<void()> newNotebook;
  std::function<int32_t(int16_t page)> page;
  std::function<void()> pause;
  std::function<void(int32_t code)> command;
  std::function<void(const std::string& name, int32_t a, int32_t b)> call;
};
oExampleActions& ExampleActions();
void ResetExampleActions();

// The pages of an example's script, in order.
std::vector<int16_t> ExamplePages(const oGuidedExample& e);
// What an example needs that the program lacks: commands not registered, graphs of a kind the
// new-graph command does not build. Empty when it can run.
std::vector<std::string> ExampleMissing(const oGuidedExample& e);
// Runs an example: 0 when a page answered stop (or it cannot run: information 13373, no
// notebook made), 1 when it ran to its end.
int32_t RunGuidedExample(const oGuidedExample& e);

// Registers DoExampleA1 ... DoExampleG5.
void RegisterExampleCommands();
