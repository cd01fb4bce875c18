// Clipboard text pasted into a notebook by the program's own Paste: record text or typed text,
// pasted whole or refused with one error that leaves the notebook as it was.
#include <string>

#include "core/errors.h"
#include "commands/clipboard_commands.h"
#include "notebook/command_registry.h"
#include "program_boot.h"
#include "notebook/file_view.h"
#include "notebook/notebook.h"
#include "platform/host/host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BootProgramHeadless("qfuzz");
  if (size > 1 << 16) return 0;
  // A fresh notebook now and then keeps the one pasted into small: reading a pasted statement
  // walks the statements already there for each character, so the notebook is renewed once
  // 4 KB of text went into it as well as every hundred pastes. Over the same inputs that takes
  // 2.5 times less CPU than renewing at a hundred pastes only, and reaches the same coverage
  // (a fresh notebook for every paste would cover less: pastes into a notebook that holds
  // something reach further).
  static FileView* view = nullptr;
  static int32_t pastes = 0;
  static size_t pasted = 0;
  if (view && (++pastes % 100 == 0 || pasted > 4096)) {
    oCatchError([&] { view->close(); });
    oDropError();
    view = nullptr;
    pasted = 0;
  }
  pasted += size;
  if (!view) {
    oCatchError([&] { view = DoNewNotebook(); });
    oDropError();
    if (!view) return 0;
  }
  oHost().clipboardClear();
  oHost().clipboardPut(kClipTextType, std::string(reinterpret_cast<const char*>(data), size));
  oHost().clipboardSync(true);
  // Paste chosen in the notebook's window: the command works on that notebook, as its menu
  // event fixes it in the program.
  oCatchError([&] {
    CommandContext ctx;
    ctx.notebook = view->notebook;
    ctx.view = view;
    RunCommand("Paste", ctx);
  });
  oDropError();
  return 0;
}
