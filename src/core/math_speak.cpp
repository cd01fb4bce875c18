// Spoken-mathematics export: nothing to write.
#include "core/math_speak.h"

void PutMathSpeakObj(Obj**, int32_t) {}
