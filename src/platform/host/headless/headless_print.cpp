// The headless print service: each job is a PDF file, or a PostScript file when the chosen
// destination ends in ".ps", written by safe save.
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

// Sizes are in points of 1/72 inch, the unit of cairo's PDF surface: 612 / 72 = 8.5 and 792 / 72 =
// 11 inches. The resolution is only reported in pageFormat; it scales no drawing here.
inline constexpr double kLetterWidth = 612, kLetterHeight = 792, kMargin = 72;
inline constexpr int32_t kPrintResolution = 300;

// Splits at the last slash: "/tmp/a.pdf" gives "/tmp" and "a.pdf", "/a.pdf" keeps "/" as its
// folder, and a bare "a.pdf" falls in ".".
oFilename FilenameFromPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return oFilename(".", path);
  return oFilename(slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1));
}

// Ends a job's file: closes it and, when all went well, puts it in place of the target. 0 or
// the error (with the target's name attached).
int16_t CommitJobFile(TemporaryFile& file, int& fd, int16_t error) {
  // Closing can report a write failure that came late, so its result counts before the commit; an
  // earlier error is kept.
  if (fd >= 0 && close(fd) != 0 && error == 0) error = static_cast<int16_t>(errno);
  // Cleared even when close failed, so that the job's destructor does not close the same number
  // again.
  fd = -1;
  if (error != 0) {
    oErrorAuxString(file.target().get_Cname());
    return error;
  }
  return oCatchError([&] { file.commit(); });
}

class PdfJob : public oCairoPrintJob {
 public:
  // The base starts without a surface, as the surface's callback needs the open descriptor; it
  // owns the one set below.
  PdfJob(const std::string& path, const std::string& title)
      : oCairoPrintJob(nullptr, true), file_(FilenameFromPath(path)) {
    fd_ = file_.openForWriting();
    if (fd_ < 0) {
      error_ = static_cast<int16_t>(errno);
      return;
    }
    surface_ = cairo_pdf_surface_create_for_stream(Write, this, kLetterWidth, kLetterHeight);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, oNameAndVersion().c_str());
  }
  // Destroying an unfinished surface can still call Write, so the descriptor must be open until
  // release() is done. The base destructor would be too late: this class's members are gone by
  // then.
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
    // Finishing the surface pushes the rest of the PDF through Write, so it comes before the
    // commit. The -108 stands for a cairo failure for which Write recorded no error.
    if (!finishSurface() && error_ == 0) error_ = -108;
    error_ = CommitJobFile(file_, fd_, error_);
    return error_;
  }

 private:
  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    auto* job = static_cast<PdfJob*>(closure);
    // A write may take only part of the bytes: of 1000 with 600 taken, the loop goes on with the
    // last 400. After the first error, later calls write nothing.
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
    // Cairo learns only that writing failed; the exact code stays in error_ for finish().
    return job->error_ == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
  }

  TemporaryFile file_;
  int fd_ = -1;
  int16_t error_ = 0;
};

// A PostScript job: the bytes go to a temporary file beside the target, which replaces the
// target when the job finishes.
class PsJob : public oHostPostScriptJob {
 public:
  explicit PsJob(const std::string& path) : file_(FilenameFromPath(path)) {
    fd_ = file_.openForWriting();
    if (fd_ < 0) error_ = static_cast<int16_t>(errno);
  }
  ~PsJob() override {
    if (fd_ >= 0) close(fd_);
  }
  PsJob(const PsJob&) = delete;
  PsJob& operator=(const PsJob&) = delete;

  int16_t error() const { return error_; }
  const oFilename& target() const { return file_.target(); }

  // An error sticks: later calls append nothing and return it again, and finish() then does not
  // commit.
  int16_t write(const char* bytes, size_t length) override {
    while (length > 0 && error_ == 0) {
      const ssize_t n = ::write(fd_, bytes, length);
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = static_cast<int16_t>(errno);
        break;
      }
      bytes += n;
      length -= static_cast<size_t>(n);
    }
    if (error_ != 0) oErrorAuxString(file_.target().get_Cname());
    return error_;
  }
  int16_t finish() override {
    error_ = CommitJobFile(file_, fd_, error_);
    return error_;
  }

 private:
  TemporaryFile file_;
  int fd_ = -1;
  int16_t error_ = 0;
};

}  // namespace

// Asks for at least one character before the ending and minds case: "a.ps" passes, ".ps" and
// "a.PS" do not.
bool oHeadlessHost::printerAcceptsPostScript() {
  return printPath.size() > 3 && printPath.compare(printPath.size() - 3, 3, ".ps") == 0;
}

std::unique_ptr<oHostPostScriptJob> oHeadlessHost::newPostScriptJob(const std::string&, int16_t* error) {
  auto job = std::make_unique<PsJob>(printPath);
  if (job->error() != 0) {
    oErrorAuxString(job->target().get_Cname());
    if (error) *error = job->error();
    return nullptr;
  }
  return job;
}

oHostPageFormat oHeadlessHost::pageFormat() {
  oHostPageFormat f;
  f.paperWidth = kLetterWidth;
  f.paperHeight = kLetterHeight;
  f.top = kMargin;
  f.left = kMargin;
  // Bottom and right are positions from the top-left corner, not margin widths: 792 - 72 = 720 and
  // 612 - 72 = 540.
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
  // Only the last ending goes: "report.v2.txt" suggests "report.v2.pdf". A dot in first place is
  // kept, so ".notes" suggests ".notes.pdf".
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  request.name = (stem.empty() ? std::string("Untitled") : stem) + ".pdf";
  std::string folder, name;
  // Without a chooser the dialog counts as cancelled. Either way printPath keeps the destination
  // accepted before.
  if (!oEffects().fileChooser || !oEffects().fileChooser(request, folder, name)) return false;
  printPath = folder.empty() ? name : folder + "/" + name;
  return true;
}

std::unique_ptr<oHostPrintJob> oHeadlessHost::newPrintJob(const std::string& title, int16_t* error) {
  // The constructor already opens the temporary file for printPath, so a destination that cannot
  // be opened is reported here, before a page is drawn.
  auto job = std::make_unique<PdfJob>(printPath, title);
  if (job->error() != 0) {
    oErrorAuxString(job->target().get_Cname());
    if (error) *error = job->error();
    return nullptr;
  }
  return job;
}
