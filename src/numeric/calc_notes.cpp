// Notes of a calculation for the command that started it.
#include "numeric/calc_notes.h"

namespace {
oCalcNote gNote;
}  // namespace

void NoteCalc(int16_t code, const std::string& text) {
  if (gNote.code != 0) return;
  gNote.code = code;
  gNote.text = text;
}

void ClearCalcNotes() { gNote = oCalcNote{}; }

oCalcNote TakeCalcNote() {
  oCalcNote note = gNote;
  gNote = oCalcNote{};
  return note;
}
