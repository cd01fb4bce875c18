// Notebook files: the bytes are opened as a notebook by the program's own opener and the
// window closed again; any file opens or is refused with one error.
#include <cstdio>
#include <string>

#include "core/errors.h"
#include "core/filename.h"
#include "program_boot.h"
#include "notebook/file_view.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BootProgramHeadless("qfuzz");
  if (size > 1 << 20) return 0;
  const oFilename file(BootedHome(), "fuzz.vnb");
  FILE* f = std::fopen(file.fullPath().c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  FileView* view = nullptr;
  oCatchError([&] { view = OpenFileView(file, 0); });
  oDropError();
  if (view) oCatchError([&] { view->close(); });
  oDropError();
  return 0;
}
