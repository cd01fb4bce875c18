// Printing on GTK: the toolkit's page-setup dialog, its print dialog (GtkPrintUnixDialog) and
// print jobs (GtkPrintJob). Pages are drawn with cairo on the job's surface; the job is sent
// when the program has drawn them all. Toolkit callbacks only note what happened.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>

#include <memory>
#include <string>
#include <vector>

#include "core/effects.h"
#include "platform/host/gtk/gtk_host.h"

namespace {

inline constexpr int16_t kErrPrintingUnavailable = 13122;

struct PrintState {
  GtkPrintSettings* settings = nullptr;
  GtkPageSetup* pageSetup = nullptr;
  GtkPrinter* printer = nullptr;
};

PrintState& State() {
  static PrintState s;
  if (!s.settings) s.settings = gtk_print_settings_new();
  if (!s.pageSetup) {
    // Until the user chooses otherwise: US Letter with one-inch margins, as the headless
    // service has it, so that both lay notebooks out at the same page width.
    s.pageSetup = gtk_page_setup_new();
    GtkPaperSize* letter = gtk_paper_size_new(GTK_PAPER_NAME_LETTER);
    gtk_page_setup_set_paper_size(s.pageSetup, letter);
    gtk_paper_size_free(letter);
    for (auto set : {gtk_page_setup_set_top_margin, gtk_page_setup_set_bottom_margin,
                     gtk_page_setup_set_left_margin, gtk_page_setup_set_right_margin})
      set(s.pageSetup, 72, GTK_UNIT_POINTS);
  }
  return s;
}

bool SendAndWait(GtkPrintJob* job);

class GtkJob : public oCairoPrintJob {
 public:
  // The surface is the job's own.
  GtkJob(GtkPrintJob* job, cairo_surface_t* surface) : oCairoPrintJob(surface, false), job_(job) {}
  ~GtkJob() override { g_object_unref(job_); }
  GtkJob(const GtkJob&) = delete;
  GtkJob& operator=(const GtkJob&) = delete;

  int16_t finish() override {
    if (!finishSurface()) return kErrPrintingUnavailable;
    return SendAndWait(job_) ? 0 : kErrPrintingUnavailable;
  }

 private:
  GtkPrintJob* job_;
};

// Waits for a job sent to the printer; true when it went.
bool SendAndWait(GtkPrintJob* job) {
  struct Sent {
    bool done = false;
    bool failed = false;
  } sent;
  gtk_print_job_send(
      job,
      [](GtkPrintJob*, gpointer data, const GError* error) {
        auto* s = static_cast<Sent*>(data);
        s->failed = error != nullptr;
        s->done = true;
      },
      &sent, nullptr);
  while (!sent.done && !oQuitSignal) g_main_context_iteration(nullptr, TRUE);
  return sent.done && !sent.failed;
}

// The program's PostScript for a printer that takes it: written to a temporary file, which the
// job sends as it stands.
class GtkPostScriptJob : public oHostPostScriptJob {
 public:
  GtkPostScriptJob(GtkPrintJob* job, int fd, std::string path) : job_(job), fd_(fd), path_(std::move(path)) {}
  ~GtkPostScriptJob() override {
    if (fd_ >= 0) close(fd_);
    g_unlink(path_.c_str());
    g_object_unref(job_);
  }
  GtkPostScriptJob(const GtkPostScriptJob&) = delete;
  GtkPostScriptJob& operator=(const GtkPostScriptJob&) = delete;

  int16_t write(const char* bytes, size_t length) override {
    while (length > 0) {
      const ssize_t n = ::write(fd_, bytes, length);
      if (n < 0) {
        if (errno == EINTR) continue;
        return static_cast<int16_t>(errno);
      }
      bytes += n;
      length -= static_cast<size_t>(n);
    }
    return 0;
  }
  int16_t finish() override {
    if (close(fd_) != 0) {
      fd_ = -1;
      return static_cast<int16_t>(errno);
    }
    fd_ = -1;
    GError* failure = nullptr;
    if (!gtk_print_job_set_source_file(job_, path_.c_str(), &failure)) {
      if (failure) g_error_free(failure);
      return kErrPrintingUnavailable;
    }
    return SendAndWait(job_) ? 0 : kErrPrintingUnavailable;
  }

 private:
  GtkPrintJob* job_;
  int fd_;
  std::string path_;
};

// Puts a modal dialog below the front notebook's title bar and menu bar, centred on it, at its
// own natural size (shorter where the screen below the bars is short). Left to the window
// manager, a dialog as tall as the print dialog is centred on its parent and covers the bars.
void PlaceBelowBars(oGtkHost* host, GtkWindow* dialog) {
  GtkRequisition natural{};
  gtk_widget_get_preferred_size(GTK_WIDGET(dialog), nullptr, &natural);
  oZone place;
  if (natural.width <= 0 || natural.height <= 0 || !host->modalPlace(natural.width, natural.height, &place)) return;
  auto* kept = new oZone(place);
  g_object_set_data_full(G_OBJECT(dialog), "quantora-place", kept, [](gpointer z) { delete static_cast<oZone*>(z); });
  gtk_window_set_gravity(dialog, GDK_GRAVITY_STATIC);
  gtk_window_set_default_size(dialog, place.right - place.left, place.bottom - place.top);
  gtk_window_move(dialog, place.left, place.top);
  // The window manager may place a mapped dialog by its own rule: the place is given again.
  g_signal_connect_after(dialog, "map", G_CALLBACK(+[](GtkWidget* shown, gpointer) {
                           auto* z = static_cast<oZone*>(g_object_get_data(G_OBJECT(shown), "quantora-place"));
                           if (!z) return;
                           gtk_window_resize(GTK_WINDOW(shown), z->right - z->left, z->bottom - z->top);
                           gtk_window_move(GTK_WINDOW(shown), z->left, z->top);
                         }), nullptr);
}

}  // namespace

bool oGtkHost::printerAcceptsPostScript() {
  PrintState& s = State();
  if (!s.printer || !gtk_printer_accepts_ps(s.printer)) return false;
  // Print to File takes PostScript only when PostScript is the format chosen.
  if (gtk_printer_is_virtual(s.printer)) {
    const char* format = gtk_print_settings_get(s.settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT);
    return format && g_strcmp0(format, "ps") == 0;
  }
  return true;
}

std::unique_ptr<oHostPostScriptJob> oGtkHost::newPostScriptJob(const std::string& title, int16_t* error) {
  PrintState& s = State();
  if (!s.printer) {
    if (error) *error = kErrPrintingUnavailable;
    return nullptr;
  }
  gchar* path = nullptr;
  GError* failure = nullptr;
  const int fd = g_file_open_tmp("quantora-print-XXXXXX.ps", &path, &failure);
  if (fd < 0) {
    if (failure) g_error_free(failure);
    if (error) *error = kErrPrintingUnavailable;
    return nullptr;
  }
  std::string name = path;
  g_free(path);
  GtkPrintJob* job =
      gtk_print_job_new(title.empty() ? "Quantora" : title.c_str(), s.printer, s.settings, s.pageSetup);
  return std::make_unique<GtkPostScriptJob>(job, fd, name);
}

void* oGtkHost::dialogParent() {
  for (oHostWindow* w : frontToBack())
    if (!w->utility && w->visible) return toplevelOf(w);
  return nullptr;
}

oHostPageFormat oGtkHost::pageFormat() {
  PrintState& s = State();
  oHostPageFormat f;
  f.paperWidth = gtk_page_setup_get_paper_width(s.pageSetup, GTK_UNIT_POINTS);
  f.paperHeight = gtk_page_setup_get_paper_height(s.pageSetup, GTK_UNIT_POINTS);
  f.top = gtk_page_setup_get_top_margin(s.pageSetup, GTK_UNIT_POINTS);
  f.left = gtk_page_setup_get_left_margin(s.pageSetup, GTK_UNIT_POINTS);
  f.bottom = f.paperHeight - gtk_page_setup_get_bottom_margin(s.pageSetup, GTK_UNIT_POINTS);
  f.right = f.paperWidth - gtk_page_setup_get_right_margin(s.pageSetup, GTK_UNIT_POINTS);
  f.resolution = gtk_print_settings_get_resolution(s.settings);
  return f;
}

bool oGtkHost::runPageSetup() {
  PrintState& s = State();
  GtkPageSetup* chosen =
      gtk_print_run_page_setup_dialog(GTK_WINDOW(dialogParent()), s.pageSetup, s.settings);
  if (!chosen) return false;
  g_object_unref(s.pageSetup);
  s.pageSetup = chosen;
  return true;
}

namespace {
// Print to File proposes the notebook's own name (its ending made the format's), in the folder
// printed to last: GTK proposes "output" in the current folder unless told, and keeps the whole
// file chosen last, which would give every notebook the first one's name.
void ProposeOutputName(GtkPrintSettings* settings, const std::string& documentName) {
  std::string stem = documentName;
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  if (stem.empty()) return;
  if (const char* last = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI)) {
    gchar* folder = g_path_get_dirname(last);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_DIR, folder);
    g_free(folder);
    gtk_print_settings_unset(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
  }
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, stem.c_str());
}
}  // namespace

bool oGtkHost::runPrintDialog(const std::string& documentName) {
  PrintState& s = State();
  ProposeOutputName(s.settings, documentName);
  GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, GTK_WINDOW(dialogParent()));
  GtkPrintUnixDialog* d = GTK_PRINT_UNIX_DIALOG(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  if (!documentName.empty()) gtk_window_set_title(GTK_WINDOW(dialog), documentName.c_str());
  gtk_print_unix_dialog_set_settings(d, s.settings);
  gtk_print_unix_dialog_set_page_setup(d, s.pageSetup);
  gtk_print_unix_dialog_set_embed_page_setup(d, TRUE);
  gtk_print_unix_dialog_set_manual_capabilities(
      d, static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                                           GTK_PRINT_CAPABILITY_GENERATE_PDF |
                                           GTK_PRINT_CAPABILITY_GENERATE_PS));
  PlaceBelowBars(this, GTK_WINDOW(dialog));
  // A quit signal closes the dialog as cancelled; the loop then quits.
  const guint watch = g_timeout_add(
      100,
      [](gpointer w) -> gboolean {
        if (oQuitSignal) gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
        return G_SOURCE_CONTINUE;
      },
      dialog);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  g_source_remove(watch);
  bool accepted = false;
  if (response == GTK_RESPONSE_OK && !oQuitSignal) {
    if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(d)) {
      if (s.printer) g_object_unref(s.printer);
      s.printer = GTK_PRINTER(g_object_ref(printer));
      g_object_unref(s.settings);
      s.settings = gtk_print_unix_dialog_get_settings(d);
      GtkPageSetup* page = gtk_print_unix_dialog_get_page_setup(d);
      g_object_unref(s.pageSetup);
      s.pageSetup = GTK_PAGE_SETUP(g_object_ref(page));
      accepted = true;
    }
  }
  gtk_widget_destroy(dialog);
  return accepted;
}

std::vector<oHostPageRange> oGtkHost::printRanges() {
  PrintState& s = State();
  std::vector<oHostPageRange> out;
  if (gtk_print_settings_get_print_pages(s.settings) != GTK_PRINT_PAGES_RANGES) return out;
  gint n = 0;
  GtkPageRange* ranges = gtk_print_settings_get_page_ranges(s.settings, &n);
  for (gint i = 0; i < n; ++i)
    if (ranges[i].start <= ranges[i].end) out.push_back({ranges[i].start + 1, ranges[i].end + 1});
  g_free(ranges);
  return out;
}

std::unique_ptr<oHostPrintJob> oGtkHost::newPrintJob(const std::string& title, int16_t* error) {
  PrintState& s = State();
  if (!s.printer) {
    if (error) *error = kErrPrintingUnavailable;
    return nullptr;
  }
  GtkPrintJob* job =
      gtk_print_job_new(title.empty() ? "Quantora" : title.c_str(), s.printer, s.settings, s.pageSetup);
  GError* failure = nullptr;
  cairo_surface_t* surface = gtk_print_job_get_surface(job, &failure);
  if (failure) g_error_free(failure);
  if (!surface) {
    g_object_unref(job);
    if (error) *error = kErrPrintingUnavailable;
    return nullptr;
  }
  return std::make_unique<GtkJob>(job, surface);
}
