// The clipboard of the GTK host. A copy's offers are collected and handed to GtkClipboard
// together when the outermost copy ends; the toolkit's get callback then only copies bytes
// prepared at that time, so no program code runs inside it. Text is offered under every text
// target the toolkit knows.
#include <gtk/gtk.h>

#include <cstring>

#include "platform/host/gtk/gtk_host.h"

namespace {
// What the clipboard serves while the program owns it; freed when another owner takes over.
struct Offers {
  std::vector<std::pair<std::string, std::string>> items;
};

// target info: the index of the item in Offers.
void getOffer(GtkClipboard*, GtkSelectionData* data, guint info, gpointer user) {
  const auto* offers = static_cast<const Offers*>(user);
  if (info >= offers->items.size()) return;
  const auto& item = offers->items[info];
  if (item.first == kClipTextType) {
    gtk_selection_data_set_text(data, item.second.data(), static_cast<gint>(item.second.size()));
    return;
  }
  gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                         reinterpret_cast<const guchar*>(item.second.data()),
                         static_cast<gint>(item.second.size()));
}

void clearOffers(GtkClipboard*, gpointer user) { delete static_cast<Offers*>(user); }

GtkClipboard* theClipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }
}  // namespace

bool oGtkHost::clipboardClear() {
  offers_.clear();
  return gdk_display_get_default() != nullptr;
}

void oGtkHost::clipboardPut(const std::string& type, const std::string& bytes) {
  for (auto& o : offers_)
    if (o.first == type) {
      o.second = bytes;
      return;
    }
  offers_.emplace_back(type, bytes);
}

bool oGtkHost::clipboardSync(bool outermost) {
  if (!gdk_display_get_default()) return false;
  if (!outermost || offers_.empty()) return true;
  auto* offers = new Offers{std::move(offers_)};
  offers_.clear();
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  for (guint i = 0; i < offers->items.size(); ++i) {
    if (offers->items[i].first == kClipTextType)
      gtk_target_list_add_text_targets(list, i);
    else
      gtk_target_list_add(list, gdk_atom_intern(offers->items[i].first.c_str(), FALSE), 0, i);
  }
  gint n = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &n);
  const bool owned = gtk_clipboard_set_with_data(theClipboard(), targets, static_cast<guint>(n),
                                                 getOffer, clearOffers, offers);
  if (!owned) delete offers;
  gtk_target_table_free(targets, n);
  gtk_target_list_unref(list);
  return owned;
}

void oGtkHost::clipboardCancel() { offers_.clear(); }

std::vector<std::string> oGtkHost::clipboardTypes() {
  std::vector<std::string> types;
  if (!gdk_display_get_default()) return types;
  GdkAtom* atoms = nullptr;
  gint n = 0;
  if (!gtk_clipboard_wait_for_targets(theClipboard(), &atoms, &n)) return types;
  if (gtk_targets_include_text(atoms, n)) types.emplace_back(kClipTextType);
  for (gint i = 0; i < n; ++i) {
    gchar* name = gdk_atom_name(atoms[i]);
    if (name && std::strcmp(name, kClipTextType) != 0) types.emplace_back(name);
    g_free(name);
  }
  g_free(atoms);
  return types;
}

bool oGtkHost::clipboardGet(const std::string& type, std::string* bytes) {
  if (!gdk_display_get_default()) return false;
  if (type == kClipTextType) {
    gchar* text = gtk_clipboard_wait_for_text(theClipboard());
    if (!text) return false;
    bytes->assign(text);
    g_free(text);
    return true;
  }
  GtkSelectionData* data =
      gtk_clipboard_wait_for_contents(theClipboard(), gdk_atom_intern(type.c_str(), FALSE));
  if (!data) return false;
  const gint length = gtk_selection_data_get_length(data);
  const bool got = length >= 0;
  if (got)
    bytes->assign(reinterpret_cast<const char*>(gtk_selection_data_get_data(data)),
                  static_cast<size_t>(length));
  gtk_selection_data_free(data);
  return got;
}
