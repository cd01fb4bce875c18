// Layout and drawing of numeric tables: the strip (sentence, bar display of the values, details
// button) and, with details shown, the panel of buttons, header fields and value rows; the cell
// geometry shared with the editing of fields.
#pragma once

#include <cstdint>

#include "core/geometry.h"

struct Obj;
struct DrawContext;

inline constexpr int32_t kTableSentence = 340;
inline constexpr int32_t kTableButtonLabels = 172;  // 172..175: Save, Load, Copy, Paste
extern const int32_t kTableIcon[3], kTableDefinitionIcon[3];
// The details button's pictures while the details are hidden and while they are shown.
extern const int32_t kDetailsIcon[3], kDetailsShownIcon[3];

// Line height of the panel: the main size, plus a quarter size when the digits descend.
int32_t TableLineHeight(DrawContext& dc);
// Display width and height, minimum and maximum.
void SizeTableDisplay(DrawContext& dc, Obj** table);
// Lays the table out (stores its layout fields); width, height and math axis out.
void SizeTable(DrawContext& dc, Obj** table, int32_t* width, int32_t* height, int32_t* math);
// Draws the table at tWhere on the drawing port.
void DrawTable(DrawContext& dc, Obj** table);
// Draws the bar display with its frame; (x0, y0) is its top-left.
void DrawTableDisplay(DrawContext& dc, Obj** table, int32_t x0, int32_t y0);
// Zone of a field relative to the table's top-left (the field codes of numeric/tables.h).
void GetTableCellLocation(DrawContext& dc, Obj** table, int32_t field, oZone* zone);
// Sizes the cell editor and moves it onto the selected field's cell (hidden when no field is
// selected or the details are not shown).
void PlaceTableEditor(DrawContext& dc, Obj** table);
// Zone of the details button relative to the table's top-left.
void GetTableDetailsZone(DrawContext& dc, Obj** table, oZone* zone);
