// List boxes: a one-column scrolling list on a user item of the open dialog. The list keeps no
// cell contents: the owner's callback draws each row on demand, on the list box itself with
// its origin moved to the row. Rows are cellHeight high; the item shows as many whole rows as
// fit, with a vertical scroll bar on its right edge.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/host.h"
#include "platform/widget.h"

class oListBox;
using oListDrawProc = void (*)(oListBox* box, int32_t row);

class oListBox : public oWidget {
 public:
  oListBox(int32_t item, const oZone& itemZone, int32_t n, int32_t cellHeight, oListDrawProc draw);
  ~oListBox() override;

  // Draws the frame, the visible rows and the scroll bar again.
  void repaint();
  // Handles the mouse-down the dialog last saw (at `where`, window coordinates, at time when):
  // true when the selection changed or the click was a double click.
  bool click();
  bool click(oPoint where, uint32_t when);
  // A key on the list box while it holds the focus: the arrows move the selection one row, the
  // page keys a screenful, Home and End to the first and last row; true when the selection
  // changed. The last event being a key, click() answers it this way.
  bool key(const oHostEvent& e);
  int32_t getValue() const { return selected; }
  // Selects row (none for a negative row) and scrolls it into view.
  void setValue(int32_t row);
  void setNCells(int32_t n);

  int32_t item;
  int32_t cellCount;
  oListDrawProc draw;
  int32_t selected = -1;
  int32_t cellHeight;
  int32_t top = 0;           // the first visible row
  int32_t visibleRows = 0;   // whole rows that fit
  oZone itemZone;            // window coordinates
  bool hasBar = false;       // more rows than fit
  uint32_t lastClickTime = 0;
  int32_t lastClickRow = -2;

  // Scrolls so that row is visible (nothing drawn).
  void scrollTo(int32_t row);
  // The window point at the middle of a visible row.
  oPoint rowCentre(int32_t row) const;

 private:
  void drawRow(int32_t row);
  void drawBar();
};

// The list box being drawn or handled.
extern oListBox* TheListBox;
// The host's highlight colour that selected rows are filled with, refreshed by oNewListBox.
extern oColor hicolor;

oListBox* oNewListBox(int32_t item, int32_t n, int32_t selected, int32_t cellHeight,
                      oListDrawProc draw);
// Every list box alive, oldest first (a dialog's error path and tests check none is left).
const std::vector<oListBox*>& oLiveListBoxes();
// The list box on item of the open dialog, or null.
oListBox* oListBoxOnItem(int32_t item);

// The font families the desktop offers, sorted by name (program's character set).
const std::vector<std::string>& oFontFamilies();
// A list box of every font family with the named one selected (none when no family has it).
oListBox* oListFamilies(int32_t item, const char* name);
void drawfontitem(oListBox* box, int32_t row);
// The family name in a row of the font list, copied to out (at most 255 bytes and a NUL).
char* oGetFamily(int32_t row, char* out);
