// Event scripts: any text parses or is refused with a message.
#include <string>

#include "core/errors.h"
#include "platform/event_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  oEventScript script;
  std::string error;
  const std::string text(reinterpret_cast<const char*>(data), size);
  oCatchError([&] { script.Parse(text, "fuzz.qs", error); });
  oDropError();
  return 0;
}
