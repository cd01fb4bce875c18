// The expression encoding as it comes on the clipboard or in a comment: plain, Base64 or
// inside a web page.
#include <memory>

#include "core/errors.h"
#include "editor/enode.h"
#include "formats/expr_encoding.h"
#include "program_boot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BootProgramHeadless("qfuzz");
  if (size > 1 << 20) return 0;
  const auto* text = reinterpret_cast<const char*>(data);
  const auto length = static_cast<int32_t>(size);
  std::unique_ptr<eExpr> tree;
  oCatchError([&] { tree.reset(TextToTree(text, length)); });
  oDropError();
  tree.reset();
  oCatchError([&] { tree.reset(EncodingToTree(text, length)); });
  oDropError();
  return 0;
}
