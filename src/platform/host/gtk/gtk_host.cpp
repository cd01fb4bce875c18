// The GTK 3 host.
#include "platform/host/gtk/gtk_host.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "core/charset.h"
#include "core/trace_log.h"
#include "platform/dialog_engine.h"
#include "platform/graphics.h"
#include "platform/menu_model.h"
#include "platform/popup_menu.h"
#include "platform/raster.h"
#include "platform/window.h"

// Xlib macros come last, after the program's own headers.
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

struct oGtkHost::Native {
  oGtkHost* host = nullptr;
  oHostWindow window;
  GtkWidget* toplevel = nullptr;
  GtkWidget* area = nullptr;
  GtkWidget* box = nullptr;      // document windows: the menu bar above the drawing area
  GtkWidget* menubar = nullptr;
  // The menu item each menu hangs from in this window's bar, by menu id.
  std::map<int16_t, GtkWidget*> menuParents;
  GtkWidget* fixed = nullptr;    // dialogs: the items over the drawing area
  std::map<int32_t, GtkWidget*> items;
  // Document windows: the input method the keys go through first, and the key it is filtering.
  GtkIMContext* im = nullptr;
  GdkEventKey* filtering = nullptr;
  // Mapped by the window system (and framed by the window manager, if one runs).
  bool mapped = false;
  // The toplevel's place the program last asked for (its client area, on the screen), pending
  // until the window system reports the window there: till then the window is where it was
  // asked to be, and reports of other places are the window manager's steps on the way.
  oPoint requested{0, 0};
  bool movePending = false;
  // Document windows: drawn at least once, and whether the menus of a bar built before that
  // wait for it to be filled.
  bool drawn = false;
  bool fillAfterDraw = false;
};

namespace {

struct MenuItemRef {
  oGtkHost::Native* n;
  int16_t menu;
  int16_t item;
};

oGtkHost* popupHost = nullptr;
oGtkHost* drawingHost = nullptr;  // the host told of drawing outside repaints
int32_t popupChoice = 0;
bool popupOpen = false;

std::string utf8(const std::string& macRoman) { return oMacRomanToUtf8(macRoman); }

bool isDocumentWindow(const oGtkHost::Native* n) {
  return !n->window.utility && n->window.kind != kDialogWindowKind;
}

void onMenuItemActivate(GtkMenuItem* mi, gpointer data) {
  auto* ref = static_cast<MenuItemRef*>(data);
  oGtkHost* host = ref->n ? ref->n->host : popupHost;
  if (!host || host->mirroring) return;
  // The check mark shows the model's state; the program sets it.
  if (GTK_IS_CHECK_MENU_ITEM(mi)) {
    const oMenuItem* it = oAppMenus().Item(ref->menu, ref->item);
    host->mirroring = true;
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(mi), it && it->checked);
    host->mirroring = false;
  }
  if (!ref->n) {  // a pop-up menu: the nested loop takes the answer
    popupChoice = oItemCode(ref->menu, ref->item);
    return;
  }
  oHostEvent e;
  e.kind = oHostEvent::MenuChosen;
  e.window = ref->n->window.id;
  e.where = {ref->menu, ref->item};
  e.when = static_cast<uint32_t>(g_get_monotonic_time() * 60 / 1000000);
  host->queue(e);
}

void freeRef(gpointer data, GClosure*) { delete static_cast<MenuItemRef*>(data); }

// What a menu's items were built from, beyond their enabled and checked states: a change of
// those two alone is mirrored into the items already built.
struct ItemLook {
  bool separator;
  bool check;
  int16_t submenu;
  std::string text;
  std::string key;
  int32_t icon;  // the model's icon code
  bool operator==(const ItemLook&) const = default;
};
using MenuLook = std::vector<ItemLook>;
constexpr const char* kMenuLookKey = "quantora-menu-look";

MenuLook LookOf(oGtkHost* host, int16_t id) {
  MenuLook look;
  const oMenu* m = oAppMenus().Find(id);
  if (!m) return look;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const oMenuItem& it = m->items[i];
    const auto number = static_cast<int16_t>(i + 1);
    look.push_back(ItemLook{it.separator, it.checkItem, it.submenu, it.text,
                            host->menuBar().keyLabel ? host->menuBar().keyLabel(id, number) : "",
                            it.iconCode});
  }
  return look;
}

constexpr const char* kIconItemKey = "quantora-icon-item";

// The icons of a menu's items, set the first time the menu is shown.
void setIconsShown(GtkWidget* menu, gpointer data) {
  auto* host = static_cast<oGtkHost*>(data);
  GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* l = items; l; l = l->next) {
    GtkWidget* row = gtk_bin_get_child(GTK_BIN(l->data));
    if (!row || !GTK_IS_CONTAINER(row)) continue;
    GList* parts = gtk_container_get_children(GTK_CONTAINER(row));
    for (GList* p = parts; p; p = p->next) {
      GObject* image = G_OBJECT(p->data);
      const int32_t code = GPOINTER_TO_INT(g_object_get_data(image, kIconItemKey));
      if (!GTK_IS_IMAGE(image) || code == 0) continue;
      g_object_set_data(image, kIconItemKey, nullptr);
      cairo_surface_t* icon = host->menuBar().icon ? host->menuBar().icon(static_cast<int16_t>(code >> 8),
                                                                          static_cast<int16_t>(code & 0xFF))
                                                   : nullptr;
      if (!icon) continue;
      GdkPixbuf* pb = gdk_pixbuf_get_from_surface(icon, 0, 0, cairo_image_surface_get_width(icon),
                                                  cairo_image_surface_get_height(icon));
      if (pb) {
        gtk_image_set_from_pixbuf(GTK_IMAGE(image), pb);
        g_object_unref(pb);
      }
    }
    g_list_free(parts);
  }
  g_list_free(items);
  g_signal_handlers_disconnect_by_func(menu, reinterpret_cast<gpointer>(setIconsShown), data);
}

// Fills menu, a new GtkMenu, with the items of menu id of the model; submenus are built inside
// it.
void fillMenu(GtkWidget* menu, oGtkHost* host, oGtkHost::Native* n, int16_t id, int depth);

GtkWidget* buildMenu(oGtkHost* host, oGtkHost::Native* n, int16_t id, int depth) {
  GtkWidget* menu = gtk_menu_new();
  fillMenu(menu, host, n, id, depth);
  return menu;
}

// A menu of the bar is filled once the loop is idle after the window is up, or earlier when it
// is first shown or its title first selected: a window's bar holds every menu of the program,
// and building them all delays the window.
constexpr const char* kUnfilledKey = "quantora-unfilled-menu";
struct Unfilled {
  oGtkHost* host;
  oGtkHost::Native* n;
  int16_t id;
};

bool unfilled(GtkWidget* menu) { return menu && g_object_get_data(G_OBJECT(menu), kUnfilledKey) != nullptr; }

void fillPending(GtkWidget* menu) {
  auto* u = static_cast<Unfilled*>(menu ? g_object_get_data(G_OBJECT(menu), kUnfilledKey) : nullptr);
  if (!u) return;
  const Unfilled what = *u;
  g_object_set_data(G_OBJECT(menu), kUnfilledKey, nullptr);  // frees u
  const bool was = what.host->mirroring;
  what.host->mirroring = true;
  fillMenu(menu, what.host, what.n, what.id, 0);
  what.host->mirroring = was;
}

void onTitleSelected(GtkMenuItem* title, gpointer) { fillPending(gtk_menu_item_get_submenu(title)); }

// Fills every menu of a bar once the loop is idle, after the window's first frame: a menu popped
// up empty would keep the size it had empty.
gboolean fillBarWhenIdle(gpointer bar) {
  GList* titles = gtk_container_get_children(GTK_CONTAINER(bar));
  for (GList* l = titles; l; l = l->next)
    if (GTK_IS_MENU_ITEM(l->data)) fillPending(gtk_menu_item_get_submenu(GTK_MENU_ITEM(l->data)));
  g_list_free(titles);
  return G_SOURCE_REMOVE;
}
void onMenuMapped(GtkWidget* menu, gpointer) { fillPending(menu); }

// The program's icon waiting for a window's content to be drawn (setProgramIcon).
std::string pendingIcon;
bool iconAsked = false;

gboolean setIconWhenIdle(gpointer) {
  if (pendingIcon.empty()) return G_SOURCE_REMOVE;
  // The windows made from now on take it as the default; those already made without one (the
  // toolkit gives the default only to windows realized after it) are given it.
  gtk_window_set_default_icon_name(pendingIcon.c_str());
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l; l = l->next) {
    GtkWindow* w = GTK_WINDOW(l->data);
    if (!gtk_window_get_icon(w) && !gtk_window_get_icon_name(w)) gtk_window_set_icon_name(w, pendingIcon.c_str());
  }
  g_list_free(windows);
  pendingIcon.clear();
  return G_SOURCE_REMOVE;
}

// Asks for the program's icon once a window has drawn its content and the splash is gone.
void iconAfterDraw() {
  if (pendingIcon.empty() || iconAsked) return;
  iconAsked = true;
  g_idle_add_full(G_PRIORITY_LOW, setIconWhenIdle, nullptr, nullptr);
}

// The idle fill of a window's bar, asked once the window has drawn its content. Asked earlier,
// it ran in the breaths that start-up and the reading of the first notebook take (each breath
// lets the toolkit's loop turn) and in the turn of the loop before the first window's content
// was drawn, and building every menu held the window back.
void fillBarAfterDraw(oGtkHost::Native* n) {
  if (n->menubar) g_idle_add_full(G_PRIORITY_LOW, fillBarWhenIdle, g_object_ref(n->menubar), g_object_unref);
}

// An empty menu for the bar, filled with menu id when first needed.
GtkWidget* unfilledMenu(oGtkHost* host, oGtkHost::Native* n, int16_t id) {
  GtkWidget* menu = gtk_menu_new();
  g_object_set_data_full(G_OBJECT(menu), kUnfilledKey, new Unfilled{host, n, id},
                         [](gpointer u) { delete static_cast<Unfilled*>(u); });
  g_signal_connect(menu, "map", G_CALLBACK(onMenuMapped), nullptr);
  gtk_widget_show(menu);
  return menu;
}

void fillMenu(GtkWidget* menu, oGtkHost* host, oGtkHost::Native* n, int16_t id, int depth) {
  bool pendingIcons = false;
  const oMenu* m = oAppMenus().Find(id);
  if (!m || depth > 6) return;
  g_object_set_data_full(G_OBJECT(menu), kMenuLookKey, new MenuLook(LookOf(host, id)),
                         [](gpointer look) { delete static_cast<MenuLook*>(look); });
  for (size_t i = 0; i < m->items.size(); ++i) {
    const oMenuItem& it = m->items[i];
    const auto number = static_cast<int16_t>(i + 1);
    GtkWidget* mi;
    if (it.separator) {
      mi = gtk_separator_menu_item_new();
    } else {
      mi = it.checkItem ? gtk_check_menu_item_new() : gtk_menu_item_new();
      if (it.checkItem) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(mi), it.checked);
      GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
      // The icon's place, its size kept; the picture is set when the menu is first shown, so
      // that building the bar draws no icon.
      const bool icon = host->menuBar().hasIcon ? host->menuBar().hasIcon(id, number)
                                                : host->menuBar().icon && host->menuBar().icon(id, number);
      if (icon) {
        GtkWidget* image = gtk_image_new();
        const int side = it.iconLarge ? 24 : 16;
        gtk_widget_set_size_request(image, side, side);
        g_object_set_data(G_OBJECT(image), kIconItemKey, GINT_TO_POINTER(oItemCode(id, number)));
        gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
        pendingIcons = true;
      }
      GtkWidget* text = gtk_label_new(utf8(it.text).c_str());
      gtk_label_set_xalign(GTK_LABEL(text), 0);
      gtk_box_pack_start(GTK_BOX(row), text, TRUE, TRUE, 0);
      const std::string key = host->menuBar().keyLabel ? host->menuBar().keyLabel(id, number) : "";
      if (!key.empty()) {
        GtkWidget* k = gtk_label_new(key.c_str());
        gtk_style_context_add_class(gtk_widget_get_style_context(k), "accelerator");
        gtk_box_pack_end(GTK_BOX(row), k, FALSE, FALSE, 0);
      }
      gtk_container_add(GTK_CONTAINER(mi), row);
      gtk_widget_set_sensitive(mi, it.enabled);
      if (it.submenu) {
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(mi), buildMenu(host, n, it.submenu, depth + 1));
        if (n) n->menuParents[it.submenu] = mi;
      } else {
        g_signal_connect_data(mi, "activate", G_CALLBACK(onMenuItemActivate),
                              new MenuItemRef{n, id, number}, freeRef, GConnectFlags(0));
      }
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), mi);
  }
  if (pendingIcons) g_signal_connect(menu, "map", G_CALLBACK(setIconsShown), host);
  gtk_widget_show_all(menu);
}

}  // namespace

namespace {
int32_t modifiersOf(guint state) {
  int32_t m = 0;
  if (state & GDK_SHIFT_MASK) m |= kModShift;
  if (state & GDK_CONTROL_MASK) m |= kModCommand;
  if (state & GDK_MOD1_MASK) m |= kModOption;
  if (state & GDK_SUPER_MASK) m |= kModControl;
  if (state & (GDK_BUTTON1_MASK | GDK_BUTTON3_MASK)) m |= kModButton;
  return m;
}

int32_t menuBarHeight(GtkWidget* bar) {
  int minimum = 0, natural = 0;
  gtk_widget_get_preferred_height(bar, &minimum, &natural);
  return natural;
}

uint32_t ticksNow() { return static_cast<uint32_t>(g_get_monotonic_time() * 60 / 1000000); }

// The draw handler only blits the retained surface.
gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* n = static_cast<oGtkHost::Native*>(data);
  cairo_set_source_surface(cr, n->window.surface, 0, 0);
  cairo_paint(cr);
  n->drawn = true;
  if (!n->host->splashUp()) iconAfterDraw();
  // While the splash shows, the program has not drawn its first window's content yet (the
  // splash goes when it has): the bar waits for that (hideSplash).
  if (n->fillAfterDraw && !n->host->splashUp()) {
    n->fillAfterDraw = false;
    fillBarAfterDraw(n);
  }
  return TRUE;
}

// A press or release on the splash reaches the program as one of no window.
gboolean onSplashButton(GtkWidget*, GdkEventButton* ev, gpointer data) {
  if (ev->type != GDK_BUTTON_PRESS && ev->type != GDK_BUTTON_RELEASE) return TRUE;
  oHostEvent e;
  e.kind = ev->type == GDK_BUTTON_PRESS ? oHostEvent::MouseDown : oHostEvent::MouseUp;
  e.window = 0;
  e.modifiers = modifiersOf(ev->state);
  e.button = static_cast<int32_t>(ev->button);
  e.when = ticksNow();
  static_cast<oGtkHost*>(data)->queue(e);
  return TRUE;
}

gboolean onButton(GtkWidget*, GdkEventButton* ev, gpointer data) {
  auto* n = static_cast<oGtkHost::Native*>(data);
  if (ev->type != GDK_BUTTON_PRESS && ev->type != GDK_BUTTON_RELEASE) return TRUE;
  oHostEvent e;
  e.kind = ev->type == GDK_BUTTON_PRESS ? oHostEvent::MouseDown : oHostEvent::MouseUp;
  e.window = n->window.id;
  e.where = {static_cast<int32_t>(ev->x), static_cast<int32_t>(ev->y)};
  e.modifiers = modifiersOf(ev->state);
  e.button = static_cast<int32_t>(ev->button);
  e.when = ticksNow();
  n->host->queue(e);
  return TRUE;
}

gboolean onMotion(GtkWidget*, GdkEventMotion* ev, gpointer data) {
  auto* n = static_cast<oGtkHost::Native*>(data);
  oHostEvent e;
  e.kind = oHostEvent::MouseMove;
  e.window = n->window.id;
  e.where = {static_cast<int32_t>(ev->x), static_cast<int32_t>(ev->y)};
  e.modifiers = modifiersOf(ev->state);
  e.when = ticksNow();
  n->host->queue(e);
  return TRUE;
}

void queueKey(oGtkHost::Native* n, const GdkEventKey* ev) {
  oHostEvent e;
  e.kind = ev->type == GDK_KEY_PRESS ? oHostEvent::KeyDown : oHostEvent::KeyUp;
  e.window = n->window.id;
  e.modifiers = modifiersOf(ev->state);
  const guint32 u = gdk_keyval_to_unicode(ev->keyval);
  e.key = u ? u : ev->keyval;
  e.keyval = ev->keyval;
  e.hardwareKey = ev->hardware_keycode;
  e.when = ticksNow();
  n->host->queue(e);
}

gboolean onKey(GtkWidget*, GdkEventKey* ev, gpointer data) {
  auto* n = static_cast<oGtkHost::Native*>(data);
  // The input method sees every key first; what it composes arrives through onCommit.
  if (n->im) {
    n->filtering = ev;
    const gboolean used = gtk_im_context_filter_keypress(n->im, ev);
    n->filtering = nullptr;
    if (used) return TRUE;
  }
  // Shift, Ctrl, Alt and Super alone are no keystrokes: they only change the modifiers of
  // the events that follow.
  if (ev->is_modifier) return TRUE;
  queueKey(n, ev);
  return TRUE;
}

// Text the input method commits. A key it passed on as its own character stays that key (with
// its modifiers and hardware code); other characters come as keys typing them.
void onCommit(GtkIMContext*, const gchar* text, gpointer data) {
  auto* n = static_cast<oGtkHost::Native*>(data);
  const GdkEventKey* ev = n->filtering;
  if (ev && g_utf8_strlen(text, -1) == 1 && g_utf8_get_char(text) == gdk_keyval_to_unicode(ev->keyval)) {
    queueKey(n, ev);
    return;
  }
  for (const gchar* p = text; *p; p = g_utf8_next_char(p)) {
    const gunichar u = g_utf8_get_char(p);
    oHostEvent e;
    e.kind = oHostEvent::KeyDown;
    e.window = n->window.id;
    e.key = u;
    e.keyval = gdk_unicode_to_keyval(u);
    e.when = ticksNow();
    n->host->queue(e);
  }
}

gboolean onFocus(GtkWidget*, GdkEventFocus* ev, gpointer data) {
  auto* n = static_cast<oGtkHost::Native*>(data);
  if (n->im) {
    if (ev->in)
      gtk_im_context_focus_in(n->im);
    else
      gtk_im_context_focus_out(n->im);
  }
  return FALSE;
}

// A size from the window manager (a drag on the frame, maximizing) reaches the program as an
// event; sizes the program set itself change the surface first and raise no event.
void onSizeAllocate(GtkWidget*, GdkRectangle* a, gpointer data) {
  auto* n = static_cast<oGtkHost::Native*>(data);
  if (a->width == cairo_image_surface_get_width(n->window.surface) &&
      a->height == cairo_image_surface_get_height(n->window.surface))
    return;
  oHostEvent e;
  e.kind = oHostEvent::Resize;
  e.window = n->window.id;
  e.area = oZone{0, 0, a->width, a->height, 0, 0};
  e.when = ticksNow();
  n->host->queue(e);
}

// Holds a dialog window at width x height: it cannot be resized by the user.
void fixDialogSize(GtkWindow* top, int32_t width, int32_t height) {
  GdkGeometry g{};
  g.min_width = g.max_width = std::max(width, 1);
  g.min_height = g.max_height = std::max(height, 1);
  gtk_window_set_geometry_hints(top, nullptr, &g, static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_set_default_size(top, g.min_width, g.min_height);
}

// Dialog items only report hits; their state is the model's and is mirrored back.
void onDialogButton(GtkButton* b, gpointer data) {
  auto* n = static_cast<oGtkHost::Native*>(data);
  if (n->host->mirroring) return;
  int32_t item = 0;
  for (auto& [k, w] : n->items)
    if (w == GTK_WIDGET(b)) item = k;
  if (GTK_IS_RADIO_BUTTON(b) && mTheDialog) {
    // A click on a radio button also clicks the one of its group it turns off: that one is no
    // hit. The group shows the model's choice again until the program takes the click.
    if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(b))) return;
    n->host->mirroring = true;
    for (GSList* g = gtk_radio_button_get_group(GTK_RADIO_BUTTON(b)); g; g = g->next)
      for (auto& [k, w] : n->items)
        if (w == g->data) {
          const oDialogItemState* st = mTheDialog->Item(k);
          if (st && st->value) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), TRUE);
        }
    n->host->mirroring = false;
  } else if (GTK_IS_TOGGLE_BUTTON(b) && mTheDialog) {
    const oDialogItemState* st = mTheDialog->Item(item);
    n->host->mirroring = true;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(b), st && st->value);
    n->host->mirroring = false;
  }
  oHostEvent e;
  e.kind = oHostEvent::DialogItem;
  e.window = n->window.id;
  e.key = static_cast<uint32_t>(item);
  e.when = ticksNow();
  n->host->queue(e);
}

// A press in a text item comes to the engine as a click at the item.
gboolean onEntryPress(GtkWidget* w, GdkEventButton* ev, gpointer data) {
  auto* n = static_cast<oGtkHost::Native*>(data);
  if (ev->type != GDK_BUTTON_PRESS) return TRUE;
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(w, n->fixed, static_cast<int>(ev->x), static_cast<int>(ev->y), &x, &y);
  oHostEvent e;
  e.kind = oHostEvent::MouseDown;
  e.window = n->window.id;
  e.where = {x, y};
  e.modifiers = modifiersOf(ev->state);
  e.when = ticksNow();
  n->host->queue(e);
  return TRUE;
}

// The window system reports a toplevel's place (a move, a new size, the window manager's frame):
// the host takes it as the window's place unless a move it asked for is still on its way, and
// looks again whether a floating window covers the front document window's bars.
gboolean onConfigure(GtkWidget*, GdkEventConfigure* ev, gpointer data) {
  auto* n = static_cast<oGtkHost::Native*>(data);
  n->host->reported(n, ev->x, ev->y);
  return FALSE;
}
// Mapped: the window manager has placed and framed the window; where it put it is the answer to
// the place asked for.
gboolean onMapped(GtkWidget* w, GdkEvent*, gpointer data) {
  auto* n = static_cast<oGtkHost::Native*>(data);
  n->mapped = true;
  n->movePending = false;
  int x = n->requested.h, y = n->requested.v;
  if (GdkWindow* gw = gtk_widget_get_window(w)) gdk_window_get_origin(gw, &x, &y);
  n->host->reported(n, x, y);
  return FALSE;
}
gboolean onUnmapped(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<oGtkHost::Native*>(data)->mapped = false;
  return FALSE;
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* n = static_cast<oGtkHost::Native*>(data);
  oHostEvent e;
  e.kind = oHostEvent::Close;
  e.window = n->window.id;
  e.when = ticksNow();
  n->host->queue(e);
  return TRUE;  // the program decides whether the window goes
}
}  // namespace

// The program draws with cairo alone and makes no OpenGL context, yet opening the display
// probes GLX by default, which loads the GL library and its driver (with the software renderer,
// a compiler library too): the larger part of the toolkit's start-up. The probe is turned off
// for this process unless the user chose otherwise in GDK_GL; the variable is read during
// gtk_init only and is taken away after it, so programs started from this one (a browser for a
// web page) keep their own GL.
bool oGtkHost::available(int* argc, char*** argv) {
  const bool userChoice = std::getenv("GDK_GL") != nullptr;
  if (!userChoice) setenv("GDK_GL", "disable", 1);
  const bool opened = gtk_init_check(argc, argv);
  if (!userChoice) unsetenv("GDK_GL");
  return opened;
}

void oGtkHost::surfaceDrawn(cairo_surface_t* s) {
  if (!drawingHost) return;
  auto& d = drawingHost->drawn_;
  if (std::find(d.begin(), d.end(), s) == d.end()) d.push_back(s);
}

oGtkHost::oGtkHost() {
  drawingHost = this;
  oSetSurfaceDrawnHook(&oGtkHost::surfaceDrawn);
  // Selections are highlighted in the theme's selection colour, read from a style context
  // of an entry's selection (no widget is made for it) and lightened for the black text.
  GtkWidgetPath* path = gtk_widget_path_new();
  gtk_widget_path_append_type(path, GTK_TYPE_ENTRY);
  gtk_widget_path_iter_set_object_name(path, -1, "entry");
  gtk_widget_path_append_type(path, G_TYPE_NONE);
  gtk_widget_path_iter_set_object_name(path, -1, "selection");
  GtkStyleContext* style = gtk_style_context_new();
  gtk_style_context_set_path(style, path);
  gtk_style_context_set_state(style, GTK_STATE_FLAG_SELECTED);
  GdkRGBA c{0, 0, 0, 0};
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_style_context_get_background_color(style, GTK_STATE_FLAG_SELECTED, &c);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (c.alpha > 0)
    mHighlightColor = oLightHighlight(oColor{static_cast<uint8_t>(oRoundToUnits(c.red * 255)),
                                             static_cast<uint8_t>(oRoundToUnits(c.green * 255)),
                                             static_cast<uint8_t>(oRoundToUnits(c.blue * 255)), 255});
  g_object_unref(style);
  gtk_widget_path_unref(path);
}

oGtkHost::~oGtkHost() {
  hideSplash();
  if (drawingHost == this) {
    drawingHost = nullptr;
    oSetSurfaceDrawnHook(nullptr);
  }
  for (auto& [id, n] : natives_) gtk_widget_destroy(n->toplevel);
  natives_.clear();
  pump();
}

namespace {
bool IsMouseEvent(const oHostEvent& e) {
  return e.kind == oHostEvent::MouseDown || e.kind == oHostEvent::MouseUp || e.kind == oHostEvent::MouseMove;
}
}  // namespace

void oGtkHost::queue(const oHostEvent& e) {
  queue_.push_back(e);
  if (IsMouseEvent(e)) posted_ = false;
  if (e.kind == oHostEvent::MouseDown) button_ = true;
  if (e.kind == oHostEvent::MouseUp) button_ = false;
  modifiers_ = e.modifiers;
}

void oGtkHost::pump() {
  // Drawing goes straight into the backing surfaces, also outside a repaint (the caret, the
  // highlight): the toolkit shows each changed surface again.
  if (!drawn_.empty()) {
    for (auto& [id, n] : natives_)
      if (std::find(drawn_.begin(), drawn_.end(), n->window.surface) != drawn_.end())
        gtk_widget_queue_draw(n->area);
    drawn_.clear();
  }
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  if (floatingPending_) keepFloatingClear();
  bool front = false;
  for (auto& [id, n] : natives_)
    if (gtk_window_is_active(GTK_WINDOW(n->toplevel))) front = true;
  if (front != inFront_ && !natives_.empty()) {
    inFront_ = front;
    oHostEvent e;
    e.kind = front ? oHostEvent::Resume : oHostEvent::Suspend;
    e.when = ticksNow();
    queue_.push_back(e);
  }
}

bool oGtkHost::peekEvent(size_t i, oHostEvent* out) {
  if (i >= queue_.size()) return false;
  *out = queue_[i];
  return true;
}

void oGtkHost::postEvent(oHostEvent e) {
  if (e.when == 0) e.when = ticksNow();
  queue(e);
  if (IsMouseEvent(e) && natives_.count(e.window)) {
    posted_ = true;
    postedWindow_ = e.window;
    postedWhere_ = e.where;
  }
}

oHostWindow* oGtkHost::window(int32_t id) {
  auto it = natives_.find(id);
  return it == natives_.end() ? nullptr : &it->second->window;
}

bool oGtkHost::dumpWindow(const oHostWindow* w, const std::string& path) {
  auto it = natives_.find(w->id);
  if (it == natives_.end()) return false;
  pump();
  GdkWindow* gw = gtk_widget_get_window(it->second->area);
  if (!gw || !gdk_window_is_viewable(gw)) return false;
  // Where the content lies on the screen, and whether a window in front of it covers part of it.
  int32_t x = 0, y = 0;
  gdk_window_get_origin(gw, &x, &y);
  const int32_t width = gdk_window_get_width(gw), height = gdk_window_get_height(gw);
  const GdkRectangle content{x, y, width, height};
  bool covered = false;
  for (oHostWindow* other : stack_) {
    if (other == w) break;
    auto o = natives_.find(other->id);
    if (o == natives_.end() || !other->visible) continue;
    GdkWindow* og = gtk_widget_get_window(o->second->toplevel);
    if (!og || !gdk_window_is_viewable(og)) continue;
    GdkRectangle frame;
    gdk_window_get_frame_extents(og, &frame);
    covered = covered || gdk_rectangle_intersect(&content, &frame, nullptr);
  }
  GdkPixbuf* pb = nullptr;
  if (covered) {
    // The screen shows the window in front there, not this one: the picture is what the
    // toolkit draws for the content when it is shown, taken from the content's own origin.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(image);
    gtk_widget_draw(it->second->area, cr);
    cairo_destroy(cr);
    pb = gdk_pixbuf_get_from_surface(image, 0, 0, width, height);
    cairo_surface_destroy(image);
  } else {
    // Only what the toolkit was already asked to draw is drawn; stale pixels stay stale.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_process_updates(gw, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gdk_display_sync(gdk_window_get_display(gw));
    pb = gdk_pixbuf_get_from_window(gw, 0, 0, width, height);
  }
  if (!pb) return false;
  const gboolean ok = gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(pb);
  return ok;
}

void oGtkHost::removeEvent(size_t i) {
  if (i < queue_.size()) queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
}

namespace {
// The title the desktop shows: a document window names the program after its own name
// ("notes.vnb — Quantora"); palettes, dialogs and windows whose title already names it keep
// theirs.
std::string DesktopTitle(const std::string& title, bool utility, int32_t kind) {
  if (utility || kind == kDialogWindowKind || title.find("Quantora") != std::string::npos) return title;
  return title + " \u2014 Quantora";
}
}  // namespace

oHostWindow* oGtkHost::newWindow(const oHostWindowSpec& spec) {
  auto n = std::make_unique<Native>();
  n->host = this;
  n->window.id = nextId_++;
  n->window.title = spec.title;
  n->window.utility = spec.utility;
  n->window.placement = spec.placement;
  n->window.kind = spec.kind;
  n->window.owner = spec.owner;
  const int32_t w = spec.placement.right - spec.placement.left;
  const int32_t h = spec.placement.bottom - spec.placement.top;
  // Its pixels are whitened once the window has been asked for on the screen (below).
  n->window.surface = oNewBlankBackingSurface(w, h);
  n->toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(n->toplevel), DesktopTitle(spec.title, spec.utility, spec.kind).c_str());
  GtkWindow* top = GTK_WINDOW(n->toplevel);
  if (spec.utility) {
    // A floating window, never taking the keyboard focus. It belongs to the front document
    // window, so the window manager keeps it above that window only: modal dialogs and file
    // choosers come above it, and other programs' windows may cover it.
    gtk_window_set_type_hint(top, GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_accept_focus(top, FALSE);
    gtk_window_set_focus_on_map(top, FALSE);
    gtk_window_set_skip_taskbar_hint(top, TRUE);
    gtk_window_set_skip_pager_hint(top, TRUE);
    if (Native* front = frontDocument()) {
      gtk_window_set_transient_for(top, GTK_WINDOW(front->toplevel));
      bool known = false;
      n->window.placement = floatingPlace(front, n.get(), &known);
    }
    floatingPending_ = true;
  }
  gtk_window_set_resizable(top, TRUE);
  n->area = gtk_drawing_area_new();
  gtk_widget_set_size_request(n->area, 1, 1);
  gtk_widget_add_events(n->area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                     GDK_POINTER_MOTION_MASK | GDK_KEY_PRESS_MASK |
                                     GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
  gtk_widget_set_can_focus(n->area, TRUE);
  Native* raw = n.get();
  if (spec.kind == kDialogWindowKind) {
    // A modal dialog over the front document window, its items over the drawing area.
    gtk_window_set_modal(top, TRUE);
    gtk_window_set_type_hint(top, GDK_WINDOW_TYPE_HINT_DIALOG);
    // Exactly the laid-out size. A window that may not be resized takes its content's natural
    // size, and a wrapping label's is its whole text on one line: the window would be far too
    // wide. The size is held by equal smallest and largest sizes instead.
    fixDialogSize(top, w, h);
    if (Native* front = frontDocument()) gtk_window_set_transient_for(top, GTK_WINDOW(front->toplevel));
    n->fixed = gtk_fixed_new();
    gtk_widget_set_size_request(n->area, w, h);
    gtk_fixed_put(GTK_FIXED(n->fixed), n->area, 0, 0);
    gtk_container_add(GTK_CONTAINER(n->toplevel), n->fixed);
    buildDialog(raw);
    g_signal_connect(n->toplevel, "key-press-event", G_CALLBACK(onKey), raw);
    setMenuBarsSensitive(false);
  } else if (!spec.utility) {
    g_signal_connect(n->area, "focus-in-event", G_CALLBACK(onFocus), raw);
    g_signal_connect(n->area, "focus-out-event", G_CALLBACK(onFocus), raw);
    n->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(n->box), n->area, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(n->toplevel), n->box);
    if (barSet_) buildMenuBar(raw);
  } else {
    gtk_container_add(GTK_CONTAINER(n->toplevel), n->area);
  }
  g_signal_connect(n->area, "draw", G_CALLBACK(onDraw), raw);
  g_signal_connect(n->area, "button-press-event", G_CALLBACK(onButton), raw);
  g_signal_connect(n->area, "button-release-event", G_CALLBACK(onButton), raw);
  g_signal_connect(n->area, "motion-notify-event", G_CALLBACK(onMotion), raw);
  g_signal_connect(n->area, "key-press-event", G_CALLBACK(onKey), raw);
  g_signal_connect(n->area, "key-release-event", G_CALLBACK(onKey), raw);
  g_signal_connect(n->toplevel, "delete-event", G_CALLBACK(onDelete), raw);
  g_signal_connect(n->area, "size-allocate", G_CALLBACK(onSizeAllocate), raw);
  g_signal_connect(n->toplevel, "configure-event", G_CALLBACK(onConfigure), raw);
  g_signal_connect(n->toplevel, "map-event", G_CALLBACK(onMapped), raw);
  g_signal_connect(n->toplevel, "unmap-event", G_CALLBACK(onUnmapped), raw);
  // Exact on X11, best effort on Wayland. The placement is the content's, as contentBounds
  // answers it: the toplevel goes by its client area (static gravity, without the window
  // manager's frame) and the menu bar above the content.
  gtk_window_set_gravity(top, GDK_GRAVITY_STATIC);
  moveToplevel(raw, n->window.placement);
  gtk_window_set_default_size(top, w, h + (n->menubar ? menuBarHeight(n->menubar) : 0));
#ifdef GDK_WINDOWING_X11
  // A document window opens because it was asked for now: the window manager is given the time,
  // or it may keep a window that opens without fresh input behind the one that has the focus.
  if (isDocumentWindow(raw)) {
    gtk_widget_realize(n->toplevel);
    if (GdkWindow* gw = gtk_widget_get_window(n->toplevel); gw && GDK_IS_X11_WINDOW(gw))
      gdk_x11_window_set_user_time(gw, gdk_x11_get_server_time(gw));
  }
#endif
  if (spec.hidden) {
    // The content is shown with the window later: it maps once, at the size set up by then.
    gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(n->toplevel)));
    n->window.visible = false;
  } else {
    gtk_widget_show_all(n->toplevel);
  }
  // The window system maps the window while the rest is made: the pixels, and a document
  // window's input method (whose first making starts threads and reads the compose tables). No
  // event reaches the window before both are there: events are taken from the toolkit only
  // after this.
  gdk_display_flush(gtk_widget_get_display(n->toplevel));
  oWhitenBackingSurface(n->window.surface);
  if (isDocumentWindow(raw)) {
    // Characters of other scripts are typed through the desktop's input method; it shows its
    // own composition window, so nothing is drawn in the notebook before a commit.
    n->im = gtk_im_multicontext_new();
    gtk_im_context_set_use_preedit(n->im, FALSE);
    g_signal_connect(n->im, "commit", G_CALLBACK(onCommit), raw);
    gtk_im_context_set_client_window(n->im, gtk_widget_get_window(n->area));
  }
  if (!n->fixed) gtk_widget_grab_focus(n->area);
  natives_[raw->window.id] = std::move(n);
  // A dialog's widgets show the model's state (visibility, values, enabling, focus).
  if (raw->fixed)
    for (auto& [i, w] : raw->items) dialogItemChanged(&raw->window, i);
  stack_.push_back(&raw->window);
  restack(&raw->window, 0);
  // The splash stays in front of the windows that open while it shows.
  if (splash_)
    if (GdkWindow* gw = gtk_widget_get_window(static_cast<GtkWidget*>(splash_))) gdk_window_raise(gw);
  // What is placed next is placed beside this window as the window system shows it.
  if (raw->window.kind != kDialogWindowKind) awaitMapped(raw);
  if (isDocumentWindow(raw)) {
    // A new document window is the front one: the floating windows belong to it now.
    for (auto& [id, other] : natives_)
      if (other->window.utility) gtk_window_set_transient_for(GTK_WINDOW(other->toplevel), top);
  }
  keepFloatingClear();
  return &raw->window;
}

void oGtkHost::moveToplevel(Native* n, const oZone& content) {
  const int32_t x = content.left, y = content.top - (n->menubar ? menuBarHeight(n->menubar) : 0);
  if (!n->movePending && n->requested.h == x && n->requested.v == y && n->mapped) return;
  n->requested = oPoint{x, y};
  n->movePending = true;
  gtk_window_move(GTK_WINDOW(n->toplevel), x, y);
}

void oGtkHost::reported(Native* n, int32_t x, int32_t y) {
  floatingPending_ = true;
  // Only X11 tells where a window is; elsewhere the place asked for stands.
#ifdef GDK_WINDOWING_X11
  GdkWindow* gw = gtk_widget_get_window(n->toplevel);
  if (!gw || !GDK_IS_X11_WINDOW(gw)) return;
#else
  return;
#endif
  if (n->movePending) {
    if (x == n->requested.h && y == n->requested.v) n->movePending = false;
    return;
  }
  // Moved by the user or the window manager: the content follows the toplevel.
  n->requested = oPoint{x, y};
  oZone& p = n->window.placement;
  oOffsetZone(&p, x - p.left, y + (n->menubar ? menuBarHeight(n->menubar) : 0) - p.top);
}

void oGtkHost::awaitMapped(Native* n) {
  if (n->mapped || !gtk_widget_get_visible(n->toplevel)) return;
  // Long enough for a window manager on a machine with every core busy; a window that is never
  // mapped (a display that shows nothing) only delays the program this once.
  constexpr guint kMapWaitMs = 10000;
  bool late = false;
  const guint timer = g_timeout_add(kMapWaitMs, +[](gpointer p) -> gboolean {
    *static_cast<bool*>(p) = true;
    return G_SOURCE_REMOVE;
  }, &late);
  while (!n->mapped && !late) g_main_context_iteration(nullptr, TRUE);
  if (late)
    oTrace("window \"%s\" not shown by the window system after %u ms", n->window.title.c_str(), kMapWaitMs);
  else
    g_source_remove(timer);
}

void oGtkHost::restack(oHostWindow* w, size_t at) {
  stack_.erase(std::remove(stack_.begin(), stack_.end(), w), stack_.end());
  stack_.insert(stack_.begin() + static_cast<std::ptrdiff_t>(std::min(at, stack_.size())), w);
  std::stable_partition(stack_.begin(), stack_.end(),
                        [](const oHostWindow* x) { return x->utility; });
}

std::vector<oHostWindow*> oGtkHost::frontToBack() { return stack_; }

void* oGtkHost::toplevelOf(oHostWindow* w) {
  auto it = natives_.find(w->id);
  return it == natives_.end() ? nullptr : it->second->toplevel;
}

void oGtkHost::raiseWindow(oHostWindow* w) {
  auto it = natives_.find(w->id);
  if (it == natives_.end()) return;
  restack(w, 0);
  if (w->utility) {
    if (GdkWindow* gw = gtk_widget_get_window(it->second->toplevel)) gdk_window_raise(gw);
  } else {
    // Floating windows belong to the front document window.
    if (isDocumentWindow(it->second.get()))
      for (auto& [id, n] : natives_)
        if (n->window.utility)
          gtk_window_set_transient_for(GTK_WINDOW(n->toplevel), GTK_WINDOW(it->second->toplevel));
    gtk_window_present(GTK_WINDOW(it->second->toplevel));
    // They stay in front of it, also where no window manager keeps them there; an open modal
    // dialog stays in front of them.
    for (auto& [id, n] : natives_)
      if (n->window.utility && n->window.visible)
        if (GdkWindow* gw = gtk_widget_get_window(n->toplevel)) gdk_window_raise(gw);
    for (auto& [id, n] : natives_)
      if (n->window.kind == kDialogWindowKind)
        if (GdkWindow* gw = gtk_widget_get_window(n->toplevel)) gdk_window_raise(gw);
    keepFloatingClear();
  }
}

void oGtkHost::placeBehind(oHostWindow* w, oHostWindow* behind) {
  auto a = natives_.find(w->id), b = natives_.find(behind->id);
  if (a == natives_.end() || b == natives_.end() || w == behind) return;
  // Directly behind a floating window is in front of every document window; the window manager
  // keeps the floating windows above the front document window they belong to.
  if (behind->utility && !w->utility) {
    raiseWindow(w);
    return;
  }
  stack_.erase(std::remove(stack_.begin(), stack_.end(), w), stack_.end());
  auto it = std::find(stack_.begin(), stack_.end(), behind);
  restack(w, it == stack_.end() ? 0 : static_cast<size_t>(it - stack_.begin()) + 1);
  GdkWindow* gw = gtk_widget_get_window(a->second->toplevel);
  GdkWindow* gb = gtk_widget_get_window(b->second->toplevel);
  if (gw && gb) gdk_window_restack(gw, gb, FALSE);
}

void oGtkHost::showWindow(oHostWindow* w, bool show) {
  auto it = natives_.find(w->id);
  if (it == natives_.end()) return;
  w->visible = show;
  if (show) {
    gtk_widget_show(it->second->toplevel);
    if (w->kind != kDialogWindowKind) awaitMapped(it->second.get());
  } else {
    gtk_widget_hide(it->second->toplevel);
  }
  keepFloatingClear();
}

oGtkHost::Native* oGtkHost::frontDocument() {
  for (oHostWindow* x : stack_)
    if (auto it = natives_.find(x->id); it != natives_.end() && isDocumentWindow(it->second.get()) && x->visible)
      return it->second.get();
  return nullptr;
}

namespace {
// The frame of a mapped toplevel as the window manager drew it.
std::optional<oGtkHost::Extents> frameExtents(GtkWidget* toplevel) {
  GdkWindow* gw = gtk_widget_get_window(toplevel);
  if (!gw || !gdk_window_is_viewable(gw)) return std::nullopt;
  GdkRectangle f;
  gdk_window_get_frame_extents(gw, &f);
  int x = 0, y = 0;
  gdk_window_get_origin(gw, &x, &y);
  return oGtkHost::Extents{x - f.x, y - f.y, f.x + f.width - x - gdk_window_get_width(gw),
                           f.y + f.height - y - gdk_window_get_height(gw)};
}
}  // namespace

oGtkHost::Extents oGtkHost::extentsFor(const Native* n, bool* known) {
  if (n->mapped)
    if (const std::optional<Extents> e = frameExtents(n->toplevel)) return *e;
  // Not framed yet: framed as a shown window of its kind is, else as any shown window, else with
  // a title bar of the usual height alone.
  *known = false;
  for (const bool sameKind : {true, false})
    for (auto& [id, other] : natives_)
      if (other->mapped && other->window.kind != kDialogWindowKind &&
          (!sameKind || other->window.utility == n->window.utility))
        if (const std::optional<Extents> e = frameExtents(other->toplevel)) return *e;
  return Extents{0, 22, 0, 0};
}

oZone oGtkHost::outerFrame(const Native* n, const Extents& e) {
  const oZone c = contentBounds(const_cast<oHostWindow*>(&n->window));
  const int32_t bar = n->menubar ? menuBarHeight(n->menubar) : 0;
  return oZone{c.left - e.left, c.top - bar - e.top, c.right + e.right, c.bottom + e.bottom, 0, 0};
}

bool oGtkHost::modalPlace(int32_t width, int32_t height, oZone* content) {
  // Over the front document window as the program placed it, framed as the window manager
  // framed it (as it frames the program's other windows while this one is not framed yet): a
  // window the toolkit or the window manager places itself is centred on its parent, off the
  // screen over a small window near the screen's corner. Without a document window, centred on
  // the work area.
  Native* owner = frontDocument();
  bool known = true;
  const Extents e = owner ? extentsFor(owner, &known) : Extents{0, 22, 0, 0};
  const oZone frame = owner ? outerFrame(owner, e) : workArea();
  const oZone work = owner ? oHostWorkAreaAt(frame) : frame;
  // Below the bars with a gap, shorter where the work area below them is short, centred on the
  // window.
  const int32_t barsBottom = owner ? owner->window.placement.top + 16
                                   : (work.top + work.bottom - height - e.top - e.bottom) / 2;
  const int32_t room = work.bottom - std::max(barsBottom, work.top) - e.top - e.bottom;
  if (room >= 240) height = std::min(height, room);
  const int32_t outerWidth = width + e.left + e.right, outerHeight = height + e.top + e.bottom;
  int32_t left = (frame.left + frame.right) / 2 - outerWidth / 2;
  left = std::max(work.left, std::min(left, work.right - outerWidth));
  const int32_t top = std::max(work.top, std::min(barsBottom, work.bottom - outerHeight));
  *content = oZone{left + e.left, top + e.top, left + e.left + width, top + e.top + height, 0, 0};
  return true;
}

oZone oGtkHost::floatingPlace(Native* owner, Native* floating, bool* known) {
  // From the places the program gave both windows and the frames the window manager puts
  // around them: what the screen shows once the window system has done what it was asked.
  *known = true;
  const Extents oe = extentsFor(owner, known);
  const Extents fe = extentsFor(floating, known);
  const oZone o = outerFrame(owner, oe);
  const oZone f = outerFrame(floating, fe);
  const int32_t barsBottom = owner->window.placement.top;
  oZone out = contentBounds(&floating->window);
  if (!oCoversBars(f, o, barsBottom)) return out;
  const oZone to = oPlaceFloating(o, barsBottom, f.right - f.left, f.bottom - f.top, fe.top, oHostWorkAreaAt(o));
  oOffsetZone(&out, to.left + fe.left - out.left, to.top + fe.top - out.top);
  return out;
}

void oGtkHost::keepFloatingClear() {
  Native* owner = frontDocument();
  bool known = true;
  for (auto& [id, n] : natives_) {
    if (!owner || !n->window.utility || !n->window.visible) continue;
    bool framed = true;
    const oZone to = floatingPlace(owner, n.get(), &framed);
    known = known && framed;
    if (to.left == n->window.placement.left && to.top == n->window.placement.top) continue;
    oOffsetZone(&n->window.placement, to.left - n->window.placement.left, to.top - n->window.placement.top);
    moveToplevel(n.get(), n->window.placement);
    oTrace("floating window \"%s\" placed at %d,%d clear of \"%s\"", n->window.title.c_str(), to.left, to.top,
           owner->window.title.c_str());
  }
  // Frames taken from another window are made good once the window itself is framed.
  floatingPending_ = !known;
}

void oGtkHost::toggleMaximized(oHostWindow* w) {
  auto it = natives_.find(w->id);
  if (it == natives_.end()) return;
  GtkWindow* top = GTK_WINDOW(it->second->toplevel);
  if (gtk_window_is_maximized(top))
    gtk_window_unmaximize(top);
  else
    gtk_window_maximize(top);
}

oZone oGtkHost::contentBounds(oHostWindow* w) {
  // Where the program put the window, or where the window system reported it since (a move by
  // the user or the window manager): never a place on the way to the one asked for.
  const int32_t width = cairo_image_surface_get_width(w->surface);
  const int32_t height = cairo_image_surface_get_height(w->surface);
  return oZone{w->placement.left, w->placement.top, w->placement.left + width, w->placement.top + height, 0, 0};
}

std::vector<oHostMonitor> oGtkHost::monitors() {
  std::vector<oHostMonitor> out;
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return out;
  for (int i = 0, n = gdk_display_get_n_monitors(d); i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(d, i);
    GdkRectangle g, a;
    gdk_monitor_get_geometry(m, &g);
    gdk_monitor_get_workarea(m, &a);
    oHostMonitor hm{oZone{g.x, g.y, g.x + g.width, g.y + g.height, 0, 0},
                    oZone{a.x, a.y, a.x + a.width, a.y + a.height, 0, 0}};
    if (gdk_monitor_is_primary(m))
      out.insert(out.begin(), hm);
    else
      out.push_back(hm);
  }
  return out;
}

int32_t oGtkHost::titleBarHeight() {
  // The frame top of a shown document window; without a window manager there is none to
  // measure, and the usual height stands.
  for (oHostWindow* x : stack_) {
    if (x->utility) continue;
    GdkWindow* gw = gtk_widget_get_window(natives_[x->id]->toplevel);
    if (!gw || !gdk_window_is_viewable(gw)) continue;
    GdkRectangle frame;
    gdk_window_get_frame_extents(gw, &frame);
    int x0 = 0, y0 = 0;
    gdk_window_get_origin(gw, &x0, &y0);
    if (y0 - frame.y > 0) return y0 - frame.y;
  }
  return 22;
}

void oGtkHost::disposeWindow(oHostWindow* w) {
  auto it = natives_.find(w->id);
  if (it == natives_.end()) return;
  stack_.erase(std::remove(stack_.begin(), stack_.end(), w), stack_.end());
  const bool dialog = it->second->window.kind == kDialogWindowKind;
  if (GtkIMContext* im = it->second->im) {
    // The window's focus-out while it is destroyed finds no input method any more.
    it->second->im = nullptr;
    gtk_im_context_set_client_window(im, nullptr);
    g_object_unref(im);
  }
  gtk_widget_destroy(it->second->toplevel);
  natives_.erase(it);
  if (dialog) setMenuBarsSensitive(true);
  keepFloatingClear();  // another document window may be in front now
}

void oGtkHost::setTitle(oHostWindow* w, const std::string& title) {
  w->title = title;
  if (auto it = natives_.find(w->id); it != natives_.end())
    gtk_window_set_title(GTK_WINDOW(it->second->toplevel), DesktopTitle(title, w->utility, w->kind).c_str());
}

void oGtkHost::placeWindow(oHostWindow* w, const oZone& p) {
  auto it = natives_.find(w->id);
  if (it == natives_.end()) return;
  const int32_t nw = p.right - p.left, nh = p.bottom - p.top;
  oResizeBackingSurface(w, nw, nh);
  if (it->second->fixed) {
    gtk_widget_set_size_request(it->second->area, std::max(nw, 1), std::max(nh, 1));
    fixDialogSize(GTK_WINDOW(it->second->toplevel), nw, nh);
  }
  const int32_t barHeight = it->second->menubar ? menuBarHeight(it->second->menubar) : 0;
  gtk_window_resize(GTK_WINDOW(it->second->toplevel), std::max(nw, 1), std::max(nh, 1) + barHeight);
  w->placement = p;
  moveToplevel(it->second.get(), p);
  keepFloatingClear();
}

void oGtkHost::present(oHostWindow* w, const oZone& a) {
  if (auto it = natives_.find(w->id); it != natives_.end())
    gtk_widget_queue_draw_area(it->second->area, a.left, a.top, a.right - a.left,
                               a.bottom - a.top);
}

oZone oGtkHost::workArea() {
  GdkDisplay* d = gdk_display_get_default();
  GdkMonitor* m = d ? gdk_display_get_primary_monitor(d) : nullptr;
  if (!m && d) m = gdk_display_get_monitor(d, 0);
  if (!m) return oZone{0, 0, 1024, 768, 0, 0};
  GdkRectangle r;
  gdk_monitor_get_workarea(m, &r);
  return oZone{r.x, r.y, r.x + r.width, r.y + r.height, 0, 0};
}

uint32_t oGtkHost::tickCount() { return ticksNow(); }

void oGtkHost::delay(uint32_t ticks) {
  const uint32_t until = ticksNow() + ticks;
  while (ticksNow() < until) {
    pump();
    g_usleep(2000);
  }
  // A press or release still queued is the program's to take first; moves wait for nobody.
  const bool idle = std::none_of(queue_.begin(), queue_.end(), [](const oHostEvent& e) {
    return e.kind == oHostEvent::MouseDown || e.kind == oHostEvent::MouseUp;
  });
  if (whileWaiting && idle) whileWaiting();
}

bool oGtkHost::nextEvent(oHostEvent* out, uint32_t waitTicks) {
  const uint32_t until = ticksNow() + waitTicks;
  for (;;) {
    pump();
    if (!queue_.empty()) {
      *out = queue_.front();
      queue_.pop_front();
      return true;
    }
    if (ticksNow() >= until) return false;
    g_usleep(2000);
  }
}

bool oGtkHost::takeMouseUp(oHostEvent* out) {
  pump();
  auto it = std::find_if(queue_.begin(), queue_.end(),
                         [](const oHostEvent& e) { return e.kind == oHostEvent::MouseUp; });
  if (it == queue_.end()) return false;
  *out = *it;
  queue_.erase(it);
  return true;
}

bool oGtkHost::buttonDown() {
  pump();
  return button_;
}

oPoint oGtkHost::pointer(const oHostWindow* w) {
  pump();
  if (posted_) {
    // Where the posted events put the pointer, in the coordinates asked for.
    auto origin = [this](int32_t id) {
      auto it = natives_.find(id);
      GdkWindow* gw = it != natives_.end() ? gtk_widget_get_window(it->second->area) : nullptr;
      int x = 0, y = 0;
      if (gw) gdk_window_get_origin(gw, &x, &y);
      return oPoint{x, y};
    };
    if (w && w->id == postedWindow_) return postedWhere_;
    const oPoint from = origin(postedWindow_);
    const oPoint global{postedWhere_.h + from.h, postedWhere_.v + from.v};
    if (!w) return global;
    const oPoint to = origin(w->id);
    return oPoint{global.h - to.h, global.v - to.v};
  }
  GdkDisplay* d = gdk_display_get_default();
  GdkSeat* seat = d ? gdk_display_get_default_seat(d) : nullptr;
  GdkDevice* dev = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!dev) return oPoint{0, 0};
  if (w) {
    auto it = natives_.find(w->id);
    GdkWindow* gw = it != natives_.end() ? gtk_widget_get_window(it->second->area) : nullptr;
    if (gw) {
      int x = 0, y = 0;
      gdk_window_get_device_position(gw, dev, &x, &y, nullptr);
      return oPoint{x, y};
    }
  }
  int x = 0, y = 0;
  gdk_device_get_position(dev, nullptr, &x, &y);
  return oPoint{x, y};
}

int32_t oGtkHost::modifiers() {
  pump();
  return modifiers_ | (button_ ? kModButton : 0);
}

void oGtkHost::setCursor(int32_t cursorId) {
  GdkDisplay* d = gdk_display_get_default();
  // Without a window there is nothing to set it on (start-up's first busy cursor): making the
  // cursor would only read the cursor theme.
  if (!d || natives_.empty()) return;
  // The program's cursors by resource id: the busy frames 776-799 and 800-805 show as the
  // theme's cursors of the same role; 0 hides the cursor while typing.
  const char* name = "default";
  if (cursorId == 0) name = "none";
  else if (cursorId == 1) name = "text";
  else if (cursorId == 3 || cursorId == 805) name = "crosshair";
  else if (cursorId == 4 || (cursorId >= 776 && cursorId <= 799)) name = "wait";
  else if (cursorId == 800) name = "grab";
  else if (cursorId == 801) name = "pointer";
  else if (cursorId == 802) name = "move";
  else if (cursorId == 803) name = "grab";  // the drag manipulation
  else if (cursorId == 806) name = "grabbing";  // the drag manipulation under way
  else if (cursorId == 804) name = "row-resize";
  GdkCursor* c = gdk_cursor_new_from_name(d, name);
  for (auto& [id, n] : natives_)
    if (GdkWindow* gw = gtk_widget_get_window(n->toplevel)) gdk_window_set_cursor(gw, c);
  if (c) g_object_unref(c);
}

void oGtkHost::beep() {
  if (GdkDisplay* d = gdk_display_get_default()) gdk_display_beep(d);
}

void oGtkHost::requestAttention(bool urgent) {
  for (auto& [id, n] : natives_) gtk_window_set_urgency_hint(GTK_WINDOW(n->toplevel), urgent);
}

void* oGtkHost::menuBarOf(oHostWindow* w) {
  auto it = natives_.find(w->id);
  if (it == natives_.end()) return nullptr;
  // Every menu filled, as a look at the bar expects.
  for (const auto& [menu, title] : it->second->menuParents) fillPending(gtk_menu_item_get_submenu(GTK_MENU_ITEM(title)));
  return it->second->menubar;
}

void* oGtkHost::dialogItemWidget(int32_t item) {
  for (auto& [id, n] : natives_)
    if (n->fixed) {
      auto it = n->items.find(item);
      return it == n->items.end() ? nullptr : it->second;
    }
  return nullptr;
}

void oGtkHost::buildMenuBar(Native* n) {
  if (n->menubar) gtk_widget_destroy(n->menubar);
  n->menuParents.clear();
  n->menubar = gtk_menu_bar_new();
  for (int16_t id : bar_.titles) {
    const oMenu* m = oAppMenus().Find(id);
    if (!m) continue;
    GtkWidget* title = gtk_menu_item_new_with_label(id == kHelpMenuID ? "Help" : utf8(m->title).c_str());
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), unfilledMenu(this, n, id));
    g_signal_connect(title, "select", G_CALLBACK(onTitleSelected), nullptr);
    gtk_widget_set_sensitive(title, m->enabled);
    n->menuParents[id] = title;
    gtk_menu_shell_append(GTK_MENU_SHELL(n->menubar), title);
  }
  gtk_box_pack_start(GTK_BOX(n->box), n->menubar, FALSE, FALSE, 0);
  gtk_widget_set_sensitive(n->menubar, !mModalDialogOpen);
  gtk_widget_show_all(n->menubar);
  if (n->drawn) fillBarAfterDraw(n);
  else n->fillAfterDraw = true;
}

void oGtkHost::setMenuBar(const oHostMenuBar& bar) {
  bar_ = bar;
  barSet_ = true;
  mirroring = true;
  for (auto& [id, n] : natives_)
    if (isDocumentWindow(n.get())) buildMenuBar(n.get());
  mirroring = false;
  popupHost = this;
  oSetPopupChooser([](int32_t menu, int32_t initial, oPoint at) {
    return popupHost ? popupHost->popUp(menu, initial, at) : 0;
  });
}

namespace {
// Whether the item that opens submenu menu is enabled in its own menu (true for a menu of the
// bar, which no item opens): the widget that opens a submenu is sensitive only while both the
// item and the submenu are enabled.
bool OpenerEnabled(int16_t menu) {
  for (const auto& [id, parent] : oAppMenus().Menus())
    for (const oMenuItem& it : parent.items)
      if (it.submenu == menu && id != menu) return it.enabled;
  return true;
}
}  // namespace

void oGtkHost::menuChanged(int16_t menu) {
  if (!barSet_) return;
  mirroring = true;
  const oMenu* m = oAppMenus().Find(menu);
  const bool opener = OpenerEnabled(menu);
  std::optional<MenuLook> look;
  for (auto& [id, n] : natives_) {
    if (!n->menubar) continue;
    auto p = n->menuParents.find(menu);
    if (p == n->menuParents.end()) continue;
    // Items enabled or checked anew (the commonest change, many at a time as a notebook comes
    // to the front) are set in the items built; anything else builds the menu again.
    GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(p->second));
    if (unfilled(sub)) {  // filled from the model as it will be then
      gtk_widget_set_sensitive(p->second, opener && m && m->enabled);
      continue;
    }
    const auto* built = sub ? static_cast<const MenuLook*>(g_object_get_data(G_OBJECT(sub), kMenuLookKey)) : nullptr;
    if (m && built) {
      if (!look) look = LookOf(this, menu);
      if (*built == *look) {
        GList* items = gtk_container_get_children(GTK_CONTAINER(sub));
        size_t i = 0;
        for (GList* l = items; l && i < m->items.size(); l = l->next, ++i) {
          const oMenuItem& it = m->items[i];
          if (it.separator) continue;
          GtkWidget* mi = GTK_WIDGET(l->data);
          gtk_widget_set_sensitive(mi, it.enabled);
          if (GTK_IS_CHECK_MENU_ITEM(mi)) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(mi), it.checked);
        }
        g_list_free(items);
        gtk_widget_set_sensitive(p->second, opener && m->enabled);
        continue;
      }
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(p->second), buildMenu(this, n.get(), menu, 0));
    gtk_widget_set_sensitive(p->second, opener && m && m->enabled);
  }
  mirroring = false;
}

void oGtkHost::setMenuBarsSensitive(bool on) {
  for (auto& [id, n] : natives_)
    if (n->menubar) gtk_widget_set_sensitive(n->menubar, on);
}

int32_t oGtkHost::popUp(int32_t menu, int32_t, oPoint globalTopLeft) {
  // Anchored at the point on the front window that the program gave.
  GtkWidget* anchor = nullptr;
  for (oHostWindow* x : stack_)
    if (x->visible) {
      anchor = natives_[x->id]->toplevel;
      break;
    }
  GdkWindow* gw = anchor ? gtk_widget_get_window(anchor) : nullptr;
  if (!gw) return 0;
  GtkWidget* m = buildMenu(this, nullptr, static_cast<int16_t>(menu), 0);
  gtk_menu_attach_to_widget(GTK_MENU(m), anchor, nullptr);
  popupChoice = 0;
  popupOpen = true;
  g_signal_connect(m, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer) { popupOpen = false; }), nullptr);
  int ox = 0, oy = 0;
  gdk_window_get_origin(gw, &ox, &oy);
  const GdkRectangle at{globalTopLeft.h - ox, globalTopLeft.v - oy, 1, 1};
  gtk_menu_popup_at_rect(GTK_MENU(m), gw, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
  // A nested loop until the menu closes; the activate handler records the choice. A menu that
  // could not be shown ends it at once.
  while (popupOpen && gtk_widget_get_visible(m)) g_main_context_iteration(nullptr, TRUE);
  pump();
  gtk_widget_destroy(m);
  return popupChoice;
}

namespace {

// The widget of a standard dialog item (null for a user item, which the program draws). A radio
// button joins the group of the radio button made before it (null: a group of its own).
GtkWidget* newItemWidget(uint8_t kind, const std::string& text, GtkWidget* radioBefore) {
  switch (kind) {
    case kButtonDItem:
      return gtk_button_new_with_label(text.c_str());
    case kCheckDItem:
      return gtk_check_button_new_with_label(text.c_str());
    case kRadioDItem:
      return radioBefore ? gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(radioBefore), text.c_str())
                         : gtk_radio_button_new_with_label(nullptr, text.c_str());
    case kStaticTextDItem: {
      GtkWidget* w = gtk_label_new(text.c_str());
      gtk_label_set_xalign(GTK_LABEL(w), 0);
      gtk_label_set_yalign(GTK_LABEL(w), 0);
      gtk_label_set_line_wrap(GTK_LABEL(w), TRUE);
      return w;
    }
    case kEditTextDItem: {
      GtkWidget* w = gtk_entry_new();
      gtk_entry_set_max_length(GTK_ENTRY(w), 255);
      // As narrow as the item: the entry's own minimum is some 150 pixels.
      gtk_entry_set_width_chars(GTK_ENTRY(w), 0);
      gtk_entry_set_activates_default(GTK_ENTRY(w), TRUE);
      return w;
    }
    default:
      return nullptr;
  }
}

}  // namespace

oPoint oGtkHost::dialogItemSize(uint8_t kind, const std::string& text, int32_t width) {
  GtkWidget* w = newItemWidget(kind, text, nullptr);
  if (!w) return oPoint{width, 0};
  g_object_ref_sink(w);
  gtk_widget_show_all(w);
  if (kind == kStaticTextDItem && width <= 0) gtk_label_set_line_wrap(GTK_LABEL(w), FALSE);
  int minW = 0, natW = 0, minH = 0, natH = 0;
  gtk_widget_get_preferred_width(w, &minW, &natW);
  // A label that wraps can be as narrow as its longest word; on one line it needs all of it.
  const int need = kind == kStaticTextDItem && width <= 0 ? natW : minW;
  const int at = std::max(need, width);
  gtk_widget_get_preferred_height_for_width(w, at, &minH, &natH);
  gtk_widget_destroy(w);
  g_object_unref(w);
  return oPoint{at, minH};
}

void oGtkHost::buildDialog(Native* n) {
  if (!mTheDialog) return;
  GtkWidget* radioBefore = nullptr;
  for (int32_t i = 1; i <= static_cast<int32_t>(mTheDialog->items.size()); ++i) {
    const oDialogItemState& it = *mTheDialog->Item(i);
    const std::string text = utf8(it.text);
    // Consecutive radio buttons are one group: choosing one turns the others off.
    GtkWidget* w = newItemWidget(it.kind, text, it.kind == kRadioDItem ? radioBefore : nullptr);
    radioBefore = it.kind == kRadioDItem ? w : nullptr;
    if (!w) continue;
    if (GTK_IS_BUTTON(w)) {
      g_signal_connect(w, "clicked", G_CALLBACK(onDialogButton), n);
      // The keyboard focus is the model's: a click on a button leaves it where it was.
      gtk_widget_set_focus_on_click(w, FALSE);
    }
    if (GTK_IS_ENTRY(w)) g_signal_connect(w, "button-press-event", G_CALLBACK(onEntryPress), n);
    gtk_widget_set_size_request(w, std::max(it.right - it.left, 1), std::max(it.bottom - it.top, 1));
    // Shown as the model has it, not by the window's showing all it holds.
    gtk_widget_set_no_show_all(w, TRUE);
    gtk_fixed_put(GTK_FIXED(n->fixed), w, it.left, it.top);
    n->items[i] = w;
  }
}

void oGtkHost::dialogItemChanged(oHostWindow* hw, int32_t item) {
  auto nit = natives_.find(hw->id);
  if (nit == natives_.end() || !mTheDialog) return;
  Native* n = nit->second.get();
  auto wit = n->items.find(item);
  const oDialogItemState* it = mTheDialog->Item(item);
  if (wit == n->items.end() || !it) {
    // The focus on an item without a widget (a list box the program draws): no widget shows it.
    if (it && mTheDialog->focus == item && n->area) gtk_widget_grab_focus(n->area);
    return;
  }
  GtkWidget* w = wit->second;
  mirroring = true;
  // Where the layout put the item (it moves when a text set later needs more room).
  gtk_widget_set_size_request(w, std::max(it->right - it->left, 1), std::max(it->bottom - it->top, 1));
  gtk_fixed_move(GTK_FIXED(n->fixed), w, it->left, it->top);
  const std::string text = utf8(it->text);
  if (GTK_IS_ENTRY(w)) {
    if (text != gtk_entry_get_text(GTK_ENTRY(w))) gtk_entry_set_text(GTK_ENTRY(w), text.c_str());
    if (mTheDialog->focus == item) {
      gtk_widget_grab_focus(w);
      // Selections are byte positions in the program's text: one byte, one character.
      gtk_editable_select_region(GTK_EDITABLE(w), it->selStart, it->selEnd);
    }
  } else if (GTK_IS_LABEL(w)) {
    gtk_label_set_text(GTK_LABEL(w), text.c_str());
  } else if (GTK_IS_BUTTON(w)) {
    gtk_button_set_label(GTK_BUTTON(w), text.c_str());
    if (mTheDialog->focus == item) {
      // Moved there by the keyboard: the theme's focus ring shows it.
      gtk_widget_grab_focus(w);
      gtk_window_set_focus_visible(GTK_WINDOW(n->toplevel), TRUE);
    }
    // A radio button of a group is turned off by turning another on, which the model does next.
    if (GTK_IS_TOGGLE_BUTTON(w) && (it->value != 0 || !GTK_IS_RADIO_BUTTON(w)))
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), it->value != 0);
    if (item == mDefaultItem) {
      gtk_widget_set_can_default(w, TRUE);
      gtk_widget_grab_default(w);
    }
  }
  gtk_widget_set_sensitive(w, it->highlight != 255);
  // Items of no size stand for unused numbers: a text given to one is not shown.
  gtk_widget_set_visible(w, it->visible && it->right > it->left && it->bottom > it->top);
  mirroring = false;
}

void oGtkHost::showSplash(const std::vector<std::string>& lines, int32_t width, int32_t height) {
  hideSplash();
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
  // Named as the program, not by the executable's name the toolkit gives an untitled window.
  gtk_window_set_title(GTK_WINDOW(w), "Quantora");
  gtk_window_set_type_hint(GTK_WINDOW(w), GDK_WINDOW_TYPE_HINT_SPLASHSCREEN);
  // In front of the program's windows that open while it shows (newWindow raises it again where
  // no window manager keeps it there).
  gtk_window_set_keep_above(GTK_WINDOW(w), TRUE);
  gtk_window_set_position(GTK_WINDOW(w), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
  gtk_widget_set_size_request(w, width, height);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(w), TRUE);
  GtkWidget* frame = gtk_frame_new(nullptr);
  gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_OUT);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_container_set_border_width(GTK_CONTAINER(box), 16);
  bool first = true;
  for (const std::string& line : lines) {
    GtkWidget* label = gtk_label_new(nullptr);
    if (first) {
      gchar* markup = g_markup_printf_escaped("<big><b>%s</b></big>", line.c_str());
      gtk_label_set_markup(GTK_LABEL(label), markup);
      g_free(markup);
    } else {
      gtk_label_set_text(GTK_LABEL(label), line.c_str());
    }
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
    first = false;
  }
  gtk_container_add(GTK_CONTAINER(frame), box);
  gtk_container_add(GTK_CONTAINER(w), frame);
  gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  g_signal_connect(w, "button-press-event", G_CALLBACK(onSplashButton), this);
  g_signal_connect(w, "button-release-event", G_CALLBACK(onSplashButton), this);
  splashDrawn_ = false;
  g_signal_connect_after(w, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer host) -> gboolean {
                           static_cast<oGtkHost*>(host)->splashDrawn_ = true;
                           return FALSE;
                         }), this);
  gtk_widget_show_all(w);
  splash_ = w;
  // The window manager maps the splash while start-up goes on (settleSplash draws it).
  gdk_display_flush(gdk_display_get_default());
}

void oGtkHost::setProgramIcon(const std::string& name) {
  pendingIcon = name;
  iconAsked = false;
}

void oGtkHost::settleSplash() {
  // The start-up work does not pump the toolkit: what the window manager has done with the
  // splash by now is answered, and the splash drawn if it is mapped. Start-up goes on without
  // waiting for the window manager: the next turns of the loop draw the splash as well (the
  // first notebook's window turns it while it waits to be mapped), and waiting here held every
  // start up by a round trip through the window manager.
  if (splash_ && !splashDrawn_) pump();
  gdk_display_flush(gdk_display_get_default());
}

void oGtkHost::hideSplash() {
  if (!splash_) return;
  gtk_widget_destroy(static_cast<GtkWidget*>(splash_));
  splash_ = nullptr;
  iconAfterDraw();
  for (auto& [id, n] : natives_)
    if (n->fillAfterDraw && n->drawn) {
      n->fillAfterDraw = false;
      fillBarAfterDraw(n.get());
    }
}
