// Pop-up menus drawn by the program's own ports: a popm record tied to a menu whose items carry
// values (popup_values.h), sized and drawn as a box with the current item's title and a
// downward triangle, and tracked by popping the menu up through the host.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "expr/statement_records.h"  // the popm record
#include "typeset/graph_port.h"
#include "typeset/zone.h"

class oWidget;
struct oMenu;

void oInitPopup(popm* p, int32_t menu, int32_t code);
void oInitPopupValue(popm* p, int32_t menu, int32_t value);
void oSizePopup(popm* p, oMeasurePort* port, int32_t font);
void oDrawPopup(popm* p, oGraphPort* port, int32_t font, int32_t dh, int32_t dv);
// Tracks a click at where (local coordinates): 0 outside the zone shifted by (dh, dv), 1 when
// nothing or the current item was chosen, 2 when another item was (the record is updated).
int32_t mClickPopup(popm* p, const oPoint* where, int32_t dh, int32_t dv);
// The same for a pop-up drawn in a widget; where is in the widget's coordinates.
int32_t oClickPopup(popm* p, const oPoint* where, oWidget* w, int32_t font, int32_t dh,
                    int32_t dv);
// The menu of a pop-up, or null.
const oMenu* mGetPopupHandle(int32_t menu);

// How a menu pops up: given the menu, the item to show under the pointer and the global point
// of the menu's top-left, answer the chosen item code (menu << 8 | item, the menu possibly a
// submenu) or 0 when nothing was chosen. The GTK host pops up a menu; headless, the answers
// queued by a script or a test are taken in turn (0 when none is left).
using oPopupChooser = int32_t (*)(int32_t menu, int32_t initialItem, oPoint globalTopLeft);
void oSetPopupChooser(oPopupChooser chooser);
std::deque<int32_t>& oQueuedPopupAnswers();
// The menus popped up so far, in order (event scripts expect them).
std::vector<int32_t>& oPoppedMenus();
// The window whose local coordinates mClickPopup's point is in (for the global point); null
// for the front window's.
class oHostWindow;
extern oHostWindow* oPopupWindow;
