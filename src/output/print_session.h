// The printing session: one print service for the whole process behind the host layer (a
// print dialog and job on GTK, PDF files headless), its page format and resolution, the
// page-setup and print dialogs, and the page loop that hands each page to a page procedure on
// a printer port. A page is drawn as vectors (text, paths and images) on the job's cairo surface,
// in units of the job's dots placed on the page rectangle in points; a printer that takes
// PostScript gets the program's own PostScript instead.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/geometry.h"
#include "output/postscript_port.h"
#include "platform/native_port.h"

inline constexpr int16_t kErrPrintingUnavailable = 13122;
// The session error a cancel or an error during a page turns into.
inline constexpr int16_t kErrPrintAborted = -30870;

// The native port of printed and recorded output. For a printer that takes PostScript it opens
// a page's PostScript port, whose text goes through an EmbedStream into the job.
class oOutputPort : public oNativePort {
 public:
  using oNativePort::oNativePort;
  ~oOutputPort() override;
  // The page's PostScript port over zone (device units at sixteenPoints), written flipped into
  // the sink.
  oPostScriptPort* newPostScriptPort(const oZone* zone, const oPoint* origin, int32_t sixteenPoints,
                                     int32_t rotation, EmbedStream::Sink sink);
  // Ends the page's document (its trailer when writeTrailer is set), hands the rest of the text
  // to the sink, and lets go of the port and the stream.
  void closePostScriptPort(bool writeTrailer = true);
  // No native drawing lies under the PostScript of a page here: both do nothing.
  void startNonPostScript() {}
  void endNonPostScript() {}

  oPostScriptPort* psPort = nullptr;
  EmbedStream* psStream = nullptr;
};

// The native port of a page drawn as pixels: the pages' own rasters that tests hold against the
// job's file.
class PrinterPort : public oOutputPort {
 public:
  using oOutputPort::oOutputPort;
  ~PrinterPort() override;
};

// The page procedure: draws page (counted from 1) on port.
using oPageProc = std::function<void(oGraphPort* port, int32_t page)>;

struct oPrintSession {
  bool hPrint = false;  // a print service is in use
  // The page rectangle (top, left, bottom, right) in units of currentQDres, and the paper.
  double adjPage[4] = {72, 72, 720, 540};
  double paperWidth = 612, paperHeight = 792;  // points
  int16_t HiResRes = 72;
  int32_t currentQDres = 72;
  uint8_t IsPostScriptPrinter = 0;
  uint8_t noPSForPreviewYet = 0;
  uint8_t doingPostScript = 0;
  uint8_t readyForPrint = 0;
  uint8_t oDoingPrinting = 0;
  int16_t lasterror = 0;
  int32_t npages = 0;
  oPageProc currentprintproc;
  // Told of each page drawn again as a raster (RGB24, the page rectangle at currentQDres) after
  // it went into the job; tests compare it with what the job's file shows.
  std::function<void(int32_t page, cairo_surface_t* raster)> pageDrawn;
};
oPrintSession& PrintSession();
// The Type 42 programs of the document fonts that are not among the 35 standard printer
// fonts, for a PostScript job's prolog, each between %%BeginResource and %%EndResource. A face
// that cannot be made Type 42 (CFF outlines, a malformed font) is only named: the trace log
// says so once per face. Conversions are cached in the user's cache folder.
std::string EmbeddedFontsProlog();
// Back to no session (tests).
void ResetPrintSession();

void InithPrint(uint8_t quiet);
void CheckCurrentPrinter();
void SetRes(uint8_t high);
// Page metrics for pagination: the page size and paper in printer units, the resolution.
void oGetPrinterInfo(uint8_t high, oPoint* pageSize, int32_t* resolution, oZone* paper,
                     uint8_t* isPostScript, uint8_t* ok, oPoint* shift);
void oDoPageSetup();
// The print dialog; 1 when printing may go ahead.
uint8_t oDoPrintingDialog(uint8_t high, const char* name);
// The print job of pageCount pages; 0 or the error that ended it (already shown, except a
// cancel, which shows nothing). A failed or cancelled job sends or writes nothing.
int16_t oPrintPages(uint8_t high, const char* name, int32_t pageCount, oPageProc procedure);
