// Graphics start-up, the screen's depth, background and highlight colours, and regions.
// Regions and erase areas are cairo regions in port coordinates, passed to the portable layer
// as opaque pointers.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>

#include "typeset/graph_port.h"

extern int32_t oScreenDepth;  // 24: every surface is RGB24
// The highlight colour of selections: the toolbox theme's on GTK, fixed headless.
extern oColor mHighlightColor;
// Highlighting swaps the white background with the highlight colour and leaves the black
// text as it is, so the colour must be light: a darker one (a theme's selection colour, made
// for white text) is mixed with white, keeping its hue, until it is as light as the fixed one.
oColor oLightHighlight(const oColor& c);
// The colour that highlighting swaps with the background, set by mSetBack.
extern oColor mCurrentHighlight;

// What the graphics layer asks of the event loop and the notebook views. breath is filled by
// installEffects (platform/startup.cpp) in phase one of start-up, invalidatePixMaps by
// InstallHostServices (app/host_services.cpp). monitorId stays empty in the program: every
// monitor shows the same 24-bit pixels, so a change of monitor never spoils a cached picture.
struct oGraphicsHooks {
  std::function<void()> invalidatePixMaps;  // every cached picture must be drawn again
  std::function<void()> breath;             // lets busy work poll for cancel
  std::function<int32_t()> monitorId;       // identifies the monitor the program shows on
};
oGraphicsHooks& oGraphics();

extern uint8_t mWeAreInFront;        // the program is the front application
extern uint8_t mInhibitClockCursor;  // no busy cursor during a drag
// Event state the panes read; the event loop sets it. The last click was a double click, the
// modifiers of the last trustworthy event, and whether the last click handed to a window was a
// context click.
extern uint8_t oDoubleClick;
extern uint8_t mShiftModifier, mOptionModifier, mCommandModifier, mControlModifier;
extern uint8_t mCurrentContextMenu;

// Start-up: scale, the desktop pane, fonts, patterns, and the typesetter's font maker and
// erase areas.
void mInitGraphics();
// Gives the typesetter the host's font maker and erase areas (part of mInitGraphics).
void mConnectTypesetter();
// Before each repaint: when the monitor changed, every cached pixmap is invalidated.
void mCheckScreenDepth();
// Background colour c; the highlight becomes the system highlight on white, else white when
// red + green < 201 and black otherwise.
void mSetBack(const oColor* c);

void* oNewRegion(const oZone* z);
void oXorRegion(void* region, const oZone* z);
void oOffsetRegion(void* region, int32_t dh, int32_t dv);
bool oEqualRegion(void* a, void* b);
void* oDuplicateRegion(void* region);
void oDisposeRegion(void* region);
inline void* oNewEraseArea(const oZone* z) { return oNewRegion(z); }
inline void oXorEraseArea(void* area, const oZone* z) { oXorRegion(area, z); }
inline void oDisposeEraseArea(void* area) { oDisposeRegion(area); }
