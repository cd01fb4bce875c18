// The documents' part of the state a script compares around a menu item (menu-effect lines).
#include "app/script_state.h"

#include <string>

#include "core/errors.h"
#include "core/output_streams.h"
#include "expr/obj.h"
#include "graphs/graph_draw.h"
#include "notebook/file_head.h"
#include "notebook/file_view.h"
#include "notebook/infix_text.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "platform/busy.h"
#include "platform/event_script.h"

namespace {

std::string pointerText(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

oScriptStateParts documentState() {
  oScriptStateParts parts;
  std::string text, selection, modes;
  for (Notebook* nb = Session.NotebookList; nb; nb = nb->next) {
    // Written as a save writes it, with the notebook's own settings.
    oOStringStream out;
    const int16_t code = oCatchError([&] {
      oWorkingNotebook working(nb, nb->viewCount > 0 ? nb->views[0] : nullptr);
      NotebookWriter writer(&out);
      WriteOutFile(writer, nullptr, nb);
    });
    text += code ? "error " + std::to_string(code) : out.text;
    for (int32_t i = 0; i < kSelPairs && nb->sel[i].obj; ++i)
      // A collapsed part is drawn as dots, and the file does not keep it.
      selection += pointerText(nb->sel[i].obj) + ":" + std::to_string(nb->sel[i].where) +
                   (((*nb->sel[i].obj)->flags & kFlagCollapsed) ? "c " : " ");
    selection += "\n";
    modes += std::to_string(nb->apply.mode) + pointerText(nb->editedComment) + pointerText(nb->pendingAnimation) +
             "\n";
  }
  for (FileView* v = Session.NBViewList; v; v = v->nextView)
    modes += std::to_string(v->portZone.top) + "," + std::to_string(v->portZone.left) + "\n";
  parts.emplace_back("notebook", text);
  parts.emplace_back("selection", selection);
  parts.emplace_back("mode", modes + std::to_string(mShownCursor()));
  parts.emplace_back("animation", pointerText(gAnimatingGraph));
  return parts;
}

}  // namespace

void InstallScriptStateProbe() { oScriptStateProbe() = documentState; }
