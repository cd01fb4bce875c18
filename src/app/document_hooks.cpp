// The notebook side of the application's hooks.
#include "app/document_hooks.h"

#include <unistd.h>

#include <string>

#include "app/host_services.h"
#include "app/menu_commands.h"
#include "app/menu_state.h"
#include "app/palette.h"
#include "core/command_codes.h"
#include "core/errors.h"
#include "core/filename.h"
#include "commands/expand_commands.h"
#include "commands/factor_commands.h"
#include "commands/info_commands.h"
#include "commands/install_commands.h"
#include "notebook/test_mode.h"
#include "notebook/click.h"
#include "commands/matrix_commands.h"
#include "commands/name_commands.h"
#include "commands/clipboard_commands.h"
#include "notebook/context_menus.h"
#include "notebook/cursor.h"
#include "notebook/drag_manipulate.h"
#include "formats/expr_encoding.h"
#include "formats/text_generation.h"
#include "commands/web_page_commands.h"
#include "graphs/graphs_start.h"
#include "notebook/commands.h"
#include "notebook/comment_editing.h"
#include "notebook/comment_import.h"
#include "notebook/comment_matrices.h"
#include "commands/comment_style_commands.h"
#include "notebook/comment_templates.h"
#include "notebook/comments.h"
#include "notebook/file_read.h"
#include "notebook/file_view.h"
#include "notebook/infix_text.h"
#include "notebook/key_edit.h"
#include "notebook/manip_driver.h"
#include "notebook/notebook.h"
#include "commands/pref_commands.h"
#include "notebook/notebook_hooks.h"
#include "notebook/recovery.h"
#include "platform/ps_fonts.h"
#include "platform/busy.h"
#include "platform/widget.h"
#include "notebook/session.h"
#include "commands/integral_commands.h"
#include "commands/table_commands.h"
#include "commands/taylor_commands.h"
#include "commands/isolate_commands.h"
#include "commands/commute_commands.h"
#include "commands/substitute_commands.h"
#include "commands/apply_commands.h"
#include "commands/list_commands.h"
#include "commands/macro_commands.h"
#include "commands/find_root_commands.h"
#include "commands/fourier_commands.h"
#include "commands/ode_commands.h"
#include "commands/num_solve_commands.h"
#include "notebook/undo.h"
#include "output/print_notebook.h"
#include "platform/app_hooks.h"
#include "platform/event_loop.h"
#include "platform/window.h"

namespace {

// The window of a document view, or null for any other window.
FileView* DocumentViewOf(oPane* window) {
  return dynamic_cast<FileView*>(static_cast<oWindow*>(window)->focused);
}

// The recovery copies a crash or a kill left are offered once, at the first launch request:
// by then the loop runs and the program is whole, and nothing the launch opens came first.
bool recoveryOffered = false;

void OfferRecoveryOnce() {
  if (recoveryOffered) return;
  recoveryOffered = true;
  OfferRecoveryCopies();
}

}  // namespace

oFilename FilenameFromPath(const char* path) {
  std::string p = path;
  if (p.empty() || p[0] != '/') {
    char cwd[4096];
    p = std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + p;
  }
  const size_t slash = p.rfind('/');
  return oFilename(slash == 0 ? "/" : p.substr(0, slash), p.substr(slash + 1));
}

// Each hook notes its call in the call log, which event scripts read.
void NotebookStart() {
  oLogCall("oStart");
  InstallNotebookHooks();
  InstallHostServices();
  InstallCommandDispatch();
  InstallRecordReaders();
  InstallTextWriters();
  InstallGraphs();
  InstallFileViews();
  InstallClicking();
  InstallCursors();
  InstallContextMenus();
  InstallDragManipulation();
  RegisterCommand("oDoQuit", [](CommandContext&) {
    oDoQuit(0);
    return 1;
  });
  // The layers that register commands do so after the dispatcher emptied the registry.
  InstallManipCommands();
  InstallExpandCommands();
  InstallFactorCommands();
  InstallMatrixCommands();
  InstallTaylorCommands();
  InstallTableCommands();
  InstallInfoCommands();
  InstallTestMode();
  InstallIsolateCommands();
  InstallCommuteCommands();
  InstallSubstituteCommands();
  InstallApplyCommands();
  InstallListCommands();
  InstallMacroCommands();
  InstallFindRootCommands();
  InstallNumSolveCommands();
  InstallFourierCommands();
  InstallODECommands();
  InstallIntegralCommands();
  InstallEncodingHooks();
  InstallTextGeneration();
  InstallEncodingMatrices();
  InstallEncodingTwoByteWords();
  InstallClipboardCommands();
  InitComments();
  InstallComments();
  InstallOutput();
  PrecalcPrinting();
  InstallCommentEditor();
  InstallCommentMatrices();
  InstallCommentStyles();
  InstallCommentTemplates();
  InstallCommentImport();
  InstallPrefCommands();
  // The character mapping of a family (Mac Roman, symbol, ...) as the notebook file records it
  // beside its preferences: a file whose letter says Latin-1 has its header bytes translated.
  NotebookHooks().FontMapping = [](const char* family) { return oGetFontMapping(family); };
  // While a drag holds the mouse, the cursor follows what lies under the pointer, as it does
  // when the mouse only moves: the drag-manipulation cursor over a selection with Ctrl, the
  // arrow elsewhere, the graph's own shapes over a graph.
  oTracking().overCursor = [](oWidget* widget, oPoint local) {
    if (mModalDialogOpen || !widget) return;
    if (oWindow* win = oWindowOf(widget->window)) mSetOverCursor(win, local);
  };
  InstallWebPageCommands();
  InstallNameCommands();
  RegisterAppCommands();
  InstallMenuState();
  InstallPalettes();
  FileViewHooks().NewNotebookComment = NewLeadingComment;
  InitManips();
  InitRandomSeed();
  ResetUndo();
  recoveryOffered = false;
}

void NotebookEnd() {
  oLogCall("oEnd");
  ExitManips();
  FreeComments();
  FreeTestBlocks();
  // The palette's face trees live in the object heap, which is given back after this.
  FreePaletteFaces();
}

void NotebookOpenFile(const char* name, uint8_t type) {
  OfferRecoveryOnce();
  oLogCall("oOpenFile %s", name ? name : "(none)");
  if (name == nullptr) {
    OpenDefaultFiles();
    return;
  }
  OpenFileView(FilenameFromPath(name), type == 'N' ? 1 : 0);
}

void NotebookPrintFile(const char* name, uint8_t type) {
  OfferRecoveryOnce();
  oLogCall("oPrintFile %s", name ? name : "(none)");
  if (name == nullptr) return;
  const oFilename file = FilenameFromPath(name);
  bool wasOpen = false;
  for (FileView* v = Session.NBViewList; v; v = v->nextView) wasOpen = wasOpen || v->file.equals(file);
  FileView* view = OpenFileView(file, type == 'N' ? 1 : 0);
  if (view == nullptr) return;
  CommandContext print{view->notebook, view, CommandCall{kCmdPrint}};
  const int16_t code = oCatchError([&] { RunCommand("PrintNotebook", print); });
  // The user's own window of the document stays; one opened only to print goes again.
  if (!wasOpen) view->close();
  if (code != 0) oError(code);
}

void NotebookDoQuit(int16_t emergency) {
  oLogCall("oDoQuit %d", emergency);
  Session.Lifeboats = emergency ? 1 : 0;
  // Until a window refuses to close, the notebooks closed for the quit leave their trees to the
  // end of the process; a refusal frees them after all, since the program goes on.
  struct Quitting {
    bool quits = false;
    Quitting() { Session.Quitting = 1; }
    ~Quitting() {
      Session.Quitting = 0;
      if (!quits) FreeTreesLeftToExit();
    }
  } quitting;
  for (oPane* w = oDesktop ? oDesktop->firstChild : nullptr; w;) {
    oPane* next = w->next;
    if (DocumentViewOf(w) && !w->close()) return;
    w = next;
  }
  // The palette and the start window last.
  if (!mCloseAllWindows(false)) return;
  quitting.quits = true;
  oQuit();
}

void InstallDocumentHooks() {
  oAppHooks& h = oApp();
  h.start = NotebookStart;
  h.end = NotebookEnd;
  h.openFile = NotebookOpenFile;
  h.printFile = NotebookPrintFile;
  h.doQuit = NotebookDoQuit;
  h.writeRecoveryCopies = WriteAllRecoveryCopies;
}
