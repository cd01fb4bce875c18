// The paragraph ruler over ruled paragraphs while rulers are shown: its drawing, and the clicks
// and drags on it that set tab stops, the column width and the justification.
#pragma once

#include <cstdint>

#include "editor/enode.h"

// Draws the ruler of the paragraph whose absolute zone is in eWhere on the current drawing port.
void eDrawRuler(DrawContext& dc, eExpr* paragraph);
// A press at where inside the paragraph's ruler; eWhere holds the paragraph's absolute zone.
void DoRulerClick(eExpr* paragraph, oPoint* where);
// Drags a tab-stop icon from the pointer position until release (drag state already set).
void DragAroundTabstop(int32_t h, int32_t v);
// The position in points of a tab stop dropped with its middle at x on a ruler whose scale
// starts at left, s device units per 16 points: within 0..8190, as the stop's 13-bit field
// keeps 8191 for no stop.
int32_t DroppedTabPosition(int32_t x, int32_t left, int32_t s, bool magnified);
// Fills the editor's ruler slots.
void InstallRuler();
