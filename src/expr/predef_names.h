// Declaring a predefined constant or function under its short name. Asking the user for a
// name is the commands' (commands/name_dialogs.h), reached through PredefHooks().
#pragma once

#include <cstdint>

#include "expr/obj.h"

// Declares id's short name ("normal" without a row) in theory, bound to id.
Obj** GeneratePreDef(Obj** theory, int32_t id);
