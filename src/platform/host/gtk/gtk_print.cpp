// Printing on GTK: the toolkit's page-setup dialog, its print dialog (GtkPrintUnixDialog) and
// print jobs (GtkPrintJob). Pages are drawn with cairo on the job's surface; the job is sent
// when the program has drawn them all. Toolkit callbacks only note what happened.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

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

class GtkJob : public oCairoPrintJob {
 public:
  // The surface is the job's own.
  GtkJob(GtkPrintJob* job, cairo_surface_t* surface) : oCairoPrintJob(surface, false), job_(job) {}
  ~GtkJob() override { g_object_unref(job_); }
  GtkJob(const GtkJob&) = delete;
  GtkJob& operator=(const GtkJob&) = delete;

  int16_t finish() override {
    if (!finishSurface()) return kErrPrintingUnavailable;
    struct Sent {
      bool done = false;
      bool failed = false;
    } sent;
    gtk_print_job_send(
        job_,
        [](GtkPrintJob*, gpointer data, const GError* error) {
          auto* s = static_cast<Sent*>(data);
          s->failed = error != nullptr;
          s->done = true;
        },
        &sent, nullptr);
    while (!sent.done && !oQuitSignal) g_main_context_iteration(nullptr, TRUE);
    return sent.failed || !sent.done ? kErrPrintingUnavailable : 0;
  }

 private:
  GtkPrintJob* job_;
};

}  // namespace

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

bool oGtkHost::runPrintDialog(const std::string& documentName) {
  PrintState& s = State();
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
