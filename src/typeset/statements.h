// Size and draw handlers of the statement kinds: theories, assumptions and conclusions beside
// their icons, declarations, independent variables and rules as sentences, tables, comments,
// page breaks, and the outline dots along the bottom of a collapsed row.
#pragma once

#include <array>
#include <cstdint>

#include "typeset/color.h"

struct Obj;
struct DrawContext;

inline constexpr int32_t kDefaultPageWidth = 600;

extern const oColor ErrorColor;     // a conclusion whose replay failed
extern const oColor AuxErrorColor;  // ... because a statement it uses failed (13279)
inline constexpr int16_t kErrContingencyFailed = 13279;
// Message that opens a conclusion's replay error.
inline constexpr int16_t kReplayErrorMessage = 169;
// Sentence templates.
inline constexpr int16_t kDeclarationTemplate = 309;
inline constexpr int16_t kIndependentTemplate = 310;
inline constexpr int16_t kRuleTemplate = 311;
// What a statement kept as text (expr/kept_text.h) shows in place of its expressions.
inline constexpr int16_t kKeptStatementMessage = 313;

// Icon triples: assumption, conclusion, definition assumption, definition conclusion, indexed
// by (definition * 2 + conclusion) * 3.
extern const std::array<int32_t, 12> acicons;
extern const int32_t kDeclarationIcon[3], kIndependentIcon[3], kTheoryIcon[3], kRuleIcon[3],
    kCommentIcon[3], kPageBreakIcon[3];

// The wrap width of a sentence statement: inside a graph its frame, else the page.
int32_t StatementWrapWidth(DrawContext& dc, Obj** statement);

// A statement kept as text: its icon and a sentence that says it is nested too deeply to show
// and is kept as it was read. Its placeholders are hidden (clicks select the statement).
void sKept(DrawContext& dc, Obj** n);
void dKept(DrawContext& dc, Obj** n);

void sMTheory(DrawContext& dc, Obj** n);
void dMTheory(DrawContext& dc, Obj** n);
void sTheory(DrawContext& dc, Obj** n);
void dTheory(DrawContext& dc, Obj** n);
void sAssum(DrawContext& dc, Obj** n);
void sAssumConclude(DrawContext& dc, Obj** n);
void dAssum(DrawContext& dc, Obj** n);
void sConc(DrawContext& dc, Obj** n);
void dConc(DrawContext& dc, Obj** n);
void dAssumConclude(DrawContext& dc, Obj** statement, int32_t conclusion);
void sVarDef(DrawContext& dc, Obj** n);
void dVarDef(DrawContext& dc, Obj** n);
void sIndep(DrawContext& dc, Obj** n);
void dIndep(DrawContext& dc, Obj** n);
void sRule(DrawContext& dc, Obj** n);
void dRule(DrawContext& dc, Obj** n);
void sTable(DrawContext& dc, Obj** n);
void dTable(DrawContext& dc, Obj** n);
void sComm(DrawContext& dc, Obj** n);
void dComm(DrawContext& dc, Obj** n);
void sPageBreak(DrawContext& dc, Obj** n);
void dPageBreak(DrawContext& dc, Obj** n);
void dPropDots(DrawContext& dc, Obj** statement, uint8_t erase);
void dPropBGColor(DrawContext& dc, Obj** statement);

// Registers the statement kinds' size and draw handlers (called by InitTypesetTables).
void InitStatementTables();
