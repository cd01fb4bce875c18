// The open and save file choosers on GTK: the toolkit's native chooser, run modally.
#include "platform/host/gtk/gtk_file_chooser.h"

#include <gtk/gtk.h>

#include <vector>

#include "core/effects.h"

namespace {

bool runChooser(const oFileChooserRequest& request, std::string& folder, std::string& name) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      request.prompt.empty() ? nullptr : request.prompt.c_str(), nullptr,
      request.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_local_only(fc, TRUE);
  if (request.save) gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
  if (!request.folder.empty()) gtk_file_chooser_set_current_folder(fc, request.folder.c_str());
  if (request.save && !request.name.empty()) gtk_file_chooser_set_current_name(fc, request.name.c_str());
  if (!request.patterns.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    for (const std::string& p : request.patterns) gtk_file_filter_add_pattern(filter, p.c_str());
    gtk_file_chooser_add_filter(fc, filter);  // the chooser takes the filter
  }
  // Choices beside the file: a menu each, below the list of files.
  for (const oFileChoice& c : request.choices) {
    std::vector<const char*> ids, labels;
    for (const oFileChoice::Option& o : c.options) {
      ids.push_back(o.id.c_str());
      labels.push_back(o.label.c_str());
    }
    ids.push_back(nullptr);
    labels.push_back(nullptr);
    gtk_file_chooser_add_choice(fc, c.id.c_str(), c.label.c_str(), ids.data(), labels.data());
    if (c.selected >= 0 && c.selected < static_cast<int32_t>(c.options.size()))
      gtk_file_chooser_set_choice(fc, c.id.c_str(), c.options[static_cast<size_t>(c.selected)].id.c_str());
  }
  bool chosen = false;
  // A quit signal hides the chooser, which ends its run as cancelled; the loop then quits.
  const guint watch = g_timeout_add(
      100,
      [](gpointer dialog) -> gboolean {
        if (oQuitSignal) gtk_native_dialog_hide(GTK_NATIVE_DIALOG(dialog));
        return G_SOURCE_CONTINUE;
      },
      chooser);
  const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser));
  g_source_remove(watch);
  if (response == GTK_RESPONSE_ACCEPT && !oQuitSignal) {
    if (char* path = gtk_file_chooser_get_filename(fc)) {
      std::string full(path);
      g_free(path);
      size_t slash = full.rfind('/');
      if (slash != std::string::npos && slash + 1 < full.size()) {
        folder = slash == 0 ? "/" : full.substr(0, slash);
        name = full.substr(slash + 1);
        chosen = true;
      }
    }
    request.chosen.clear();
    for (const oFileChoice& c : request.choices) {
      const char* picked = gtk_file_chooser_get_choice(fc, c.id.c_str());
      int32_t k = c.selected;
      for (size_t i = 0; picked && i < c.options.size(); ++i)
        if (c.options[i].id == picked) k = static_cast<int32_t>(i);
      request.chosen.push_back(k);
    }
  }
  g_object_unref(chooser);
  return chosen;
}

}  // namespace

void oInstallGtkFileChooser() { oEffects().fileChooser = runChooser; }
