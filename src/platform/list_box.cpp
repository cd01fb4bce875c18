// List boxes drawn by our own code on a dialog's user item.
#include "platform/list_box.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/charset.h"
#include "platform/dialog_engine.h"
#include "platform/dialog_items.h"
#include "platform/fonts.h"
#include "platform/key_codes.h"
#include "platform/graphics.h"
#include "typeset/display_metrics.h"
#include "typeset/font_table.h"

// Draws and runs one-column lists on an item of the open dialog, and builds on them a list of the
// desktop's font families. oNewListBox creates a box, sets its selection and paints it; later
// presses and keys enter through click, which changes selected or top and repaints. Painting moves
// the widget's origin to one row at a time and calls the owner's draw procedure there. The
// constructor and destructor keep the registry of living boxes. In the font list a row number is
// an index into oFontFamilies, so both must keep the same order.
oListBox* TheListBox = nullptr;
oColor hicolor = oColor{181, 213, 255, 255};

namespace {
constexpr int32_t kBarWidth = 15;
// Ticks within which a second press on the same row is a double click.
constexpr uint32_t kDoubleClickTicks = 20;

std::vector<oListBox*>& live() {
  static std::vector<oListBox*> boxes;
  return boxes;
}

// Without an open dialog or such an item the zone is empty, which gives the box no visible rows.
oZone itemZoneOf(int32_t item) {
  const oDialogItemState* it = mTheDialog ? mTheDialog->Item(item) : nullptr;
  return it ? oZone{it->left, it->top, it->right, it->bottom, 0, 0} : oZone{0, 0, 0, 0, 0, 0};
}
}  // namespace

const std::vector<oListBox*>& oLiveListBoxes() { return live(); }

oListBox* oListBoxOnItem(int32_t item) {
  for (oListBox* b : live())
    if (b->item == item) return b;
  return nullptr;
}

oListBox::oListBox(int32_t it, const oZone& z, int32_t n, int32_t h, oListDrawProc d)
    : oWidget(mDialogWindow, oZone{0, 0, z.right - z.left, h, 0, 0}, z.left, z.top),
      item(it), cellCount(std::max(n, 0)), draw(d), cellHeight(std::max(h, 1)), itemZone(z) {
  // cellHeight was raised to at least 1 above, so this cannot divide by zero; a partly fitting
  // last row is dropped.
  visibleRows = std::max(0, (z.bottom - z.top) / cellHeight);
  live().push_back(this);
}

oListBox::~oListBox() {
  auto& v = live();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  if (TheListBox == this) TheListBox = nullptr;
}

// Moves top no further than needed: with 10 visible rows and top 0, row 12 gives top 3, so rows 3
// to 12 show. The last clamp keeps blank rows from showing while there are cells to fill them.
void oListBox::scrollTo(int32_t row) {
  if (row < 0 || visibleRows <= 0) return;
  if (row < top) top = row;
  if (row >= top + visibleRows) top = row - visibleRows + 1;
  top = std::max(0, std::min(top, std::max(0, cellCount - visibleRows)));
}

// The bar's width is left out, so the point is the middle of the text area. With itemZone.top 20,
// top 5 and rows 12 high, row 7 has its centre at 20 + 24 + 6 = 50.
oPoint oListBox::rowCentre(int32_t row) const {
  return oPoint{(itemZone.left + itemZone.right - kBarWidth) / 2,
                itemZone.top + (row - top) * cellHeight + cellHeight / 2};
}

void oListBox::drawRow(int32_t row) {
  if (!surface()) return;
  const int32_t width = itemZone.right - itemZone.left - kBarWidth;
  // The row's own origin: the callback draws from (0,0) in a zone one row high.
  originH = itemZone.left;
  originV = itemZone.top + (row - top) * cellHeight;
  initWidget(oZone{0, 0, width, cellHeight, 0, 0});
  TheListBox = this;
  const oZone z = portZone;
  if (row == selected) {
    // The row's text stays in the ink colour, on the highlight as its background.
    paintZone(&z, &hicolor);
    // The draw procedure sees the highlight as its background; the old colour must come back or
    // later rows would inherit it.
    const oColor saved = backColor;
    backColor = hicolor;
    if (row < cellCount && draw) draw(this, row);
    backColor = saved;
  } else {
    paintZone(&z, &oWhite);
    // Rows past the last cell are still painted white, which wipes what a longer or scrolled list
    // left there.
    if (row < cellCount && draw) draw(this, row);
  }
  mResetThePort();
}

void oListBox::drawBar() {
  if (!surface()) return;
  const int32_t viewHeight = visibleRows * cellHeight;
  originH = itemZone.right - kBarWidth;
  originV = itemZone.top;
  initWidget(oZone{0, 0, kBarWidth, viewHeight, 0, 0});
  const oZone track = portZone;
  const oColor trackColor{238, 238, 238, 255}, thumbColor{150, 150, 150, 255};
  paintZone(&track, &trackColor);
  frameZone(&track, 1, &oBlack, kLineSolid, 1);
  if (hasBar && cellCount > 0) {
    // The thumb's share of the track is the visible share of the cells, but at least 8 pixels.
    // With 30 cells, 10 visible rows and a 120 pixel track, it is 40 long; top 20, the furthest
    // scroll, then puts it at 80 * 20 / 20 = 80, flush with the end.
    const int32_t length = std::max(8, viewHeight * visibleRows / cellCount);
    const int32_t room = viewHeight - length;
    const int32_t span = std::max(1, cellCount - visibleRows);
    const int32_t at = room * top / span;
    const oZone thumb{2, at + 1, kBarWidth - 2, std::min(viewHeight - 1, at + length - 1), 0, 0};
    paintZone(&thumb, &thumbColor);
  }
  mResetThePort();
}

void oListBox::repaint() {
  TheListBox = this;
  // Set before drawBar and before the surface test, because click also relies on it to tell
  // whether the bar takes presses.
  hasBar = cellCount > visibleRows;
  if (!surface()) return;
  const int32_t viewHeight = visibleRows * cellHeight;
  // The frame, one pixel outside the rows.
  originH = itemZone.left;
  originV = itemZone.top;
  initWidget(oZone{-1, -1, itemZone.right - itemZone.left + 1, viewHeight + 1, 0, 0});
  const oZone frame = portZone;
  frameZone(&frame, 1, &oBlack, kLineSolid, 1);
  mResetThePort();
  for (int32_t r = top; r < top + visibleRows; ++r) drawRow(r);
  drawBar();
  if (mDialogWindow)
    oHost().present(mDialogWindow, oZone{itemZone.left - 1, itemZone.top - 1, itemZone.right + 1,
                                         itemZone.top + viewHeight + 1, 0, 0});
}

bool oListBox::click() {
  const oHostEvent& e = mLastDialogEvent();
  if (e.kind == oHostEvent::KeyDown) return key(e);
  return click(e.where, e.when);
}

bool oListBox::key(const oHostEvent& e) {
  TheListBox = this;
  oDoubleClick = 0;
  if (cellCount <= 0) return false;
  auto is = [&](uint32_t sym) { return e.key == sym || e.keyval == sym; };
  // Paging by one row less than the view keeps one row of the old page in sight.
  const int32_t page = std::max(1, visibleRows - 1);
  int32_t row = selected;
  if (is(keysym::Up))
    row = selected < 0 ? 0 : selected - 1;
  else if (is(keysym::Down))
    row = selected + 1;
  else if (is(keysym::Home))
    row = 0;
  else if (is(keysym::End))
    row = cellCount - 1;
  else if (is(keysym::Page_Up))
    row = selected < 0 ? 0 : selected - page;
  else if (is(keysym::Page_Down))
    row = selected + page;
  else
    return false;
  // The clamp lets the steps above overshoot: Page_Down near the end lands on the last cell, and
  // Down with no selection goes from -1 to 0.
  row = std::max(0, std::min(row, cellCount - 1));
  if (row == selected) return false;
  setValue(row);
  mResetThePort();
  return true;
}

bool oListBox::click(oPoint where, uint32_t when) {
  TheListBox = this;
  const int32_t viewHeight = visibleRows * cellHeight;
  if (where.h >= itemZone.right - kBarWidth && where.h < itemZone.right && hasBar) {
    // The scroll bar: the upper half pages up, the lower half pages down.
    const int32_t step = std::max(1, visibleRows - 1);
    top += where.v - itemZone.top < viewHeight / 2 ? -step : step;
    // hasBar means there are more cells than visible rows, so the upper bound is positive here.
    top = std::max(0, std::min(top, cellCount - visibleRows));
    repaint();
    return false;
  }
  const int32_t dv = where.v - itemZone.top;
  // With top 5 and rows 12 high, a press 30 pixels down gives 5 + 2 = row 7.
  const int32_t row = dv >= 0 && dv < viewHeight ? top + dv / cellHeight : -1;
  // A press below the last row names no cell.
  if (row < 0 || row >= cellCount) return false;
  // The unsigned difference stays right when the tick counter wraps round. Rows are compared by
  // cell number, so scrolling between two presses does not pair different cells.
  const bool twice = row == lastClickRow && when - lastClickTime <= kDoubleClickTicks;
  oDoubleClick = twice ? 1 : 0;
  // After a double click no row matches -2, so a third quick press starts a new pair.
  lastClickRow = twice ? -2 : row;
  lastClickTime = when;
  const bool changed = row != selected;
  // The pressed row is already in view, so no scrollTo is needed.
  selected = row;
  if (changed) repaint();
  mResetThePort();
  return changed || twice;
}

void oListBox::setValue(int32_t row) {
  selected = row < 0 || row >= cellCount ? -1 : row;
  // For -1 scrollTo does nothing, so clearing the selection leaves the scroll position alone.
  scrollTo(selected);
  repaint();
}

void oListBox::setNCells(int32_t n) {
  cellCount = std::max(n, 0);
  if (selected >= cellCount) selected = -1;
  // With fewer cells than rows the difference is negative, and the outer max brings top back to 0.
  top = std::max(0, std::min(top, cellCount - visibleRows));
  repaint();
}

oListBox* oNewListBox(int32_t item, int32_t n, int32_t selected, int32_t cellHeight,
                      oListDrawProc draw) {
  // Refreshed before the first repaint, which may already fill a selected row with it.
  hicolor = mCurrentHighlight;
  auto* box = new oListBox(item, itemZoneOf(item), n, cellHeight, draw);
  TheListBox = box;
  // Set directly rather than through setValue, so the new box is painted once. The box stays in
  // the live list until it is deleted.
  box->selected = selected < 0 || selected >= box->cellCount ? -1 : selected;
  box->scrollTo(box->selected);
  box->repaint();
  return box;
}

const std::vector<std::string>& oFontFamilies() {
  // Built once, on the first call, and then kept, so row numbers stay valid for the whole run.
  static std::vector<std::string> names = [] {
    std::vector<std::string> out;
    // The families fontconfig lists are those the desktop's text layout offers.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, os);
    for (int i = 0; set && i < set->nfont; ++i) {
      // The string belongs to the pattern, so it is converted into name before the set is
      // destroyed.
      FcChar8* family = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
      std::string name;
      oUtf8ToMacRoman(reinterpret_cast<const char*>(family), name);
      out.push_back(name);
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pattern);
    // std::unique drops only neighbouring duplicates, so the sort has to come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }();
  return names;
}

oListBox* oListFamilies(int32_t item, const char* name) {
  const auto& names = oFontFamilies();
  int32_t row = -1;
  // A null name skips the loop and leaves row at -1, no selection.
  for (size_t i = 0; name && i < names.size(); ++i)
    if (names[i] == name) {
      row = static_cast<int32_t>(i);
      break;
    }
  return oNewListBox(item, static_cast<int32_t>(names.size()), row,
                     mSystemFontDSize * TheDisplayStyle.oScreenSixteenPoints / 12, drawfontitem);
}

void drawfontitem(oListBox* box, int32_t row) {
  char name[256];
  // Returns at most 255 bytes and a NUL, which is what name has room for.
  oGetFamily(row, name);
  const int16_t family = mGetFontNum(name);
  const oFontID sys{mSystemID, static_cast<int16_t>(mSystemFontDSize), 0};
  const oFontID own{family, static_cast<int16_t>(mSystemFontDSize), 0};
  // A family is shown in its own face only if it has a non-negative number and maps to 'f';
  // otherwise the system font is used at the same size.
  const int32_t font = family >= 0 && GetFontMapping(family) == 'f'
                           ? oGetFontIndex(&own, own.size)
                           : oGetFontIndex(&sys, sys.size);
  const oZone& z = box->portZone;
  box->drawString(name, font, z.left + 3, (3 * z.bottom + z.top) / 4);
}

char* oGetFamily(int32_t row, char* out) {
  const auto& names = oFontFamilies();
  // A row outside the list leaves out as an empty string.
  out[0] = 0;
  if (row >= 0 && row < static_cast<int32_t>(names.size()))
    std::snprintf(out, 256, "%s", names[static_cast<size_t>(row)].c_str());
  return out;
}
