// Notebook printing: metrics, commands, the two styles and the page drawer.
#include "output/print_notebook.h"
#include "core/memory.h"
#include "output/picture_port.h"
#include "output/ufo.h"
#include "output/web_page_pictures.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "algebra/knowledge.h"
#include "core/assertion_log.h"
#include "core/charset.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/messages.h"
#include "expr/kinds.h"
#include "expr/rows.h"
#include "expr/tree_ops.h"
#include "notebook/command_registry.h"
#include "notebook/comments.h"
#include "notebook/dialog_seams.h"
#include "notebook/file_view.h"
#include "notebook/hilite.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "output/pagination.h"
#include "output/expression_postscript.h"
#include "output/print_session.h"
#include "platform/dialog_items.h"
#include "platform/ps_fonts.h"
#include "platform/widget.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"
#include "typeset/invalidate.h"
#include "typeset/prefs.h"
#include "typeset/size_draw.h"
#include "typeset/typeset_hooks.h"
#include "typeset/zone.h"

oPrintMetrics& PrintMetrics() {
  static oPrintMetrics m;
  return m;
}

namespace {

inline constexpr int32_t kHeaderMax = 255;

Obj** MainOf(Notebook* nb) { return nb->mainTheory; }

// The notebook laid out at the printer's scale on a measuring port of that scale; the
// measuring and drawing ports of the screen come back when it goes.
class PageScaleLayout {
 public:
  PageScaleLayout(DrawContext& dc, Notebook* nb)
      : dc_(dc), nb_(nb), savedSize_(dc.SizePort), savedDraw_(dc.DrawPort),
        port_(PrintMetrics().PageSixteenPoints, false) {
    SetUpdatePrefs(dc, &nb->prefs);
    SetSizePort(dc, &port_);
    // The printing icon rule: statement icons with bit 0 of the setting, graph icons with bit 2.
    dc.dShowIcons = (nb->prefs.iconMode & 1) ? 1 : 0;
    dc.gShowIcons = (nb->prefs.iconMode & 4) ? 1 : 0;
    DeSizeNotebook(nb);
    SizeTree(dc, MainOf(nb), 0);
    PrintMetrics().headerfontix = dc.dPlain ? dc.dPlain[0] : 0;
  }
  ~PageScaleLayout() {
    // Back at the screen's scale: the windows lay the notebook out afresh.
    DeSizeNotebook(nb_);
    if (savedSize_ != nullptr) {
      SetSizePort(dc_, savedSize_);
    } else {
      dc_.SizePort = nullptr;
      oForgetCurrentPort(&port_);
    }
    if (dc_.DrawPort != savedDraw_) dc_.DrawPort = savedDraw_;
  }
  PageScaleLayout(const PageScaleLayout&) = delete;
  PageScaleLayout& operator=(const PageScaleLayout&) = delete;

 private:
  DrawContext& dc_;
  Notebook* nb_;
  oMeasurePort* savedSize_;
  oGraphPort* savedDraw_;
  oMeasurePort port_;
};

// What a print changes for its time and puts back on every way out: the windows' drawing, the
// spacers in the tree, the notebook's changed state.
class PrintUnderWay {
 public:
  explicit PrintUnderWay(Notebook* nb) : nb_(nb), changed_(nb->changed), actions_(nb->userActions) {
    PrintMetrics().InhibitNBDrawing = 1;
    PrintMetrics().printing = 1;
  }
  ~PrintUnderWay() {
    RemoveSpacers();
    nb_->changed = changed_;
    nb_->userActions = actions_;
    PrintMetrics().InhibitNBDrawing = 0;
    PrintMetrics().printing = 0;
    PrintMetrics().hpageno = PrintMetrics().horoffset = 0;
    DeDrawNotebook(nb_);
    if (NotebookHooks().InvalidatePalette) NotebookHooks().InvalidatePalette();
  }
  PrintUnderWay(const PrintUnderWay&) = delete;
  PrintUnderWay& operator=(const PrintUnderWay&) = delete;

 private:
  Notebook* nb_;
  uint8_t changed_;
  int32_t actions_;
};

std::string gPrintFileName;  // the file name of the notebook being printed (UTF-8)

std::string ToProgramText(const std::string& utf8) {
  std::string out;
  if (!oUtf8ToMacRoman(utf8, out)) return utf8;
  return out;
}

std::string TimeText(const char* format) {
  const time_t now = oEffects().now ? oEffects().now() : time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char buffer[128];
  const size_t n = strftime(buffer, sizeof buffer, format, &local);
  return ToProgramText(std::string(buffer, n));
}

// The row a page draws: the standard style's row page - 1; the wide style's band whose first
// page is the last one at or before the page (found by halving), with the page across.
int32_t RowOfPage(int32_t page, int32_t* across) {
  oPagination& p = Pagination();
  *across = 0;
  if (!PrintMetrics().oldPrintStyle) return page - 1;
  int32_t lo = 0, hi = p.totalPageRows - 1;
  while (lo < hi) {
    const int32_t mid = (lo + hi + 1) / 2;
    if (p.pageRows[mid].page <= page - 1)
      lo = mid;
    else
      hi = mid - 1;
  }
  *across = page - 1 - p.pageRows[lo].page;
  return lo;
}

}  // namespace

uint8_t PrecalcPrinting() {
  // Measured on a context of its own; every window's context takes the page width from the
  // style all contexts share when the window readies it.
  DrawContext printer(TheDisplayStyle);
  const uint8_t isPostScript = PrecalcPrinting(printer);
  printer.style.printPageWidth = printer.PageWidthScreenUnits;
  return isPostScript;
}

uint8_t PrecalcPrinting(DrawContext& display) {
  oPoint size{0, 0};
  int32_t resolution = 72;
  uint8_t isPostScript = 0, ok = 0;
  oZone paper{};
  oGetPrinterInfo(1, &size, &resolution, &paper, &isPostScript, &ok, nullptr);
  oPrintMetrics& m = PrintMetrics();
  m.PageSixteenPoints = (2 * resolution + 4) / 9;
  if (m.PageSixteenPoints == 0) m.PageSixteenPoints = 16;
  m.paperBounds = paper;
  oPagination& p = Pagination();
  p.PageWidth = size.h;
  p.PageHeight = size.v - m.PageSixteenPoints;
  display.PageWidthScreenUnits = p.PageWidth * display.style.oScreenSixteenPoints / m.PageSixteenPoints;
  return isPostScript;
}

void DoPageSetup() {
  Session.oInSpankBaby = 1;
  const int16_t err = oCatchError([] { oDoPageSetup(); });
  Session.oInSpankBaby = 0;
  if (err) oError(err);
  PrecalcPrinting();
  // Statements wrap at the new page width.
  for (FileView* v = Session.NBViewList; v; v = v->nextView) {
    DeSizeNotebook(v->notebook);
    DeDrawNotebook(v->notebook);
  }
}

std::string acrossstr(int32_t across) {
  if (across >= 130) return "-" + std::to_string(across + 1);
  return std::string(static_cast<size_t>(across / 26 + 1), static_cast<char>('a' + across % 26));
}

std::string ExpandHeader(const char* pattern, int32_t pageIndex, int32_t across,
                         const std::string& fileName) {
  std::string out;
  auto add = [&out](const std::string& s) {
    out.append(s, 0, std::min(s.size(), static_cast<size_t>(kHeaderMax) - out.size()));
  };
  const size_t n = pattern ? strnlen(pattern, kHeaderMax) : 0;
  for (size_t i = 0; i < n && out.size() < static_cast<size_t>(kHeaderMax); ++i) {
    const char c = pattern[i];
    if (c != '?' || i + 1 >= n) {
      out.push_back(c);
      continue;
    }
    const char e = pattern[++i];
    switch (e) {
      case '?': add("?"); break;
      case 'a': if (across >= 0) add(acrossstr(across)); break;
      case 'd': add(TimeText("%x")); break;
      case 'n': add(ToProgramText(fileName)); break;
      case 'p': add(std::to_string(pageIndex + 1)); break;
      case 't': add(TimeText("%X")); break;
      default: add(std::string{'?', e}); break;
    }
  }
  return out;
}

void PaginateWide(DrawContext& dc, Obj** main) {
  oPagination& p = Pagination();
  p.pageRows.clear();
  p.maxpagesacross = std::max(1, (ObjZone(main).right - ObjZone(main).left + p.PageWidth - 1) / p.PageWidth);
  oPageFacts& facts = PageFacts();
  const int32_t first = FirstProp(main);
  const int32_t count = (*main)->count;
  const int32_t mainLeft = 0;
  p.thispage = first;
  p.vertoffset = 0;
  int32_t totalpageno = 0;
  p.vpageno = 0;
  int32_t nextpage = first;
  const int32_t mainBottom = ObjZone(main).bottom - ObjZone(main).top;
  while (p.thispage < count) {
    const int32_t bandTop = facts.zone(dc, SubObj(main, p.thispage)).top;
    // The band: rows while the next row's top stays within a page; a page break ends it.
    nextpage = NextPropRow(main, p.thispage);
    for (;;) {
      Obj** last = SubObj(main, p.thispage);
      for (int32_t i = p.thispage; i < nextpage; i = NextPropRow(main, i)) last = SubObj(main, i);
      if ((*last)->type == oKind::PageBreak || nextpage >= count) break;
      const int32_t after = NextPropRow(main, nextpage);
      const int32_t nextTop = after < count ? facts.zone(dc, SubObj(main, after)).top : mainBottom;
      if (nextTop - bandTop >= p.PageHeight) break;
      nextpage = after;
    }
    int32_t bottom = bandTop;
    int32_t widest = 0;
    for (int32_t i = p.thispage; i < nextpage; ++i) {
      Obj** s = SubObj(main, i);
      if (i > p.thispage && (*s)->type == oKind::PageBreak && (*s)->level == kInlineLevel) {
        ZeroTheSel();
        ExposeAndSelect(s);
        oError(kErrPageBreakInRow);
      }
      if ((*s)->flags & kFlagHidden) continue;
      const oZone z = facts.zone(dc, s);
      bottom = std::max(bottom, z.bottom);
      widest = std::max(widest, z.right + mainLeft);
    }
    int32_t height = bottom - bandTop;
    // The band's pages across: enough that no row reaches past their right edge.
    int32_t across = 0;
    while (widest > (across + 1) * p.PageWidth) ++across;
    while (height >= 1) {
      const int32_t h = std::min(height, p.PageHeight);
      PageRow row;
      row.firstRow = p.thispage;
      row.page = totalpageno;
      row.offset = p.vertoffset;
      p.pageRows.push_back(row);
      totalpageno += across + 1;
      height -= h;
      p.vertoffset += h;
      p.vpageno += 1;
    }
    p.thispage = nextpage;
  }
  p.totalPageRows = p.vpageno;
  PageRow closing;
  closing.firstRow = nextpage;
  closing.page = totalpageno;
  closing.offset = p.vertoffset;
  p.pageRows.push_back(closing);
  p.totalpages = totalpageno;
}

void DrawOnePage(DrawContext& dc, oGraphPort* port, int32_t page) {
  Notebook* nb = WorkingNotebook();
  if (!nb) return;
  oPrintMetrics& m = PrintMetrics();
  oPagination& p = Pagination();
  Obj** main = MainOf(nb);
  SetDrawPort(dc, port);
  int32_t across = 0;
  const int32_t r = RowOfPage(page, &across);
  if (r < 0 || r + 1 >= static_cast<int32_t>(p.pageRows.size())) return;
  const PageRow& row = p.pageRows[r];
  m.hpageno = across;
  m.horoffset = across * p.PageWidth;
  const int32_t sixteen = m.PageSixteenPoints;
  const int32_t dx = m.PSShiftForMargins.h, dy = m.PSShiftForMargins.v;
  int32_t bandHeight = p.pageRows[r + 1].offset - row.offset;
  // A page that ends inside a statement shows nothing below its end: what lies there is left out,
  // not drawn and covered, so that a PDF holds no hidden text of the next page.
  if (row.clip > 0) bandHeight = std::min(bandHeight, row.clip);
  oZone vis{0, sixteen, p.PageWidth, sixteen + bandHeight, 0, 0};
  oOffsetZone(&vis, dx, dy);
  dc.VisDrawArea = vis;
  DeDrawObj(dc, main);
  port->clipToZone(&vis);
  const oPoint at{-m.horoffset + dx, sixteen - row.offset + dy};
  DrawMainTheory(dc, main, &at);
  port->clipToZone(nullptr);
  oZone header{0, 0, p.PageWidth, sixteen, 0, 0};
  oOffsetZone(&header, dx, dy);
  port->eraseZone(&header);
  const std::string text =
      ExpandHeader(nb->prefs.headerPattern, m.oldPrintStyle ? page - 1 : r, m.oldPrintStyle ? across : -1,
                   gPrintFileName);
  // Four points below the band's middle (at the page's scale, like the indent): a baseline four
  // device units down would cut the tops of the letters at a printer's resolution.
  if (!text.empty())
    port->drawString(text.c_str(), m.headerfontix, port->portZone.left + dc.dFour + dx,
                     sixteen / 2 + port->portZone.top + dc.dFour + dy);
  if (row.clip > 0) {
    // What was drawn below the page's end is covered.
    const oZone below{vis.left, row.clip + sixteen + dy, vis.right, sixteen + p.PageHeight + vis.bottom, 0, 0};
    port->paintZone(&below, &oWhite);
  }
}

void DrawOnePageHack(oGraphPort* port, int32_t page, oPoint shift) {
  oPoint& kept = PrintMetrics().PSShiftForMargins;
  const oPoint before = kept;
  kept = shift;
  // The shift is this page's only: the print command's pages are drawn unshifted.
  struct Back {
    oPoint& kept;
    oPoint before;
    ~Back() { kept = before; }
  } back{kept, before};
  // On the print job's own context, through its page procedure: only a print lays pages out.
  if (const oPageProc& job = PrintSession().currentprintproc)
    job(port, page);
  else
    _oAssertionFailure(__FILE__, __LINE__, "DrawOnePageHack outside a print");
}

void tossintheory(Obj** theory) {
  oCheckStack();
  for (int32_t i = FirstProp(theory); i < (*theory)->count; i++) {
    Obj** s = SubObj(theory, i);
    if (!s) continue;
    if ((*s)->type == oKind::Comment) CommentPSFonts(s);
    if (IsTheory(s)) tossintheory(s);
  }
}

void CollectNotebookFonts(DrawContext& display) {
  opsResetDocFonts();
  if (display.dPlain) opsIncludeDocFont(display.dPlain[0]);
  if (display.dItalic) opsIncludeDocFont(display.dItalic[0]);
  if (display.style.oUseQurfet && display.dSymbol) opsIncludeDocFont(display.dSymbol[0]);
  Notebook* nb = WorkingNotebook();
  if (nb && nb->mainTheory) tossintheory(nb->mainTheory);
}

void InitPrintWide() {
  const char* format = oGetDText(3);
  char text[kDialogTextSize];
  snprintf(text, sizeof text, format ? format : "%d", static_cast<int>(Pagination().maxpagesacross));
  oSetDText(3, text);
}

void PrintNotebook() {
  // The document window the command's event came from.
  auto* view = dynamic_cast<FileView*>(WorkingView());
  if (!view || !view->notebook) return;
  Notebook* nb = view->notebook;
  oWorkingNotebook working(nb, view);
  oPrintMetrics& m = PrintMetrics();
  m.oldPrintStyle = nb->prefs.printStyle == 1 ? 1 : 0;
  HiliteSel(0);
  gPrintFileName = view->file.get_CFname();
  if (!oDoPrintingDialog(1, gPrintFileName.c_str())) {
    HiliteSel(1);
    return;
  }
  int16_t err = 0;
  {
    PrintUnderWay underWay(nb);
    // The job lays the notebook out and draws its pages on a context of its own: the windows'
    // measuring port, display source and icon rule stay as they were.
    DrawContext job(TheDisplayStyle);
    PrecalcPrinting(job);
    PageScaleLayout layout(job, nb);
    err = oCatchError([&] {
      if (m.oldPrintStyle)
        PaginateWide(job, MainOf(nb));
      else
        PaginateMainTheory(job, MainOf(nb));
    });
    if (err == 0) CollectNotebookFonts(job);
    if (err == 0 && m.oldPrintStyle && Pagination().maxpagesacross > 1) {
      char answers[8] = {};  // the dialog has no answers
      int32_t answer = 0;
      err = oCatchError([&] { answer = RunNotebookDialog(kPrintWideDialog, &answers); });
      if (err == 0 && answer != 1) err = kErrCancel;
    }
    if (err == 0) oPrintPages(1, gPrintFileName.c_str(), Pagination().totalpages,
                                [&](oGraphPort* port, int32_t page) { DrawOnePage(job, port, page); });
  }
  // The windows wrap at the page width of the printer the dialog left chosen.
  PrecalcPrinting();
  HiliteSel(1);
  if (err != 0) {
    if (err != kErrCancel) oErrorDialog(err);
    oDropError();
  }
}

void HilitePageMarkers(DrawContext& display, FileView* view, uint8_t on) {
  if (!view || view->pageMarkersShown == on) return;
  view->pageMarkersShown = on;
  if (display.PageWidthScreenUnits < 100 || display.PageWidthScreenUnits > 25000) {
    PrecalcPrinting(display);
    if (display.PageWidthScreenUnits < 100 || display.PageWidthScreenUnits > 25000) {
      display.PageWidthScreenUnits = 600;
      Pagination().PageWidth = 600;
    }
    // The other windows wrap at the width found here too.
    display.style.printPageWidth = display.PageWidthScreenUnits;
  }
  const int32_t step = display.PageWidthScreenUnits;
  Obj** main = view->notebook ? MainOf(view->notebook) : nullptr;
  const int32_t x0 = main ? ObjZone(main).left : 0;
  const oZone z = view->portZone;
  const int32_t unit = std::max(1, view->sixteenPoints / 16);
  view->startGhostLine(std::max(1, view->sixteenPoints / 64));
  // Markers left of the view are not drawn: the walk starts at the first one in it, so a view
  // scrolled far along a wide notebook costs no more than one at its start.
  int32_t first = std::max((step - x0 - 1) / step, 1);
  if (z.left > x0) first = std::max(first, static_cast<int32_t>((int64_t{z.left} - x0) / step));
  for (int32_t k = first;; ++k) {
    const int32_t x = x0 + k * step;
    if (x >= z.right) break;
    view->moveTo(x, z.top);
    view->line(0, 4 * unit);
    view->moveTo(x, z.bottom - 1);
    view->line(0, -4 * unit);
  }
  view->endLine();
}

void InstallOutput() {
  RegisterPlainCommand("PrintNotebook", PrintNotebook);
  RegisterPlainCommand("DoPageSetup", DoPageSetup);
  FileViewHooks().HilitePageMarkers = [](DrawContext& dc, FileView* view, uint8_t on) { HilitePageMarkers(dc, view, on); };
  FileViewHooks().InhibitNBDrawing = [] { return PrintMetrics().InhibitNBDrawing != 0; };
  NotebookHooks().PageBreaksOff = [] { PrintMetrics().drawPageBreaks = 0; };
  TypesetHooks().doingPrinting = [] { return PrintSession().oDoingPrinting != 0; };
  TypesetHooks().printingThroughPostScript = [] { return PrintSession().doingPostScript != 0; };
  DialogSeams().InitPrintWide = InitPrintWide;
  InstallPictures();
  InstallPicturePort();
  InstallExprPostScript();
  InstallWebPagePictures();
}
