// Recovery copies of notebooks with unsaved changes.
#include "notebook/recovery.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "core/charset.h"
#include "core/effects.h"
#include "core/file_claims.h"
#include "core/errors.h"
#include "core/file_streams.h"
#include "core/file_types.h"
#include "core/messages.h"
#include "core/program_folders.h"
#include "core/trace_log.h"
#include "notebook/file_view.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "platform/host/host.h"

namespace {

constexpr const char* kCopySuffix = ".vnb";
// Beside each copy, the notebook it stands for: its full path ended by a zero byte (the one
// byte no file name holds: a name may hold line feeds), then "untitled" for a notebook that
// has no file yet.
constexpr const char* kOriginSuffix = ".origin";

uint32_t Now() { return oHost().tickCount(); }

// 64-bit FNV-1a: copies of notebooks of the same name in different folders stay apart.
uint64_t PathHash(const std::string& path) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : path) h = (h ^ c) * 1099511628211ull;
  return h;
}

oFilename OriginFileOf(const oFilename& copy) {
  std::string name = copy.get_CFname();
  name.replace(name.size() - std::string(kCopySuffix).size(), std::string::npos, kOriginSuffix);
  return oFilename(copy.folder(), name);
}

bool MakeFolder(const std::string& path) {
  std::error_code ignored;
  std::filesystem::create_directories(path, ignored);
  // Recovery copies are the user's private work.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
  return std::filesystem::is_directory(path, ignored);
}

// Modification time, 0 for a file that is not there.
struct timespec ModifiedAt(const oFilename& file) {
  struct stat st;
  if (stat(file.fullPath().c_str(), &st) != 0) return {};
  return st.st_mtim;
}

bool Before(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

void WriteOrigin(const oFilename& copy, FileView* view) {
  oOFileStream* s = oNewOFileStream(OriginFileOf(copy), true);
  std::string record = view->file.fullPath();
  record += '\0';
  if (view->untitled) record += "untitled";
  s->putBytes(record.data(), static_cast<int32_t>(record.size()));
  s->close();
}

// The path and flag of an origin record; false for a record that names no notebook.
bool ParseOrigin(const std::string& record, std::string* path, std::string* flag) {
  const size_t end = record.find('\0');
  if (end != std::string::npos) {
    *path = record.substr(0, end);
    *flag = record.substr(end + 1);
  } else {
    // Records of earlier versions end the path with a line feed: taken only where that cannot
    // have cut a name short (no other line feed than the ones ending path and flag).
    const size_t cut = record.find('\n');
    if (cut == std::string::npos) return false;
    *path = record.substr(0, cut);
    *flag = record.substr(cut + 1);
    if (*flag == "untitled\n") flag->pop_back();
    if (!flag->empty() && *flag != "untitled") return false;
  }
  return !path->empty() && (*path)[0] == '/';
}

bool ReadOrigin(const oFilename& copy, RecoveryCopy* out) {
  std::ifstream in(OriginFileOf(copy).fullPath(), std::ios::binary);
  const std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string path, flag;
  if (!ParseOrigin(record, &path, &flag)) return false;
  const size_t slash = path.rfind('/');
  out->copy = copy;
  out->origin = oFilename(slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1));
  out->untitled = flag == "untitled";
  return true;
}

void DeleteCopy(const oFilename& copy) {
  oCatchError([&] {
    oDeleteFile(copy);
    oDeleteFile(OriginFileOf(copy));
  });
  oDropError();
}

// Names a notebook's copy may take: its own, then numbered ones for the same notebook open in
// other running copies of the program at the same time.
constexpr int32_t kCopyNames = 8;

oFilename NumberedCopy(const oFilename& copy, int32_t number) {
  if (number == 1) return copy;
  std::string name = copy.get_CFname();
  name.insert(name.size() - std::string(kCopySuffix).size(), "-" + std::to_string(number));
  return oFilename(copy.folder(), name);
}

// The name of view's copy, claimed for this process before anything of the copy is on the disk,
// so that another running copy of the program never sees it unclaimed and takes it for
// abandoned: the name the view holds, else the first that no other running copy holds. The new
// claim comes back in *claim (none where the view holds the name already, or where claims
// cannot be made at all). False when other running copies hold every name.
bool ClaimCopyName(FileView* view, oFilename* copy, std::unique_ptr<oFileClaim>* claim) {
  const oFilename own = RecoveryCopyOf(view->file);
  for (int32_t number = 1; number <= kCopyNames; ++number) {
    const oFilename name = NumberedCopy(own, number);
    *copy = name;
    if (view->recoveryClaim && view->recoveryCopy.equals(name)) return true;
    auto made = std::make_unique<oFileClaim>();
    int32_t holder = 0;
    if (made->claim(name, &holder)) {
      *claim = std::move(made);
      return true;
    }
    if (holder < 0) return true;
  }
  return false;
}

}  // namespace

std::string RecoveryFolder() { return oStateFolderPath() + "/Recovery"; }

oFilename RecoveryCopyOf(const oFilename& origin) {
  const std::string path = origin.fullPath();
  // The notebook's name (without its extension) keeps the folder readable.
  std::string stem = origin.get_CFname();
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, kCopySuffix) == 0) stem.resize(stem.size() - 4);
  stem = stem.substr(0, oUtf8Cut(stem, 100));
  char hash[24];
  std::snprintf(hash, sizeof hash, "-%016llx", static_cast<unsigned long long>(PathHash(path)));
  return oFilename(RecoveryFolder(), stem + hash + kCopySuffix);
}

int16_t WriteRecoveryCopy(FileView* view) {
  Notebook* nb = view->notebook;
  if (!nb || !nb->changed) return 0;
  if (!view->recoveryCopy.get_CFname().empty() && nb->userActions == view->recoveryActions &&
      view->recoveryCopy.exists())
    return 0;
  if (!MakeFolder(RecoveryFolder())) return kErrFileNotFound;
  oFilename copy;
  std::unique_ptr<oFileClaim> claim;
  view->recoveryTicks = Now();
  if (!ClaimCopyName(view, &copy, &claim)) {
    oTrace("recovery copy of %s not written: other copies of the program hold its names",
           view->file.fullPath().c_str());
    return 0;
  }
  // Never the notebook itself, whatever the folders are called.
  if (copy.equals(view->file) || copy.equals(view->openedFile)) return 0;
  int16_t code = oCatchError([&] { WriteOrigin(copy, view); });
  if (code == 0) code = WriteNotebookFile(nb, copy, view);
  if (code != 0) {
    oTrace("recovery copy %s not written (%d)", copy.fullPath().c_str(), code);
    oDropError();
    return code;
  }
  // A retitled view (Save As, a recovered untitled one) leaves its older copy behind.
  if (!view->recoveryCopy.equals(copy) && !view->recoveryCopy.get_CFname().empty()) DeleteCopy(view->recoveryCopy);
  view->recoveryCopy = copy;
  view->recoveryActions = nb->userActions;
  if (claim) view->recoveryClaim = std::move(claim);
  return 0;
}

void ClaimRecoveryCopy(FileView* view) {
  auto claim = std::make_unique<oFileClaim>();
  int32_t holder = 0;
  if (claim->claim(view->recoveryCopy, &holder))
    view->recoveryClaim = std::move(claim);
  else
    view->recoveryClaim.reset();
}

void RecoveryIdle() {
  const uint32_t now = Now();
  for (FileView* v = Session.NBViewList; v; v = v->nextView)
    if (v->notebook && v->notebook->changed && now - v->recoveryTicks >= kRecoveryTicks)
      WriteRecoveryCopy(v);
}

void WriteAllRecoveryCopies() {
  for (FileView* v = Session.NBViewList; v; v = v->nextView) WriteRecoveryCopy(v);
}

void DropRecoveryCopy(FileView* view) {
  if (!view->recoveryCopy.get_CFname().empty()) DeleteCopy(view->recoveryCopy);
  view->recoveryClaim.reset();
  view->recoveryCopy = oFilename();
  view->recoveryActions = -1;
  view->recoveryTicks = Now();
}

std::vector<RecoveryCopy> PendingRecoveryCopies() {
  std::vector<std::pair<struct timespec, RecoveryCopy>> found;
  const std::string folder = RecoveryFolder();
  DIR* dir = opendir(folder.c_str());
  if (!dir) return {};
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir)) names.push_back(e->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  const std::string suffix = kCopySuffix;
  for (const std::string& name : names) {
    if (name[0] == '.' || name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const oFilename copy(folder, name);
    RecoveryCopy r;
    if (!ReadOrigin(copy, &r)) continue;
    // Held by the running copy of the program that writes it.
    oFileClaim probe;
    int32_t holder = 0;
    if (!probe.claim(copy, &holder) && holder >= 0) continue;
    probe.release();
    // Its notebook is open in another running copy of the program: the copy is that one's.
    if (!r.untitled && !probe.claim(r.origin, &holder) && holder >= 0) continue;
    probe.release();
    const struct timespec copied = ModifiedAt(copy);
    if (r.origin.exists() && !Before(ModifiedAt(r.origin), copied)) {
      // The notebook was saved after the copy was made: the copy has nothing to add.
      DeleteCopy(copy);
      continue;
    }
    found.emplace_back(copied, r);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return Before(a.first, b.first); });
  std::vector<RecoveryCopy> out;
  for (auto& f : found) out.push_back(f.second);
  return out;
}

void OfferRecoveryCopies() {
  for (const RecoveryCopy& r : PendingRecoveryCopies()) {
    std::string name;
    oUtf8ToMacRoman(r.origin.get_CFname(), name);
    const char* format = oGetString(kMsgRecoveryOffer);
    char question[512];
    std::snprintf(question, sizeof question, format ? format : "%s", name.c_str());
    const int16_t hit =
        oEffects().alert ? oEffects().alert(kRecoveryDialog, 0, question) : 1;
    if (hit != 1) {
      DeleteCopy(r.copy);
      continue;
    }
    FileView* view = nullptr;
    const int16_t code = oCatchError([&] { view = RecoverNotebook(r.copy, r.origin, r.untitled); });
    if (code != 0) {
      // The copy stays for another try; the error names it.
      oErrorDialog(code);
      oDropError();
    }
  }
}
