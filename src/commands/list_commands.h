// The list commands of the Manipulate menu: union, intersection, x values for given y, join
// and select combine the lists of the selected equations into a conclusion that records the
// lists' statements and recombines them when one changes; sort and flatten work on one list
// through the manipulation driver. The engine is algebra/lists.cpp.
#pragma once

#include <cstdint>

#include "notebook/selection.h"

struct Obj;
struct CommandContext;

void DoUnionList(CommandContext& ctx);
void DoIntersectList(CommandContext& ctx);
void DoXGivenYList(CommandContext& ctx);
void DoJoinList(CommandContext& ctx);
void DoSelectInList(CommandContext& ctx);
void DoSortList(CommandContext& ctx);
void DoFlattenList(CommandContext& ctx);
// Table to List: the selected table as the assumption tabulated expression = [its values],
// inserted after it and journalled (no step); 13382 in the error dialog for anything else.
void DoConvertTableToList(CommandContext& ctx);
// The combining command of the given kind (the step code).
void DoProcessList(CommandContext& ctx, int32_t kind);
// Replays a combining step on the re-found target.
void ReProcessList(Obj** conclusion, Sel* target, const int32_t* words, int32_t count, int32_t kind);

// Registers the list commands and their replay.
void InstallListCommands();
