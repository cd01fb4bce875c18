// State the encoding's writer and reader share: the family table and the current type style.
#pragma once

#include <string>

#include "formats/expr_encoding.h"

namespace enc {
extern std::string famtab[kMaxEncodingFamilies];
extern char famMap[kMaxEncodingFamilies];
extern int32_t nfamilies;
extern tsts curtypestyle;
void resetFamilies();
}  // namespace enc
