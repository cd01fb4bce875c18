// Preloaded into the program: fontconfig's font sort takes QUANTORA_SLOW_SORT_MS milliseconds
// longer (1500 when unset), as it may on a busy machine. Pango sorts on threads of its own and
// only the program's end waits for them, so a run under this library ends with those threads
// still sorting.
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cstdlib>

extern "C" FcFontSet* FcFontSetSort(FcConfig* config, FcFontSet** sets, int nsets, FcPattern* p,
                                    FcBool trim, FcCharSet** csp, FcResult* result) {
  using Sort = FcFontSet* (*)(FcConfig*, FcFontSet**, int, FcPattern*, FcBool, FcCharSet**,
                              FcResult*);
  static const Sort real = reinterpret_cast<Sort>(dlsym(RTLD_NEXT, "FcFontSetSort"));
  const char* ms = std::getenv("QUANTORA_SLOW_SORT_MS");
  usleep(static_cast<useconds_t>((ms ? std::atoi(ms) : 1500) * 1000));
  return real(config, sets, nsets, p, trim, csp, result);
}
