// Editing pictures in another program.
#include "output/picture_edit.h"

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/effects.h"
#include "core/errors.h"
#include "core/filename.h"
#include "core/messages.h"
#include "core/picture_records.h"
#include "core/program_folders.h"
#include "core/random_digits.h"
#include "editor/echar.h"
#include "editor/enode.h"
#include "editor/estring.h"
#include "expr/obj.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "output/ufo.h"
#include "platform/graphics.h"

namespace {

struct OutstandingEdit {
  std::string file;
  struct timespec changed;  // the file's modification time when last looked at
  off_t size;
  mUFO* record;
  void (*procedure)(void* reference, eExpr* node);
  void* reference;  // the editor's picture node
};

std::deque<OutstandingEdit>& Edits() {
  static std::deque<OutstandingEdit> edits;
  return edits;
}

bool Stat(const std::string& file, struct timespec* changed, off_t* size) {
  struct stat st {};
  // Only a regular file is read back: a pipe put in its place would block, a device not end.
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *changed = st.st_mtim;
  *size = st.st_size;
  return true;
}

// Whether the picture node still lies in a comment of an open notebook: a deleted comment
// (kept by Undo) is not changed behind the user's back.
bool InAnOpenNotebook(eExpr* node) {
  eExpr* top = node;
  while (top->parent) top = top->parent;
  if (!top->isTemplate()) return false;
  Obj** owner = static_cast<eHeader*>(top)->owner;
  if (!owner) return false;
  Obj** root = owner;
  while ((*root)->parent) root = (*root)->parent;
  for (Notebook* nb = Session.NotebookList; nb; nb = nb->next)
    if (nb->mainTheory == root) return true;
  return false;
}

}  // namespace

bool oClickUFO(mUFO* ufo, oGraphPort*, int32_t, int32_t, oPoint*, oPoint*,
               void (*modified)(void* reference, eExpr* node), void* reference) {
  if (!oDoubleClick || !ufo) return false;
  std::deque<OutstandingEdit>& edits = Edits();
  for (const OutstandingEdit& e : edits)
    if (e.record == ufo) {
      if (oEffects().openWithDesktop) oEffects().openWithDesktop(e.file);
      return true;
    }
  const std::string png = mUFOPNG(ufo);
  if (png.empty()) return false;  // a foreign picture without pixels has nothing to edit
  const std::string folder = oCacheFolderPath() + "/edits";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    oErrorAuxString(folder.c_str());
    oError(static_cast<int16_t>(ec.value()));
  }
  // A new name each time: an older edit's file is never written over.
  std::string file;
  do {
    file = folder + "/" + random_number(36, 12) + ".png";
  } while (std::filesystem::exists(file));
  oMakeUFOFile(oFilename(folder, file.substr(folder.size() + 1)), ufo);
  OutstandingEdit e{file, {}, 0, ufo, modified, reference};
  Stat(file, &e.changed, &e.size);
  if (static_cast<int32_t>(edits.size()) >= kMaxOutstandingEdits) edits.pop_front();
  edits.push_back(e);
  if (oEffects().openWithDesktop) oEffects().openWithDesktop(file);
  return true;
}

void CheckOutstandingEdits() {
  for (OutstandingEdit& e : Edits()) {
    struct timespec changed {};
    off_t size = 0;
    if (!Stat(e.file, &changed, &size)) continue;
    if (changed.tv_sec == e.changed.tv_sec && changed.tv_nsec == e.changed.tv_nsec && size == e.size) continue;
    e.changed = changed;
    e.size = size;
    eExpr* node = static_cast<eUFO*>(e.reference);
    if (!InAnOpenNotebook(node)) continue;
    std::ifstream in(e.file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    mUFO* edited = nullptr;
    // The edit keeps the picture's resolution: as many points as before for as many pixels.
    const int32_t sp = e.record->sixteenPoints > 0 ? e.record->sixteenPoints : 16;
    // A file the editor is still writing, or one it saved in another form, waits for its next
    // change; a picture over the pixel budget is refused with its message.
    if (const int16_t code = oCatchError([&] {
          edited = mUFOFromPNG(reinterpret_cast<const uint8_t*>(bytes.data()),
                               static_cast<int32_t>(bytes.size()), 0, 0, e.record->descent);
          edited->right = static_cast<int16_t>(std::min<int32_t>(32767, (edited->sourceWidth * 16 + sp / 2) / sp));
          edited->bottom = static_cast<int16_t>(std::min<int32_t>(32767, (edited->sourceHeight * 16 + sp / 2) / sp));
          edited->sixteenPoints = sp;
        }); code != 0) {
      if (code == kErrPictureTooLarge) oErrorDialog(code);
      oDropError();
      continue;
    }
    // The record keeps its identity (the node and this entry hold it); its content is the
    // edit's, and foreign bytes it came with no longer describe it.
    const std::string encoding = e.record->encoding;
    *e.record = std::move(*edited);
    delete edited;
    if (e.record->encoding.empty()) e.record->encoding = encoding;
    if (e.procedure) e.procedure(e.reference, node);
  }
}

void ForgetPictureEdit(mUFO* ufo) {
  std::deque<OutstandingEdit>& edits = Edits();
  for (auto it = edits.begin(); it != edits.end();)
    it = it->record == ufo ? edits.erase(it) : it + 1;
}

int32_t OutstandingEditCount() { return static_cast<int32_t>(Edits().size()); }

std::string OutstandingEditFile(int32_t i) {
  return i >= 0 && i < OutstandingEditCount() ? Edits()[static_cast<size_t>(i)].file : std::string();
}
