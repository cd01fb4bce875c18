// Quantora: start-up and the outermost error handling.
#include <cstdio>

#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/special_reals.h"

int main() {
  try {
    // Start-up of the runtime: an error here is fatal.
    int16_t code = oCatchError([] {
      mInitMemory();
      mInitResources();
      mInitErrors();
      mInitMath();
    });
    if (code != 0) {
      const char* aux = oGetErrorAuxString();
      fprintf(stderr, "quantora: start-up failed with error %d%s%s\n", code, aux ? ": " : "",
              aux ? aux : "");
      return 1;
    }
    if (!oGotEnoughMem()) return 1;
    mExitMem();
    return 0;
  } catch (const oErrorException& e) {
    // A raise outside every frame ends here; it has been logged as an assertion.
    fprintf(stderr, "quantora: error %d outside every error frame\n", e.code);
    return 1;
  }
}
