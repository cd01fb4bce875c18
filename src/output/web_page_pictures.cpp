// The pictures of a notebook's web page: each shown row of the main theory drawn as when printing
// (no frame buttons, grips, caret or highlight), at twice the screen's resolution so that it
// stays sharp on fine screens, into a PNG file of the page's folder.
#include "output/web_page_pictures.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/errors.h"
#include "core/filename.h"
#include "editor/editing.h"
#include "editor/enode.h"
#include "editor/esize.h"
#include "expr/obj.h"
#include "expr/rows.h"
#include "expr/tree_ops.h"
#include "formats/web_page.h"
#include "notebook/notebook.h"
#include "output/picture_port.h"
#include "output/print_notebook.h"
#include "output/print_session.h"
#include "output/ufo.h"
#include "platform/pixmap.h"
#include "typeset/display.h"
#include "output/export_context.h"
#include "typeset/invalidate.h"
#include "typeset/prefs.h"
#include "typeset/size_draw.h"

namespace {

constexpr int32_t kPageResolution = 144;  // dots per inch: twice the screen's
constexpr oColorConf kPictLayout = 32768;
constexpr int32_t kBorder = 2;  // points of white around a row

// While alive the notebook is laid out at the pictures' scale and drawn as when printing; the
// screen's ports, area and layout come back after, on every way out.
class PictureScope {
 public:
  PictureScope(DrawContext& dc, Notebook* nb, int32_t sixteenPoints)
      : dc_(dc), nb_(nb), size_(dc.SizePort), draw_(dc.DrawPort), vis_(dc.VisDrawArea),
        printing_(PrintMetrics().printing), doing_(PrintSession().oDoingPrinting), showIcons_(dc.dShowIcons),
        graphIcons_(dc.gShowIcons), measure_(sixteenPoints, false) {
    SetUpdatePrefs(dc, &nb->prefs);
    SetSizePort(dc, &measure_);
    // The statement icons as a printed page has them.
    dc.dShowIcons = (nb->prefs.iconMode & 1) ? 1 : 0;
    dc.gShowIcons = (nb->prefs.iconMode & 4) ? 1 : 0;
    PrintMetrics().printing = 1;
    PrintSession().oDoingPrinting = 1;
    DeSizeNotebook(nb);
    SizeTree(dc, nb->mainTheory, 0);
  }
  ~PictureScope() {
    PrintMetrics().printing = printing_;
    PrintSession().oDoingPrinting = doing_;
    dc_.dShowIcons = showIcons_;
    dc_.gShowIcons = graphIcons_;
    dc_.VisDrawArea = vis_;
    dc_.DrawPort = draw_;
    if (size_ != nullptr) {
      SetSizePort(dc_, size_);
    } else {
      dc_.SizePort = nullptr;
    }
    oForgetCurrentPort(&measure_);
    DeSizeNotebook(nb_);
    DeDrawNotebook(nb_);
  }
  PictureScope(const PictureScope&) = delete;
  PictureScope& operator=(const PictureScope&) = delete;

 private:
  DrawContext& dc_;
  Notebook* nb_;
  oMeasurePort* size_;
  oGraphPort* draw_;
  oZone vis_;
  uint8_t printing_, doing_, showIcons_, graphIcons_;
  oMeasurePort measure_;
};

struct UFOOwner {
  mUFO* ufo = nullptr;
  ~UFOOwner() { oDisposeUFO(ufo); }
};

std::vector<WebPagePicture> WebPagePictures(DrawContext& dc, Obj** main, const std::string& folder, bool write) {
  std::vector<WebPagePicture> pictures;
  Notebook* nb = main ? GetObjNotebook(main) : nullptr;
  if (nb == nullptr) return pictures;
  std::error_code failed;
  if (write) std::filesystem::create_directories(folder, failed);
  if (failed) {
    oErrorAuxString(folder.c_str());
    oError(static_cast<int16_t>(failed.value() ? failed.value() : EIO));
  }
  const int32_t sp = oPictSixteenPoints(kPageResolution);
  PictureScope scope(dc, nb, sp);
  const int32_t border = kBorder * sp / 16;
  int32_t n = 0;
  for (int32_t i = FirstProp(main); i < (*main)->count; i = NextPropRow(main, i)) {
    Obj** row = SubObj(main, i);
    if (row == nullptr || ((*row)->flags & kFlagHidden) || (*row)->type == oKind::PageBreak) continue;
    oZone z{};
    GetGlobalCoords(dc, row, &z);
    if (z.right <= z.left || z.bottom <= z.top) continue;
    // A comment is text on the page: it gets no picture.
    if ((*row)->type == oKind::Comment) {
      pictures.push_back({row, {}, 0, 0, 0});
      continue;
    }
    // From the notebook's left edge, so that a row keeps its indent on the page.
    oZone area{std::min(0, z.left) - border, z.top - border, z.right + border, z.bottom + border, 0, 0};
    // Whole points, so that the page shows the pixels at exactly half their size.
    const int32_t perPoint = sp / 16;
    area.right += (perPoint - (area.right - area.left) % perPoint) % perPoint;
    area.bottom += (perPoint - (area.bottom - area.top) % perPoint) % perPoint;
    const oZone frame{0, 0, area.right - area.left, area.bottom - area.top, 0, 0};
    char name[32];
    std::snprintf(name, sizeof name, "statement-%03d.png", static_cast<int>(++n));
    pictures.push_back({row, name, frame.right * 16 / sp, frame.bottom * 16 / sp, 0});
    if (!write) continue;
    UFOOwner picture;
    {
      oPictPort pict(dc, frame, kPictLayout, 0, 0, kPageResolution);
      if (oPixMap* port = pict.port()) {
        SetDrawPort(dc, port);
        // Only the row's own band is drawn: the border around it stays white, whatever of the
        // rows above and below (a root's bar, a frame's edge, a band of colour) reaches into it.
        const oZone band{0, z.top - area.top, frame.right, z.bottom - area.top, 0, 0};
        dc.VisDrawArea = band;
        port->clipToZone(&band);
        DeDrawObj(dc, main);
        const oPoint at{-area.left, -area.top};
        DrawMainTheory(dc, main, &at);
        dc.DrawPort = nullptr;
      }
      picture.ufo = pict.finishUFO();
    }
    oMakeUFOFile(oFilename(folder, name), picture.ufo);
  }
  return pictures;
}

// A comment's math at the page's resolution, drawn from a copy so that the comment's own
// layout stays as it is.
WebPagePicture MathPicture(DrawContext& dc, eExpr* math, const std::string& folder, const std::string& file,
                           bool write) {
  WebPagePicture out;
  out.file = file;
  std::unique_ptr<eExpr> copy(eDuplicate(math));
  const int32_t saved = PictureResolution;
  PictureResolution = kPageResolution;
  UFOOwner picture;
  const int16_t code = oCatchError([&] { picture.ufo = ExprToUFO(dc, copy.get(), oWhite, 0); });
  PictureResolution = saved;
  if (code) oError(code);
  if (picture.ufo == nullptr) return out;
  out.width = picture.ufo->right - picture.ufo->left;
  out.height = picture.ufo->bottom - picture.ufo->top;
  out.descent = picture.ufo->descent;
  if (!write) return out;
  std::error_code failed;
  std::filesystem::create_directories(folder, failed);
  if (failed) {
    oErrorAuxString(folder.c_str());
    oError(static_cast<int16_t>(failed.value() ? failed.value() : EIO));
  }
  oMakeUFOFile(oFilename(folder, file), picture.ufo);
  return out;
}

}  // namespace

void InstallWebPagePictures() {
  // The page's pictures are laid out and drawn on a context of their own: the windows' stay as
  // they were.
  WebPageHooks().pictures = [](Obj** main, const std::string& folder, bool write) {
    Notebook* nb = main ? GetObjNotebook(main) : nullptr;
    ExportContext pictures(nb ? &nb->prefs : nullptr);
    return WebPagePictures(pictures.dc(), main, folder, write);
  };
  WebPageHooks().mathPicture = [](eExpr* math, const std::string& folder, const std::string& file, bool write) {
    // A comment's editor tree reads no display source: the built-in one serves.
    ExportContext picture(nullptr);
    return MathPicture(picture.dc(), math, folder, file, write);
  };
}
