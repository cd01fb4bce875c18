// The open and save file choosers on GTK: the toolkit's chooser dialog, run modally.
#include "platform/host/gtk/gtk_file_chooser.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "core/effects.h"
#include "platform/host/gtk/gtk_host.h"

namespace {

// The save chooser's entry of the file's name: the chooser's own entry widget, found among its
// descendants by its type (the toolkit gives it no accessor).
GtkWidget* nameEntry(GtkWidget* w) {
  if (GTK_IS_ENTRY(w) && g_strcmp0(G_OBJECT_TYPE_NAME(w), "GtkFileChooserEntry") == 0) return w;
  if (!GTK_IS_CONTAINER(w)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(w));
  GtkWidget* found = nullptr;
  for (GList* c = children; c && !found; c = c->next) found = nameEntry(GTK_WIDGET(c->data));
  g_list_free(children);
  return found;
}

// Each menu of the chooser (a choice beside the file, the filter) hands the focus back to the
// name once its list closes: left on the menu's button, what the user types next would start
// the chooser's search instead of going into the name. The name's selection and caret stay as
// they were before the menu opened (taking the focus would select the whole name).
void menuShownOrHidden(GObject* combo, GParamSpec*, gpointer to) {
  gboolean shown = FALSE;
  g_object_get(combo, "popup-shown", &shown, nullptr);
  GtkEditable* name = GTK_EDITABLE(to);
  gint start = 0;
  gint end = 0;
  if (shown) {
    gtk_editable_get_selection_bounds(name, &start, &end);
    g_object_set_data(G_OBJECT(to), "quantora-start", GINT_TO_POINTER(start + 1));
    g_object_set_data(G_OBJECT(to), "quantora-end", GINT_TO_POINTER(end + 1));
    return;
  }
  start = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(to), "quantora-start")) - 1;
  end = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(to), "quantora-end")) - 1;
  gtk_widget_grab_focus(GTK_WIDGET(to));
  if (start >= 0 && end >= 0) gtk_editable_select_region(name, start, end);
}

void focusNameAfterMenus(GtkWidget* w, GtkWidget* entry) {
  if (GTK_IS_COMBO_BOX(w)) {
    g_signal_connect(w, "notify::popup-shown", G_CALLBACK(menuShownOrHidden), entry);
    return;
  }
  if (!GTK_IS_CONTAINER(w)) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(w));
  for (GList* c = children; c; c = c->next) focusNameAfterMenus(GTK_WIDGET(c->data), entry);
  g_list_free(children);
}

bool runChooser(const oFileChooserRequest& request, std::string& folder, std::string& name) {
  // The toolkit's chooser dialog, modal over the front document window: the window manager keeps
  // it above that window and above the palette that belongs to it. It opens below the window's
  // title bar and menu bar, at a size that fits the screen there.
  auto* host = dynamic_cast<oGtkHost*>(&oHost());
  GtkWindow* parent = host ? static_cast<GtkWindow*>(host->dialogParent()) : nullptr;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      request.prompt.empty() ? nullptr : request.prompt.c_str(), parent,
      request.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
      GTK_RESPONSE_CANCEL, request.save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  static oZone place;
  if (host && host->modalPlace(760, 540, &place)) {
    gtk_window_set_gravity(GTK_WINDOW(dialog), GDK_GRAVITY_STATIC);
    gtk_window_set_default_size(GTK_WINDOW(dialog), place.right - place.left, place.bottom - place.top);
    gtk_window_move(GTK_WINDOW(dialog), place.left, place.top);
    // The chooser gives itself the size it had last when it is mapped: the place's size wins.
    g_signal_connect_after(dialog, "map", G_CALLBACK(+[](GtkWidget* shown, gpointer) {
                             gtk_window_resize(GTK_WINDOW(shown), place.right - place.left, place.bottom - place.top);
                             gtk_window_move(GTK_WINDOW(shown), place.left, place.top);
                           }), nullptr);
  }
  GtkFileChooser* fc = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(fc, TRUE);
  if (request.save) gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
  if (!request.folder.empty()) gtk_file_chooser_set_current_folder(fc, request.folder.c_str());
  if (request.save && !request.name.empty()) gtk_file_chooser_set_current_name(fc, request.name.c_str());
  if (!request.patterns.empty()) {
    // The filter's menu shows its name: the patterns it lets through ("*.vnb, *.txt").
    GtkFileFilter* filter = gtk_file_filter_new();
    std::string shown;
    for (const std::string& p : request.patterns) {
      gtk_file_filter_add_pattern(filter, p.c_str());
      shown += (shown.empty() ? "" : ", ") + p;
    }
    gtk_file_filter_set_name(filter, shown.c_str());
    gtk_file_chooser_add_filter(fc, filter);  // the chooser takes the filter
    // Opening, any file may be tried: a notebook under another name, or a file that is not
    // one, which then says why it cannot be read.
    if (!request.save) {
      GtkFileFilter* any = gtk_file_filter_new();
      gtk_file_filter_add_pattern(any, "*");
      gtk_file_filter_set_name(any, "All files");
      gtk_file_chooser_add_filter(fc, any);
    }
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
  if (request.save)
    if (GtkWidget* entry = nameEntry(dialog)) focusNameAfterMenus(dialog, entry);
  bool chosen = false;
  // A quit signal hides the chooser, which ends its run as cancelled; the loop then quits. So
  // does a file handed over to the chooser of a plain launch: the loop then opens it.
  struct Watched {
    GtkWidget* dialog;
    bool givesWay;
  } watched{dialog, request.givesWayToLaunch};
  const guint watch = g_timeout_add(
      100,
      [](gpointer data) -> gboolean {
        const auto* w = static_cast<const Watched*>(data);
        const bool handedOver = w->givesWay && oEffects().launchWaiting && oEffects().launchWaiting();
        if (oQuitSignal || handedOver) gtk_widget_hide(w->dialog);
        return G_SOURCE_CONTINUE;
      },
      &watched);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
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
  gtk_widget_destroy(dialog);
  return chosen;
}

}  // namespace

void oInstallGtkFileChooser() { oEffects().fileChooser = runChooser; }
