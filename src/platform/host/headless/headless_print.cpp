// The headless print service: each job is a PDF file, written by safe save.
#include <cairo-pdf.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "core/effects.h"
#include "core/errors.h"
#include "core/filename.h"
#include "core/messages.h"
#include "core/temporary_file.h"
#include "platform/host/headless/headless_host.h"

namespace {

inline constexpr double kLetterWidth = 612, kLetterHeight = 792, kMargin = 72;
inline constexpr int32_t kPrintResolution = 300;
inline constexpr int16_t kMsgCreator = 632;

class PdfJob : public oCairoPrintJob {
 public:
  PdfJob(const std::string& path, const std::string& title)
      : oCairoPrintJob(nullptr, true), file_(FilenameFromPathOf(path)) {
    fd_ = file_.openForWriting();
    if (fd_ < 0) {
      error_ = static_cast<int16_t>(errno);
      return;
    }
    surface_ = cairo_pdf_surface_create_for_stream(Write, this, kLetterWidth, kLetterHeight);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title.c_str());
    const char* creator = oGetString(kMsgCreator);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, creator ? creator : "");
  }
  ~PdfJob() override {
    // The surface writes through this job: it goes first.
    release();
    if (fd_ >= 0) close(fd_);
  }
  PdfJob(const PdfJob&) = delete;
  PdfJob& operator=(const PdfJob&) = delete;

  int16_t error() const { return error_; }
  const oFilename& target() const { return file_.target(); }

  int16_t finish() override {
    if (!finishSurface() && error_ == 0) error_ = -108;
    if (error_ == 0 && close(fd_) != 0) error_ = static_cast<int16_t>(errno);
    fd_ = -1;
    if (error_ != 0) {
      oErrorAuxString(file_.target().get_Cname());
      return error_;
    }
    return oCatchError([&] { file_.commit(); });
  }

 private:
  static oFilename FilenameFromPathOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return oFilename(".", path);
    return oFilename(slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1));
  }
  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    auto* job = static_cast<PdfJob*>(closure);
    while (length > 0 && job->error_ == 0) {
      const ssize_t n = write(job->fd_, data, length);
      if (n < 0) {
        if (errno == EINTR) continue;
        job->error_ = static_cast<int16_t>(errno);
        break;
      }
      data += n;
      length -= static_cast<unsigned int>(n);
    }
    return job->error_ == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
  }

  TemporaryFile file_;
  int fd_ = -1;
  int16_t error_ = 0;
};

}  // namespace

oHostPageFormat oHeadlessHost::pageFormat() {
  oHostPageFormat f;
  f.paperWidth = kLetterWidth;
  f.paperHeight = kLetterHeight;
  f.top = kMargin;
  f.left = kMargin;
  f.bottom = kLetterHeight - kMargin;
  f.right = kLetterWidth - kMargin;
  f.resolution = kPrintResolution;
  return f;
}

bool oHeadlessHost::runPageSetup() {
  // One paper and one set of margins: there is nothing to choose.
  ++pageSetups;
  return true;
}

bool oHeadlessHost::runPrintDialog(const std::string& documentName) {
  oFileChooserRequest request;
  request.save = true;
  request.prompt = "Print to PDF";
  request.patterns = {"*.pdf"};
  std::string stem = documentName;
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  request.name = (stem.empty() ? std::string("Untitled") : stem) + ".pdf";
  std::string folder, name;
  if (!oEffects().fileChooser || !oEffects().fileChooser(request, folder, name)) return false;
  printPath = folder.empty() ? name : folder + "/" + name;
  return true;
}

std::unique_ptr<oHostPrintJob> oHeadlessHost::newPrintJob(const std::string& title, int16_t* error) {
  auto job = std::make_unique<PdfJob>(printPath, title);
  if (job->error() != 0) {
    oErrorAuxString(job->target().get_Cname());
    if (error) *error = job->error();
    return nullptr;
  }
  return job;
}
