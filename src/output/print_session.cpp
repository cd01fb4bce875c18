// The printing session over the host's print service.
#include "output/print_session.h"

#include <cairo.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/messages.h"
#include "platform/dialog_engine.h"
#include "platform/graphics.h"
#include "platform/host/host.h"
#include "typeset/color.h"

oOutputPort::~oOutputPort() = default;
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
  }
  ~NowPrinting() {
    if (open_) mCloseDialog();
  }
  NowPrinting(const NowPrinting&) = delete;
  NowPrinting& operator=(const NowPrinting&) = delete;

 private:
  bool open_ = false;
};

// Draws the pages of the session's ranges into the job; 0 or the error that stopped it.
int16_t PrintDoc(uint8_t high, oHostPrintJob& job) {
  oPrintSession& s = PrintSession();
  (void)high;
  std::vector<oHostPageRange> ranges = oHost().printRanges();
  if (ranges.empty()) ranges.push_back({1, s.npages});
  const int32_t w = static_cast<int32_t>(s.adjPage[3] - s.adjPage[1]);
  const int32_t h = static_cast<int32_t>(s.adjPage[2] - s.adjPage[0]);
  if (w <= 0 || h <= 0) return kErrPrintingUnavailable;
  const int32_t sixteen = s.currentQDres * 16 / 72;
  const double toPoints = 72.0 / s.currentQDres;
  for (const oHostPageRange& r : ranges) {
    // The last page chosen may lie past the job's end: the job ends with its own last page.
    const int32_t last = std::min(r.last, s.npages);
    for (int32_t p = std::max(r.first, 1) - 1; p < last; ++p) {
      oTakeABreath();
      cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
      if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return -108;
      }
      int16_t err = 0;
      {
        PrinterPort port(image, oZone{0, 0, w, h, 0, 0}, sixteen, 0, 0);
        port.setColors(&oBlack, &oWhite);
        const oZone all{0, 0, w, h, 0, 0};
        port.eraseZone(&all);
        s.oDoingPrinting = 1;
        err = oCatchError([&] { s.currentprintproc(&port, p + 1); });
        if (err) oDropError();
        mResetThePort();
        s.oDoingPrinting = 0;
      }
      if (err == 0) {
        cairo_surface_flush(image);
        if (s.pageDrawn) s.pageDrawn(p + 1, image);
        cairo_t* cr = job.beginPage();
        if (cr == nullptr) {
          err = -108;
        } else {
          cairo_save(cr);
          cairo_translate(cr, s.adjPage[1] * toPoints, s.adjPage[0] * toPoints);
          cairo_scale(cr, toPoints, toPoints);
          cairo_set_source_surface(cr, image, 0, 0);
          cairo_paint(cr);
          cairo_restore(cr);
          job.endPage();
        }
      }
      cairo_surface_destroy(image);
      if (err) return err;
    }
  }
  return 0;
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
    std::unique_ptr<oHostPrintJob> job;
    err = oCatchError([&] {
      oTakeABreath();
      int16_t e = 0;
      job = oHost().newPrintJob(name ? name : "", &e);
      if (!job) oError(e ? e : kErrPrintingUnavailable);
    });
    if (err == 0) {
      err = PrintDoc(high, *job);
      // A failed or cancelled job is discarded: nothing is sent or written.
      if (err == 0) err = job->finish();
    } else {
      oDropError();
    }
    job.reset();
  }
  s.doingPostScript = 0;
  RefreshPageRect();
  s.currentprintproc = nullptr;
  ErrorRule(err);
  return err;
}
