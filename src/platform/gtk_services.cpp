// GTK services: the running instance, the keymap and the colour chooser.
#include "platform/gtk_services.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "core/charset.h"
#include "core/effects.h"
#include "core/real_to_int.h"
#include "platform/event_loop.h"
#include "platform/host/gtk/gtk_host.h"
#include "platform/key_codes.h"
#include "platform/platform_services.h"

namespace {
// Connects the program to the desktop session through GTK. A launch either becomes the running
// instance or sends its files to the one already there, where onOpen and onActivate turn them into
// posted requests. The application object in app lives from mRegisterInstance to
// mUnregisterInstance. The keymap reader and colour chooser are not called here;
// oInstallGtkServices hands them over as callbacks, together with the effects for links and recent
// files.
GApplication* app = nullptr;

void onOpen(GApplication*, GFile** files, gint n, const gchar*, gpointer) {
  std::vector<std::string> paths;
  for (gint i = 0; i < n; ++i)
    if (char* p = g_file_get_path(files[i])) {
      // Files without a local path give null above and are skipped; when none is left, nothing is
      // posted.
      paths.emplace_back(p);
      g_free(p);
    }
  if (!paths.empty()) mPostOpenDocuments(paths);
}

void onActivate(GApplication*, gpointer) { mPostOpenApp(); }

void onQuitAction(GSimpleAction*, GVariant*, gpointer) { mQuitRequested = 1; }

// Fills keys by hardware code and answers false when there is no display or no key gives a
// character. Codes below 8 are left as the caller had them.
bool readKeymap(oKeymapEntry (&keys)[256]) {
  GdkDisplay* d = gdk_display_get_default();
  GdkKeymap* map = d ? gdk_keymap_get_for_display(d) : nullptr;
  if (!map) return false;
  bool any = false;
  for (guint hw = 8; hw < 256; ++hw) {
    // Cleared before any continue, so keypad keys and codes without entries end up blank instead
    // of keeping old values.
    keys[hw] = {};
    // Keypad keys are depicted by their keypad names, not as characters.
    bool keypadKey = false;
    for (uint32_t sym = 0xff80; sym <= 0xffbd && !keypadKey; ++sym)
      keypadKey = oKeypadHardwareKey(sym) == static_cast<int32_t>(hw);
    if (keypadKey) continue;
    GdkKeymapKey* entries = nullptr;
    guint* keyvals = nullptr;
    gint n = 0;
    if (!gdk_keymap_get_entries_for_keycode(map, hw, &entries, &keyvals, &n)) continue;
    for (gint i = 0; i < n; ++i) {
      // Only the first layout group counts, with level 0 as the plain key and level 1 as the
      // shifted one.
      if (entries[i].group != 0 || entries[i].level > 1) continue;
      const gunichar u = gdk_keyval_to_unicode(keyvals[i]);
      // Control characters and keys without a character, for which GDK gives 0, are stored as 0.
      const uint8_t c = u >= 32 ? oUnicodeToMacRoman(u) : 0;
      (entries[i].level == 0 ? keys[hw].plain : keys[hw].shifted) = c;
      any = any || c != 0;
    }
    g_free(entries);
    g_free(keyvals);
  }
  return any;
}

uint8_t channel(double v) { return static_cast<uint8_t>(oRealToInt32(v * 255.0 + 0.5)); }

// c supplies the starting colour and changes only when the user confirms; its alpha is left alone.
bool chooseColour(const std::string& prompt, oColor& c) {
  GtkWidget* dialog = gtk_color_chooser_dialog_new(prompt.c_str(), nullptr);
  const GdkRGBA start{c.red / 255.0, c.green / 255.0, c.blue / 255.0, 1.0};
  gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &start);
  const bool ok = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
  if (ok) {
    GdkRGBA chosen;
    // The colour has to be read before the dialog is destroyed below.
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &chosen);
    c.red = channel(chosen.red);
    c.green = channel(chosen.green);
    c.blue = channel(chosen.blue);
  }
  gtk_widget_destroy(dialog);
  return ok;
}
}  // namespace

// False covers two cases, being the first instance and having no registration at all; either way
// this process carries on and app stays set until mUnregisterInstance.
bool mRegisterInstance(const oLaunchOptions& o) {
  app = g_application_new("org.quantora.Quantora", G_APPLICATION_HANDLES_OPEN);
  g_signal_connect(app, "open", G_CALLBACK(onOpen), nullptr);
  g_signal_connect(app, "activate", G_CALLBACK(onActivate), nullptr);
  GSimpleAction* quit = g_simple_action_new("quit", nullptr);
  g_signal_connect(quit, "activate", G_CALLBACK(onQuitAction), nullptr);
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(quit));
  // The action map holds its own reference, so this one can go.
  g_object_unref(quit);
  GError* error = nullptr;
  if (!g_application_register(app, nullptr, &error)) {
    // Without a session bus every launch runs on its own.
    g_clear_error(&error);
    return false;
  }
  if (!g_application_get_is_remote(app)) {
    g_application_hold(app);
    return false;
  }
  if (o.files.empty()) {
    g_application_activate(app);
  } else {
    std::vector<GFile*> files;
    // Relative names are resolved against this launch's working directory, which may differ from
    // that of the running instance.
    for (const std::string& f : o.files) files.push_back(g_file_new_for_commandline_arg(f.c_str()));
    g_application_open(app, files.data(), static_cast<gint>(files.size()), "");
    for (GFile* f : files) g_object_unref(f);
  }
  // The calls above only queue messages on the bus; without the flush the process could end before
  // they are sent.
  if (GDBusConnection* bus = g_application_get_dbus_connection(app))
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  mUnregisterInstance();
  return true;
}

// Clearing app makes a second call harmless.
void mUnregisterInstance() {
  if (app) g_object_unref(app);
  app = nullptr;
}

void oInstallGtkServices() {
  oEffects().openURI = [](const std::string& uri) {
    // Addresses that oOpenableURI refuses never reach the desktop's handler.
    if (!oOpenableURI(uri)) return false;
    GError* error = nullptr;
    const gboolean shown = gtk_show_uri_on_window(nullptr, uri.c_str(), GDK_CURRENT_TIME, &error);
    if (error) g_error_free(error);
    return shown != FALSE;
  };
  oEffects().noteRecentFile = [](const std::string& path) {
    // GLib converts absolute paths only; for a relative one it gives null and the file is not
    // noted.
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) return;
    gtk_recent_manager_add_item(gtk_recent_manager_get_default(), uri);
    g_free(uri);
  };
  oSetKeymapReader(readKeymap);
  oSetColourChooser(chooseColour);
  // Windows without an icon of their own show the program's, as the desktop entry names it.
  oGtkHost::setProgramIcon("org.quantora.Quantora");
}
