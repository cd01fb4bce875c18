// The printing session over the host's print service.
#include "output/print_session.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/messages.h"
#include "output/vector_port.h"
#include "platform/dialog_engine.h"
#include "platform/graphics.h"
#include "platform/host/host.h"
#include "typeset/color.h"

oOutputPort::~oOutputPort() {
  // A page that unwound leaves its port and stream: they go without writing more.
  delete psPort;
  delete psStream;
}

oPostScriptPort* oOutputPort::newPostScriptPort(const oZone* zone, const oPoint* origin, int32_t sp,
                                                int32_t rotation, EmbedStream::Sink sink) {
  closePostScriptPort(false);
  psStream = new EmbedStream(std::move(sink));
  psPort = oNewPostScriptPort(psStream, zone, origin, sp, rotation, 1, 0);
  return psPort;
}

void oOutputPort::closePostScriptPort(bool writeTrailer) {
  if (psPort) {
    if (writeTrailer) psPort->writeTrailer();
    delete psPort;
    psPort = nullptr;
  }
  if (psStream) {
    EmbedStream* stream = psStream;
    psStream = nullptr;
    std::unique_ptr<EmbedStream> owned(stream);
    if (writeTrailer) stream->close();
  }
}
PrinterPort::~PrinterPort() = default;

oPrintSession& PrintSession() {
  static oPrintSession s;
  return s;
}

void ResetPrintSession() { PrintSession() = oPrintSession{}; }

namespace {

inline constexpr int16_t kNowPrintingDialog = 800;

void DefaultRectangle(oPrintSession& s) {
  s.adjPage[0] = 72;
  s.adjPage[1] = 72;
  s.adjPage[2] = 720;
  s.adjPage[3] = 540;
  s.paperWidth = 612;
  s.paperHeight = 792;
  s.HiResRes = 72;
}

// The page rectangle of the service's format, in units of currentQDres.
void RefreshPageRect() {
  oPrintSession& s = PrintSession();
  if (!s.hPrint) {
    DefaultRectangle(s);
    return;
  }
  const oHostPageFormat f = oHost().pageFormat();
  const double k = s.currentQDres / 72.0;
  s.adjPage[0] = f.top * k;
  s.adjPage[1] = f.left * k;
  s.adjPage[2] = f.bottom * k;
  s.adjPage[3] = f.right * k;
  s.paperWidth = f.paperWidth;
  s.paperHeight = f.paperHeight;
}

// The error rule: a failure is shown once (the same code twice in a row is shown once); true
// when there was one. A cancel is the user's own and shows nothing.
bool ErrorRule(int16_t e) {
  oPrintSession& s = PrintSession();
  if (e == -43) e = kErrPrintingUnavailable;
  if (e != 0 && e != s.lasterror && e != kErrCancel && e != kErrPrintAborted) oErrorDialog(e);
  s.lasterror = e;
  return e != 0;
}

// Dialog 800 while the job runs.
class NowPrinting {
 public:
  NowPrinting() {
    if (oCatchError([] { mOpenDialog(kNowPrintingDialog, -1, -1, -1, nullptr, nullptr); }) != 0) {
      oDropError();
      return;
    }
    open_ = true;
    oHostEvent none;
    int16_t ignored = 0;
    mFilterProc(&none, &ignored);  // draws it
    mShowDialog();
  }
  ~NowPrinting() {
    if (open_) mCloseDialog();
  }
  NowPrinting(const NowPrinting&) = delete;
  NowPrinting& operator=(const NowPrinting&) = delete;

 private:
  bool open_ = false;
};

// The pages of the session's ranges, counted from 0, in order. The last page chosen may lie past
// the job's end: the job ends with its own last page.
std::vector<int32_t> PagesToPrint() {
  oPrintSession& s = PrintSession();
  std::vector<oHostPageRange> ranges = oHost().printRanges();
  if (ranges.empty()) ranges.push_back({1, s.npages});
  std::vector<int32_t> pages;
  for (const oHostPageRange& r : ranges)
    for (int32_t p = std::max(r.first, 1) - 1; p < std::min(r.last, s.npages); ++p) pages.push_back(p);
  return pages;
}

// Page p (from 0) drawn on a raster of the page rectangle at the job's resolution, on a port of
// sixteen units per 16 points: the new surface, or null with *err set.
cairo_surface_t* DrawRasterPage(int32_t p, int32_t w, int32_t h, int32_t sixteen, int16_t* err) {
  oPrintSession& s = PrintSession();
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    *err = -108;
    return nullptr;
  }
  {
    PrinterPort port(image, oZone{0, 0, w, h, 0, 0}, sixteen, 0, 0);
    port.setColors(&oBlack, &oWhite);
    const oZone all{0, 0, w, h, 0, 0};
    port.eraseZone(&all);
    s.oDoingPrinting = 1;
    *err = oCatchError([&] { s.currentprintproc(&port, p + 1); });
    if (*err) oDropError();
    mResetThePort();
    s.oDoingPrinting = 0;
  }
  if (*err) {
    cairo_surface_destroy(image);
    return nullptr;
  }
  cairo_surface_flush(image);
  return image;
}

// A one-pixel surface: the job's printer port draws nothing itself when pages go through
// PostScript.
struct oImage1x1 {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  ~oImage1x1() { cairo_surface_destroy(surface); }
};

std::string Num(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", x);
  for (char* c = buf; *c; ++c)
    if (*c == ',') *c = '.';
  return buf;
}

// The job as one PostScript document: the embedded fonts in its prolog, then each page's own
// document placed on the page rectangle. 0 or the error that stopped it.
int16_t PrintDocPostScript(oHostPostScriptJob& job, const std::string& title) {
  oPrintSession& s = PrintSession();
  const int32_t w = static_cast<int32_t>(s.adjPage[3] - s.adjPage[1]);
  const int32_t h = static_cast<int32_t>(s.adjPage[2] - s.adjPage[0]);
  if (w <= 0 || h <= 0) return kErrPrintingUnavailable;
  const std::vector<int32_t> pages = PagesToPrint();
  const double toPoints = 72.0 / s.currentQDres;
  // The page's document maps its units to points by its sixteen points, which is rounded: the
  // page's own scale brings them back to the job's dots exactly, as the raster pages have them.
  const int32_t sixteen = s.currentQDres * 16 / 72;
  const double fix = toPoints * sixteen / 16.0;
  auto put = [&](const std::string& text) {
    const int16_t e = job.write(text.data(), text.size());
    if (e) oError(e);
  };
  oImage1x1 none;
  PrinterPort printerport(none.surface, oZone{0, 0, 1, 1, 0, 0}, sixteen, 0, 0);
  return oCatchError([&] {
    put("%!PS-Adobe-3.0\n");
    put("%%Creator: " + oNameAndVersion() + "\n");
    put("%%Title: " + title + "\n");
    put("%%Pages: " + std::to_string(pages.size()) + "\n");
    put("%%BoundingBox: 0 0 " + std::to_string(static_cast<int32_t>(s.paperWidth)) + " " +
        std::to_string(static_cast<int32_t>(s.paperHeight)) + "\n");
    put("%%EndComments\n%%BeginProlog\n");
    put(EmbeddedFontsProlog());
    put("%%EndProlog\n");
    // The paper the pages were laid out for.
    put("%%BeginSetup\n<< /PageSize [" + std::to_string(static_cast<int32_t>(s.paperWidth)) + " " +
        std::to_string(static_cast<int32_t>(s.paperHeight)) + "] >> setpagedevice\n%%EndSetup\n");
    int32_t k = 0;
    for (int32_t p : pages) {
      oTakeABreath();
      ++k;
      put("%%Page: " + std::to_string(k) + " " + std::to_string(k) + "\n");
      put(Num(s.adjPage[1] * toPoints) + " " + Num(s.paperHeight - s.adjPage[2] * toPoints) + " translate " +
          Num(fix) + " " + Num(fix) + " scale\n");
      put("%%BeginDocument: page" + std::to_string(k) + "\n");
      const oZone zone{0, 0, w, h, 0, 0};
      oPostScriptPort* port = printerport.newPostScriptPort(&zone, nullptr, sixteen, 0, [&](const char* b, int32_t n) {
        const int16_t e = job.write(b, static_cast<size_t>(n));
        if (e) oError(e);
      });
      port->setColors(&oBlack, &oWhite);
      s.oDoingPrinting = 1;
      s.doingPostScript = 1;
      const int16_t err = oCatchError([&] { s.currentprintproc(port, p + 1); });
      s.oDoingPrinting = 0;
      s.doingPostScript = 0;
      mResetThePort();
      if (err) {
        printerport.closePostScriptPort(false);
        oError(err);
      }
      printerport.closePostScriptPort(true);
      put("%%EndDocument\nshowpage\n");
      if (s.pageDrawn) {
        int16_t e = 0;
        cairo_surface_t* raster = DrawRasterPage(p, w, h, sixteen, &e);
        if (!raster) oError(e);
        s.pageDrawn(p + 1, raster);
        cairo_surface_destroy(raster);
      }
    }
    put("%%Trailer\n%%EOF\n");
  });
}

// Draws the pages of the session's ranges into the job as vectors: each page on a vector port
// whose device units are the job's dots, placed on the page rectangle in points. 0 or the error
// that stopped it.
int16_t PrintDoc(uint8_t high, oHostPrintJob& job) {
  oPrintSession& s = PrintSession();
  (void)high;
  const int32_t w = static_cast<int32_t>(s.adjPage[3] - s.adjPage[1]);
  const int32_t h = static_cast<int32_t>(s.adjPage[2] - s.adjPage[0]);
  if (w <= 0 || h <= 0) return kErrPrintingUnavailable;
  const double toPoints = 72.0 / s.currentQDres;
  // The scale the notebook was laid out at for these pages.
  const int32_t sixteen = oSixteenPointsForDpi(s.currentQDres);
  for (int32_t p : PagesToPrint()) {
    oTakeABreath();
    cairo_t* cr = job.beginPage();
    if (cr == nullptr) return -108;
    int16_t err = 0;
    cairo_save(cr);
    cairo_translate(cr, s.adjPage[1] * toPoints, s.adjPage[0] * toPoints);
    cairo_scale(cr, toPoints, toPoints);
    {
      oVectorPort port(cr, oZone{0, 0, w, h, 0, 0}, sixteen);
      port.setColors(&oBlack, &oWhite);
      s.oDoingPrinting = 1;
      err = oCatchError([&] { s.currentprintproc(&port, p + 1); });
      if (err) oDropError();
      mResetThePort();
      s.oDoingPrinting = 0;
    }
    cairo_restore(cr);
    if (err == 0 && cairo_status(cr) != CAIRO_STATUS_SUCCESS) err = -108;
    if (err) return err;
    if (s.pageDrawn) {
      cairo_surface_t* raster = DrawRasterPage(p, w, h, sixteen, &err);
      if (!raster) return err;
      s.pageDrawn(p + 1, raster);
      cairo_surface_destroy(raster);
    }
    job.endPage();
  }
  return 0;
}

// Starts a job of the host's service, draws its pages and finishes it: 0 or the error that
// stopped it. A job not finished is dropped without sending or writing anything.
template <class Make, class Draw>
int16_t RunJob(Make make, Draw draw) {
  decltype(make(nullptr)) job;
  int16_t err = oCatchError([&] {
    oTakeABreath();
    int16_t e = 0;
    job = make(&e);
    if (!job) oError(e ? e : kErrPrintingUnavailable);
  });
  if (err != 0) {
    oDropError();
    return err;
  }
  err = draw(*job);
  if (err == 0) err = job->finish();
  return err;
}

}  // namespace

void InithPrint(uint8_t quiet) {
  oPrintSession& s = PrintSession();
  if (s.hPrint) return;
  if (!oHost().printService()) {
    if (!quiet) oInfoDialog(kErrPrintingUnavailable);
    DefaultRectangle(s);
    return;
  }
  s.hPrint = true;
  RefreshPageRect();
}

void CheckCurrentPrinter() {
  oPrintSession& s = PrintSession();
  s.currentQDres = 72;
  if (!s.hPrint) {
    s.IsPostScriptPrinter = 0;
    s.HiResRes = 72;
    return;
  }
  // A service that names no resolution prints at 300 dots per inch; what it names is kept
  // within 150..600, so that a page stays a raster of sensible size.
  s.IsPostScriptPrinter = oHost().printerAcceptsPostScript() ? 1 : 0;
  const int32_t r = oHost().pageFormat().resolution;
  s.HiResRes = static_cast<int16_t>(r <= 0 ? 300 : std::clamp(r, 150, 600));
}

void SetRes(uint8_t high) {
  oPrintSession& s = PrintSession();
  s.currentQDres = 72;
  if (s.HiResRes < 0) return;
  s.currentQDres = high ? s.HiResRes : 72;
}

void oGetPrinterInfo(uint8_t high, oPoint* pageSize, int32_t* resolution, oZone* paper,
                     uint8_t* isPostScript, uint8_t* ok, oPoint* shift) {
  (void)shift;
  oPrintSession& s = PrintSession();
  InithPrint(1);
  CheckCurrentPrinter();
  SetRes(s.noPSForPreviewYet ? 0 : high);
  RefreshPageRect();
  const int32_t w = static_cast<int32_t>(s.adjPage[3] - s.adjPage[1]);
  const int32_t h = static_cast<int32_t>(s.adjPage[2] - s.adjPage[0]);
  if (pageSize) *pageSize = oPoint{w, h};
  if (paper) {
    if (s.hPrint) {
      const double k = s.currentQDres / 72.0;
      *paper = oZone{static_cast<int32_t>(-s.adjPage[1]), static_cast<int32_t>(-s.adjPage[0]),
                     static_cast<int32_t>(s.paperWidth * k - s.adjPage[1]),
                     static_cast<int32_t>(s.paperHeight * k - s.adjPage[0]), 0, 0};
    } else {
      *paper = oZone{0, 0, w, h, 0, 0};
    }
  }
  if (resolution) *resolution = s.currentQDres;
  if (isPostScript) *isPostScript = s.IsPostScriptPrinter;
  if (ok) *ok = 1;
}

void oDoPageSetup() {
  oPrintSession& s = PrintSession();
  InithPrint(0);
  if (s.hPrint) oHost().runPageSetup();
  RefreshPageRect();
  CheckCurrentPrinter();
}

uint8_t oDoPrintingDialog(uint8_t high, const char* name) {
  oPrintSession& s = PrintSession();
  InithPrint(0);
  CheckCurrentPrinter();
  s.lasterror = 0;
  SetRes(high);
  RefreshPageRect();
  if (!s.hPrint) return 0;
  oHost().setCursor(0);
  const bool accepted = oHost().runPrintDialog(name ? name : "");
  CheckCurrentPrinter();
  s.noPSForPreviewYet = 0;
  SetRes(high);
  s.doingPostScript = 0;
  RefreshPageRect();
  s.readyForPrint = accepted ? 1 : 0;
  return s.readyForPrint;
}

int16_t oPrintPages(uint8_t high, const char* name, int32_t pageCount, oPageProc procedure) {
  oPrintSession& s = PrintSession();
  s.currentprintproc = std::move(procedure);
  if (!s.readyForPrint) _oAssertionFailure(__FILE__, __LINE__, "oPrintPages");
  s.readyForPrint = 0;
  int16_t err = 0;
  {
    NowPrinting dialog;
    s.npages = pageCount;
    // A failed or cancelled job is discarded: nothing is sent or written.
    if (s.IsPostScriptPrinter && !s.noPSForPreviewYet)
      err = RunJob([&](int16_t* e) { return oHost().newPostScriptJob(name ? name : "", e); },
                   [&](oHostPostScriptJob& job) { return PrintDocPostScript(job, name ? name : ""); });
    else
      err = RunJob([&](int16_t* e) { return oHost().newPrintJob(name ? name : "", e); },
                   [&](oHostPrintJob& job) { return PrintDoc(high, job); });
  }
  s.doingPostScript = 0;
  RefreshPageRect();
  s.currentprintproc = nullptr;
  ErrorRule(err);
  return err;
}
