// Size and draw handlers of the statement kinds: theories, assumptions and conclusions beside
// their icons, declarations, independent variables and rules as sentences, tables, comments,
// page breaks, and the outline dots along the bottom of a collapsed row.
#pragma once

#include <array>
#include <cstdint>

#include "typeset/color.h"

struct Obj;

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
int32_t StatementWrapWidth(Obj** statement);

// A statement kept as text: its icon and a sentence that says it is nested too deeply to show
// and is kept as it was read. Its placeholders are hidden (clicks select the statement).
void sKept(Obj** n);
void dKept(Obj** n);

void sMTheory(Obj** n);
void dMTheory(Obj** n);
void sTheory(Obj** n);
void dTheory(Obj** n);
void sAssum(Obj** n);
void sAssumConclude(Obj** n);
void dAssum(Obj** n);
void sConc(Obj** n);
void dConc(Obj** n);
void dAssumConclude(Obj** statement, int32_t conclusion);
void sVarDef(Obj** n);
void dVarDef(Obj** n);
void sIndep(Obj** n);
void dIndep(Obj** n);
void sRule(Obj** n);
void dRule(Obj** n);
void sTable(Obj** n);
void dTable(Obj** n);
void sComm(Obj** n);
void dComm(Obj** n);
void sPageBreak(Obj** n);
void dPageBreak(Obj** n);
void dPropDots(Obj** statement, uint8_t erase);
void dPropBGColor(Obj** statement);

// Registers the statement kinds' size and draw handlers (called by InitTypesetTables).
void InitStatementTables();
