// The expression macro list and its list box.
#include "editor/emacros.h"

#include "editor/editing.h"
#include "editor/enode.h"
#include "editor/esize.h"
#include "platform/list_box.h"
#include "platform/pixmap.h"
#include "typeset/display_metrics.h"

namespace {

constexpr int32_t kIconSize = 44, kOldIconSize = 16, kRowIcon = 20, kRowHeight = 22;

eMacro* makeMacro(const DisplayStyle& style, int32_t command, eExpr* expression, uint8_t flag, int32_t iconSize) {
  auto* m = new eMacro;
  m->command = command;
  m->expression = expression;
  if (expression) InvalUnder(expression);
  oZone z{0, 0, iconSize, iconSize, 0, 0};
  m->icon = oNewPixMap(&z, style.oScreenSixteenPoints, kConfScreen);
  m->flag = flag;
  return m;
}

// Not owned here. SetMacroList only compares this pointer with the live boxes and works through
// the matching one.
oListBox* macroBox = nullptr;  // the list box InitMacroList made last

int32_t macroCount() {
  int32_t n = 0;
  for (eMacro* m = Macros().TheMacros; m; m = m->next) ++n;
  return n;
}

}  // namespace

eMacroList& Macros() {
  static eMacroList list;
  return list;
}

eMacro* NewMacro(int32_t command, eExpr* expression, uint8_t flag) {
  return makeMacro(TheDisplayStyle, command, expression, flag, kIconSize);
}

eMacro* OLDNewMacro(int32_t command, eExpr* expression) {
  return makeMacro(TheDisplayStyle, command, expression, 1, kOldIconSize);
}

void DisposeMacro(eMacro* m) {
  if (!m) return;
  delete m->expression;
  delete m->icon;
  delete m;
}

void AddMacro(eMacro* m) {
  // Walks the links rather than the records, so an empty list and the end of a longer one are
  // handled alike.
  eMacro** at = &Macros().TheMacros;
  while (*at) at = &(*at)->next;
  // Cleared so that a record once linked elsewhere does not bring its old followers along.
  m->next = nullptr;
  *at = m;
}

void DisposeMacros() {
  eMacroList& list = Macros();
  while (eMacro* m = list.TheMacros) {
    // The head moves on before the record is freed, since its next link goes with it.
    list.TheMacros = m->next;
    DisposeMacro(m);
  }
  // The chosen record was one of those just freed.
  list.TheMacro = nullptr;
}

eMacro* FindMacro(int32_t command) {
  // Records are appended, so of several bound to one command the earliest added wins.
  for (eMacro* m = Macros().TheMacros; m; m = m->next)
    if (m->command == command) return m;
  return nullptr;
}

eExpr* FindMacroExpression(int32_t command) {
  eMacro* m = FindMacro(command);
  // The caller owns the copy; the record keeps its own expression for later lookups.
  return m && m->expression ? eDuplicate(m->expression) : nullptr;
}

eMacro* IndexMacro(int32_t n) {
  // Without this a negative n would stop the walk at once and answer the first record.
  // SetMacroList(-1) relies on it to clear the choice.
  if (n < 0) return nullptr;
  eMacro* m = Macros().TheMacros;
  while (m && n-- > 0) m = m->next;
  return m;
}

int32_t GetMacroCmd(int32_t n) {
  eMacro* m = IndexMacro(n);
  // A 0 can also come from a record whose command is 0, so it does not prove that n is past the
  // end.
  return m ? m->command : 0;
}

oPixMap* FindMacroPixMap(int32_t command) {
  eMacro* m = FindMacro(command);
  // The icon still belongs to the record, so the caller must not delete it.
  return m ? m->icon : nullptr;
}

oListBox* InitMacroList(int32_t where, uint8_t keepChoice) {
  eMacroList& list = Macros();
  int32_t chosen = 0;
  if (keepChoice) {
    // Stays -1 when nothing was chosen, and IndexMacro then answers null. With the second of three
    // records chosen, the loop leaves 1.
    chosen = -1;
    int32_t i = 0;
    for (eMacro* m = list.TheMacros; m; m = m->next, ++i)
      if (m == list.TheMacro) chosen = i;
  }
  // In an empty list position 0 gives null too, so the box is made with -1, no row selected.
  list.TheMacro = IndexMacro(chosen);
  macroBox = oNewListBox(where, macroCount(), list.TheMacro ? chosen : -1, kRowHeight, drawmacroitem);
  return macroBox;
}

void SetMacroList(int32_t n) {
  Macros().TheMacro = IndexMacro(n);
  // The box may have gone with its dialog.
  for (oListBox* b : oLiveListBoxes())
    if (b == macroBox) b->setValue(Macros().TheMacro ? n : -1);
}

void drawmacroitem(oListBox* box, int32_t n) {
  eMacro* m = IndexMacro(n);
  if (!box || !m) return;
  const oZone& row = box->portZone;
  // Centres the icon: a row from 100 to 122 puts it at 100 + (22 - 20) / 2 = 101.
  const int32_t top = row.top + (row.bottom - row.top - kRowIcon) / 2;
  if (m->icon) {
    const oZone icon{row.left + 1, top, row.left + 1 + kRowIcon, top + kRowIcon, 0, 0};
    box->restoreStretch(&icon, m->icon, oStretchMode{});
  }
  if (m->expression) {
    // The row is measured and drawn on the list box through a context of its own: the windows'
    // contexts keep their ports.
    DrawContext rowContext(TheDisplayStyle);
    // Must run before the next line, which reads the zone this measuring sets.
    SizeExpr(rowContext, m->expression, box, 0, 0, 0, 0);
    // Puts the middle of the expression on the middle of the row. For a row from 100 to 122 and a
    // zone from -12 to 4, the base is 111 + 4 = 115, so the expression spans 103 to 119.
    const int32_t base = (row.top + row.bottom) / 2 - (m->expression->zone.bottom + m->expression->zone.top) / 2;
    DrawExpr(rowContext, m->expression, box, 0, 0, 0, 0, row.left + kRowIcon + 6, base);
  }
  m->drawn = 1;
}
