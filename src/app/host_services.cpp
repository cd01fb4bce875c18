// The notebook's hooks into the platform and into its own later parts (see host_services.h).
#include "app/host_services.h"

#include "app/web_help.h"
#include "expr/obj.h"
#include "commands/clipboard_commands.h"
#include "notebook/comment_records.h"
#include "notebook/comments.h"
#include "notebook/file_view.h"
#include "notebook/notebook_hooks.h"
#include "platform/busy.h"
#include "platform/dialog_engine.h"
#include "platform/graphics.h"

void InstallHostServices() {
  oNotebookHooks& nh = NotebookHooks();
  // A flash of a scan waits a second unless the user clicks or types meanwhile, and a graph
  // whose imaging was cut short by a press is imaged again.
  nh.oBePatient = [](int32_t ticks) { oBePatient((ticks + 59) / 60); };
  nh.oUserAnxious = [] { return oUserAnxious(); };
  nh.LanguageCategory = [] { return oGetLanguageCategory(); };
  // A change of monitor drops every cached drawing: palette, graphs, comments, tables.
  oGraphics().invalidatePixMaps = oInvalidatePixMaps;
  FileViewHooks().DeDrawAllComments = DeDrawAllComments;
  ClipboardSeams().resetCompatFontMap = ResetCompatFontMap;
}
