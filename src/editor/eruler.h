// The paragraph ruler over ruled paragraphs while rulers are shown: its drawing, and the clicks
// and drags on it that set tab stops, the column width and the justification.
#pragma once

#include <cstdint>

#include "editor/enode.h"

// Draws the ruler of the paragraph whose absolute zone is in eWhere on the current drawing port.
void eDrawRuler(eExpr* paragraph);
// A press at where inside the paragraph's ruler; eWhere holds the paragraph's absolute zone.
void DoRulerClick(eExpr* paragraph, oPoint* where);
// Drags a tab-stop icon from the pointer position until release (drag state already set).
void DragAroundTabstop(int32_t h, int32_t v);
// Fills the editor's ruler slots.
void InstallRuler();
