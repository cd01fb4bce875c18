// The notebook session object and its reset.
#include "notebook/session.h"

#include "notebook/hilite.h"
#include "notebook/notebook.h"
#include "notebook/test_mode.h"

NotebookSession Session;

void NotebookSession::reset() {
  // The front notebook's highlight and caret come off its window before it goes.
  if (ActiveNotebook) {
    oWorkingNotebook front(ActiveNotebook, ActiveView);
    HiliteSel(0);
    ResetBlink();
  }
  ResetActiveNotebook();
  while (NotebookList) delete NotebookList;
  FreeTestBlocks();
  // The comment context and the document views have owners of their own (InitComments and
  // FreeComments, the file views): they outlive a reset.
  const ExprContext context = myContext;
  Obj** const commentTheoryKept = commentTheory;
  FileView* const views = NBViewList;
  *this = NotebookSession{};
  myContext = context;
  commentTheory = commentTheoryKept;
  NBViewList = views;
}
