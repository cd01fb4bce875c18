// The resource file's text: any text loads or raises one error.
#include <string>

#include "core/errors.h"
#include "core/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  oResourceFile resources;
  const std::string text(reinterpret_cast<const char*>(data), size);
  oCatchError([&] { resources.LoadText(text, "fuzz.rsrc"); });
  oDropError();
  return 0;
}
