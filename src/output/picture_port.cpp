// Making pictures: the recording port, expression pictures and Copy as Picture.
#include "output/picture_port.h"

#include <algorithm>
#include <memory>

#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/output_streams.h"
#include "editor/echar.h"
#include "editor/edxstring.h"
#include "editor/enode.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "expr/kinds.h"
#include "expr/rows.h"
#include "expr/tree_ops.h"
#include "formats/expr_encoding.h"
#include "formats/mathtype_import.h"
#include "commands/clipboard_commands.h"
#include "notebook/comment_editing.h"
#include "notebook/hilite.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "output/export_context.h"
#include "output/print_notebook.h"
#include "output/print_session.h"
#include "output/ufo.h"
#include "platform/fonts.h"
#include "platform/pasteboard.h"
#include "platform/pixmap.h"
#include "typeset/display.h"
#include "typeset/graph_port.h"
#include "typeset/invalidate.h"
#include "typeset/size_draw.h"
#include "typeset/zone.h"

namespace {
constexpr int32_t kPictBorder = 2;  // points of empty border around an expression picture
constexpr int16_t kMsgFontSize = 13120;
}  // namespace

// The pixels that sixteen points take, 16 * resolution / 72, rounded to the nearest: 72 gives 148
// / 9 = 16, and 300 gives 604 / 9 = 67. A resolution of zero or less counts as 72.
int32_t oPictSixteenPoints(int32_t resolution) {
  return resolution > 0 ? (2 * resolution + 4) / 9 : 16;
}

// Only flag 1 makes value the picture's descent, clamped to 16 bits; otherwise the descent is 0.
// The pixmap may be missing afterwards, so users check port() before drawing.
oPictPort::oPictPort(DrawContext& dc, const oZone& zone, oColorConf layout, uint8_t flag, int32_t value,
                     int32_t resolution)
    : dc_(dc),
      resolution_(resolution > 0 ? resolution : 72),
      descent_(flag == 1 ? static_cast<int16_t>(std::clamp<int32_t>(value, -32768, 32767)) : 0) {
  oZone z = zone;
  pm_.reset(oNewPixMap(&z, oPictSixteenPoints(resolution), layout ? layout : kConfPlatform32));
  if (pm_) {
    pm_->setColors(&oBlack, &oWhite);
    pm_->eraseZone(&pm_->portZone);
  }
}

// Takes the pixmap out of the current port and the context before it is freed, so that neither
// keeps a dangling pointer. After finishUFO there is nothing left to do, and the destructor's call
// returns at once.
void oPictPort::forget() {
  if (!pm_) return;
  oForgetCurrentPort(pm_.get());
  if (dc_.DrawPort == pm_.get()) dc_.DrawPort = nullptr;
}

oPictPort::~oPictPort() { forget(); }

// Ends the recording: the pixmap is gone afterwards, and the caller owns the record. Without a
// pixmap the record is an empty picture of 0 by 0.
mUFO* oPictPort::finishUFO() {
  if (!pm_) return mUFOFromPixels(nullptr, 0, 0, 0, 16, descent_, {});
  uint8_t* base = nullptr;
  int32_t rowBytes = 0;
  pm_->get24Data(&base, &rowBytes);
  if (!base) oError(kErrMemFull);
  // get24Data gives (0, r, g, b) pixels: the record's own layout.
  mUFO* ufo = mUFOFromPixels(base, pm_->portWidth, pm_->portHeight, rowBytes, pm_->sixteenPoints,
                             descent_, {});
  pm_->set24Data(base, true);
  forget();
  pm_.reset();
  return ufo;
}

void SetupZones(const oZone* zone, oZone* points, oZone* framed, oZone* framedPoints,
                int32_t* length) {
  // The zone must be measured at PictureResolution, which is read here as a global and divides, so
  // it must not be 0. Half a unit is taken from left and top and added to the others, so that
  // rounding does not cut into the contents.
  const int32_t R = PictureResolution, h = R / 2;
  const oZone& Z = *zone;
  oZone P{(72 * Z.left - h) / R,  (72 * Z.top - h) / R,  (72 * Z.right + h) / R,
          (72 * Z.bottom + h) / R, (72 * Z.math + h) / R, (72 * Z.base + h) / R};
  *length = (72 * *length + h) / R;
  *points = P;
  P.left -= kPictBorder;
  P.top -= kPictBorder;
  P.right += kPictBorder;
  P.bottom += kPictBorder;
  P.math += kPictBorder;
  P.base += kPictBorder;
  *framedPoints = P;
  // The border in pixels, rounded: 2 at 72 dpi and 636 / 72 = 8 at 300. math counts down from the
  // top, so it grows by the border as the top moves up and the axis stays in place.
  const int32_t b = (R * kPictBorder + 36) / 72;
  *framed = {Z.left - b, Z.top - b, Z.right + b, Z.bottom + b, Z.math + b, Z.base + b};
}

namespace {
// Lays the tree out at sixteen points; its zone and em.
void layOut(DrawContext& dc, eExpr* tree, int32_t sixteenPoints, oZone* zone, int32_t* em) {
  // The sizes are left in the tree itself, so the latest call decides the scale at which it is
  // drawn.
  oMeasurePort port(sixteenPoints, false);
  RetroSizeExpr(dc, tree, &port);
  *zone = tree->zone;
  *em = tree->em;
}

std::string encodingOf(DrawContext& dc, eExpr* tree, oColor background, uint8_t transparent) {
  oOMemoryStream out(256);
  WriteEncoding(dc.style, &out, tree, "\n", background, transparent, 1, 1, 0);
  return std::string(out.buffer, static_cast<size_t>(out.position - out.buffer));
}
}  // namespace

// Lays the tree out three times: at 72 dpi for the descent, at the picture's resolution for the
// frame and the drawing, and last at the scale its editor expects. The caller owns the record.
mUFO* ExprToUFO(DrawContext& dc, eExpr* tree, oColor background, uint8_t keepBackground) {
  if (PictureResolution < 36 || PictureResolution > 1200) PictureResolution = 72;
  if (PostScriptResolution < 300 || PostScriptResolution > 2400) PostScriptResolution = 300;
  const int32_t R = PictureResolution;
  // The descent, in points, from the layout at the screen's scale.
  oZone Z{};
  int32_t em = 0;
  layOut(dc, tree, 16, &Z, &em);
  // SetupZones reads this global, and the layout just made is at 72 dpi. The real resolution is
  // put back before the second layout.
  PictureResolution = 72;
  oZone A{}, F{}, P{};
  int32_t V = em;
  SetupZones(&Z, &A, &F, &P, &V);
  PictureResolution = R;
  // What lies below the math axis, less a quarter em rounded. A frame 30 high with math 14 and an
  // em of 12 gives 30 - 14 - 3 = 13.
  const int32_t descent = (F.bottom - F.top - F.math) - (V + 2) / 4;
  // The frame at the picture's resolution.
  oZone Z2{};
  int32_t em2 = 0;
  layOut(dc, tree, oPictSixteenPoints(R), &Z2, &em2);
  oZone A2{}, F2{}, P2{};
  SetupZones(&Z2, &A2, &F2, &P2, &em2);
  oPictPort pict(dc, F2, kConfPlatform32, 1, descent, R);
  if (oPixMap* port = pict.port()) {
    port->setColors(nullptr, &background);
    // The port starts out white; keepBackground leaves it so, and otherwise the background colour
    // covers it.
    if (!keepBackground) port->eraseZone(&port->portZone);
    const uint8_t savedPrint = ePrintDrawing, savedDoing = PrintSession().oDoingPrinting;
    ePrintDrawing = 1;
    PrintSession().oDoingPrinting = 1;
    // An error is caught so that both printing flags are restored first, and is raised again after
    // that.
    const int16_t code = oCatchError([&] { DrawExpr(dc, tree, port, 0, 0, 0, 0, 0, 0); });
    ePrintDrawing = savedPrint;
    PrintSession().oDoingPrinting = savedDoing;
    if (code) oError(code);
  }
  // Once shown, the font trouble is over: later pictures do not report it again.
  if (mHadFontSizeError) {
    mHadFontSizeError = 0;
    oInfoDialog(kMsgFontSize);
  }
  mUFO* ufo = pict.finishUFO();
  // The encoding lets UFOContent rebuild the expression from the picture later.
  ufo->encoding = encodingOf(dc, tree, background, keepBackground);
  // Back at the screen's scale for the editor that owns the tree.
  oZone back{};
  int32_t backEm = 0;
  layOut(dc, tree, dc.SizePort ? dc.SizePort->sixteenPoints : 16, &back, &backEm);
  return ufo;
}

// Reads the expression back from the encoding or, without one, from the foreign bytes. Answers
// null when neither decodes; otherwise the caller owns the tree. The background globals are reset
// first, so that an earlier picture's values do not linger.
eExpr* UFOContent(mUFO* ufo) {
  DecodedBackColor = oWhite;
  DecodedBackTransparent = 1;
  if (!ufo) return nullptr;
  const std::string& text = !ufo->encoding.empty() ? ufo->encoding : ufo->pict;
  if (text.empty()) return nullptr;
  if (eExpr* tree = TextToTree(text.data(), static_cast<int32_t>(text.size()))) return tree;
  // A foreign picture may carry an equation editor's equation in a picture comment instead.
  if (!ufo->encoding.empty() || ufo->pict.size() > 0x7FFFFFFF) return nullptr;
  const auto* bytes = reinterpret_cast<const uint8_t*>(ufo->pict.data());
  int32_t start = 0, length = 0;
  if (!FindMathTypeInPicture(bytes, static_cast<int32_t>(ufo->pict.size()), &start, &length)) return nullptr;
  // An equation without contents is freed here and counts as none.
  std::unique_ptr<eSimpString> equation(MathTypeToTree(bytes + start, length));
  if (equation->count == 0) return nullptr;
  return equation.release();
}

// As UFOContent, but an empty string stands in for a picture without an expression.
eExpr* UFOToExpr(mUFO* ufo) {
  eExpr* tree = UFOContent(ufo);
  return tree ? tree : eNewString(0);
}

// The zone relative to the main theory's top left corner. It stays unshifted for the main theory
// itself, or while that has no valid size.
void GetGlobalCoords(DrawContext& dc, Obj** node, oZone* out) {
  SettWhere(dc, node);
  *out = dc.tWhere;
  Obj** main = WorkingNotebook() ? WorkingNotebook()->mainTheory : nullptr;
  if (main && node != main && ((*main)->flags & kFlagSizeValid))
    oOffsetZone(out, -ObjZone(main).left, -ObjZone(main).top);
}

// Unites the zones of the selection, then draws the main theory into a 72 dpi port shifted so that
// this area fills the frame.
void CopySelAsPictToClipboard() {
  Notebook* nb = WorkingNotebook();
  if (!nb || !WorkingSel() || !WorkingSel()[0].obj) return;
  // The picture is laid out and drawn on a context of its own: the window's stays as it was.
  ExportContext picture(&nb->prefs);
  DrawContext& dc = picture.dc();
  Obj** main = nb->mainTheory;
  int32_t entries = 0;
  for (Sel* s = WorkingSel(); s->obj; ++s) ++entries;
  oZone area{};
  bool first = true;
  for (Sel* s = WorkingSel(); s->obj; ++s) {
    Obj** node = s->obj;
    if ((*node)->type == oKind::Parens && (*node)->count > 0 && SubObj(node, 0)) node = SubObj(node, 0);
    // A single entry is measured by itself, while several are each widened to their whole
    // statement.
    if (entries > 1 && !IsProp(node)) node = GetObjProp(node);
    if (!node) continue;
    oZone z{};
    GetGlobalCoords(dc, node, &z);
    if (first) {
      area = z;
      first = false;
    } else {
      oUnionZone(&area, &area, &z);
    }
    Obj** prop = IsProp(node) ? node : GetObjProp(node);
    if (!prop || ((*prop)->flags & kFlagCollapsed)) continue;
    Obj** theory = (*prop)->parent;
    if (!theory) continue;
    // A statement's children follow it directly in the theory, up to end. Hidden ones add nothing
    // to the area.
    const int32_t end = PropAndKids(theory, (*prop)->index);
    for (int32_t i = (*prop)->index + 1; i < end; ++i) {
      Obj** kid = SubObj(theory, i);
      if (!kid || ((*kid)->flags & kFlagHidden)) continue;
      GetGlobalCoords(dc, kid, &z);
      oUnionZone(&area, &area, &z);
    }
  }
  // Nothing measurable was selected, and the clipboard keeps what it has.
  if (first || area.right <= area.left || area.bottom <= area.top) return;
  const int32_t border = 2;  // points, at 72 dpi one unit each
  const oZone frame{0, 0, area.right - area.left + 2 * border, area.bottom - area.top + 2 * border, 0,
                    0};
  HiliteSel(0);
  mUFO* ufo = nullptr;
  {
    oPictPort pict(dc, frame, 32768, 0, 0, 72);
    const uint8_t savedPrinting = PrintMetrics().printing, savedDoing = PrintSession().oDoingPrinting;
    const int16_t code = oCatchError([&] {
      if (!pict.port()) return;
      SetDrawPort(dc, pict.port());
      PrintMetrics().printing = 1;
      PrintSession().oDoingPrinting = 1;
      dc.VisDrawArea = frame;
      DeDrawObj(dc, main);
      // Moves the area's corner to the border: a left of 50 gives -48, so the area starts at 2.
      const oPoint at{border - area.left, border - area.top};
      DrawMainTheory(dc, main, &at);
    });
    PrintMetrics().printing = savedPrinting;
    PrintSession().oDoingPrinting = savedDoing;
    // The pictures drawn at the picture's scale are not the windows'.
    DeDrawObj(dc, main);
    if (code) {
      // The highlight comes back on this path too, before the error is raised.
      HiliteSel(1);
      oError(code);
    }
    ufo = pict.finishUFO();
  }
  // The record stays this function's own even after going to the clipboard, and is disposed of
  // also when copying raises an error.
  struct Owner {
    mUFO* u;
    ~Owner() { oDisposeUFO(u); }
  } owner{ufo};
  if (oStartToCopy()) oSetClipboardUFO(ufo);
  oFlushCopy();
  HiliteSel(1);
}

void InstallPicturePort() {
  // Comment editing and the clipboard commands reach the picture code through these hooks, so they
  // must be set before either makes or reads a picture.
  CommentCopy().exprToUFO = [](eExpr* tree, oColor background, uint8_t keep) {
    // The comment's editor tree reads no display source: the built-in one serves.
    ExportContext picture(nullptr);
    return ExprToUFO(picture.dc(), tree, background, keep);
  };
  CommentCopy().setClipboardUFO = oSetClipboardUFO;
  CommentCopy().getClipboardUFO = oGetClipboardUFO;
  CommentCopy().ufoContent = UFOContent;
  ClipboardSeams().copySelAsPict = CopySelAsPictToClipboard;
}
