// Declaring predefined ids under their short names.
#include "expr/predef_names.h"

#include "expr/predef.h"
#include "expr/variables.h"

Obj** GeneratePreDef(Obj** theory, int32_t id) {
  char buf[kLeafTextSize + 8];
  IDToShortName(id, buf);
  return DeclarePredef(buf, id, theory);
}
