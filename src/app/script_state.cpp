// The documents' part of the state a script compares around a menu item (menu-effect lines).
#include "app/script_state.h"

#include <cstdint>
#include <string>

#include "app/menu_commands.h"
#include "graphs/graph_draw.h"
#include "notebook/file_view.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "platform/busy.h"
#include "platform/event_script.h"

namespace {

// Only the address is printed, so a pointer that moves to another object shows as a change without
// the object being read.
std::string pointerText(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

// Walks both session lists afresh on each call and returns three labelled texts, for a caller to
// compare with an earlier set.
oScriptStateParts documentState() {
  oScriptStateParts parts;
  std::string text, modes;
  for (Notebook* nb = Session.NotebookList; nb; nb = nb->next) {
    text += NotebookChangeState(nb) + "\n";
    modes += std::to_string(nb->apply.mode) + pointerText(nb->editedComment) + pointerText(nb->pendingAnimation) +
             "\n";
  }
  // A view whose zone moves from 0,0 to 40,0 turns its line "0,0" into "40,0" and so changes
  // "mode".
  for (FileView* v = Session.NBViewList; v; v = v->nextView)
    modes += std::to_string(v->portZone.top) + "," + std::to_string(v->portZone.left) + "\n";
  parts.emplace_back("notebook", text);
  parts.emplace_back("mode", modes + std::to_string(mShownCursor()));
  parts.emplace_back("animation", pointerText(gAnimatingGraph));
  return parts;
}

}  // namespace

void InstallScriptStateProbe() { oScriptStateProbe() = documentState; }
