// Export of an expression to a spoken-mathematics writer. This system has no such writer, so
// the export writes nothing and its callers produce empty output.
#pragma once

#include <cstdint>

struct Obj;

void PutMathSpeakObj(Obj** expression, int32_t flag);
