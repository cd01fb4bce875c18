// What a calculation tells the command that started it besides its value: that the value is a
// numeric estimate whose digits are only partly known (a limit found by extrapolation, an
// integral whose error estimate missed its tolerance), with the message to show and its figures.
// Calculations deep inside others (graphs, tables, replay) leave notes nobody reads; the
// Calculate command clears them before it starts and shows the first one after it ends.
#pragma once

#include <cstdint>
#include <string>

struct oCalcNote {
  int16_t code = 0;   // a message number; 0: no note
  std::string text;   // the figures, shown where the message has "^0"
};

// Keeps the first note since the last ClearCalcNotes.
void NoteCalc(int16_t code, const std::string& text);
void ClearCalcNotes();
// The note kept, and no note afterwards.
oCalcNote TakeCalcNote();
