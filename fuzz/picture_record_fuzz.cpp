// Embedded-picture records, read through the program's own picture services (PNG, pixels).
#include "core/errors.h"
#include "core/input_streams.h"
#include "core/picture_records.h"
#include "program_boot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BootProgramHeadless("qfuzz");
  if (size > 1 << 20) return 0;
  oIMemoryStream stream(data, static_cast<int32_t>(size));
  mUFO* picture = nullptr;
  oCatchError([&] { picture = oReadUFO(&stream); });
  oDropError();
  if (picture && oPictures().dispose) oPictures().dispose(picture);
  return 0;
}
