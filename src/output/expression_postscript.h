// An editor tree drawn as a PostScript document into generated text: what the text templates'
// PostScript request writes.
#pragma once

#include <cstdint>

#include "typeset/color.h"

class eExpr;
class oOStream;

// The tree laid out at PostScriptResolution and drawn as when printing into an EPS document on
// out, its bounding box the tree's zone; the ground is erased in background unless transparent.
// The tree is laid out at the screen's scale again afterwards.
void WriteExprPostScript(eExpr* node, oOStream* out, oColor background, uint8_t transparent);

// Fills the text generator's PostScript request.
void InstallExprPostScript();
