// Template (CAT) files: any text loads into a description or raises one error.
#include <memory>

#include "core/errors.h"
#include "core/input_streams.h"
#include "editor/cat_description.h"
#include "program_boot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BootProgramHeadless("qfuzz");
  if (size > 1 << 20) return 0;
  auto description = std::make_unique<CatDescription>();
  oCatchError([&] {
    description->loadCATFile(oNewIMemoryStream(data, static_cast<int32_t>(size)));
  });
  oDropError();
  return 0;
}
