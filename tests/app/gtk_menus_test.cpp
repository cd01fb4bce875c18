// The menu bar and the modal dialogs on the GTK backend under a virtual display. Keys are
// synthesised with the XTest extension.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/menu_bar.h"
#include "app/menu_commands.h"
#include "app/menu_start.h"
#include "app/menu_state.h"
#include "core/errors.h"
#include "notebook/command_registry.h"
#include "platform/app_hooks.h"
#include "platform/dialog_engine.h"
#include "platform/event_loop.h"
#include "platform/host/gtk/gtk_host.h"
#include "platform/menu_model.h"
#include "platform/menu_primitives.h"
#include "platform/pane.h"
#include "platform/window.h"
#include "shipped_resources.h"

#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>
// Xlib defines macros such as None; it comes after the program's own headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include "../platform/gtk_pump.h"

namespace {

oGtkHost* host = nullptr;

template <class Cond>
bool pumpUntil(Cond cond) {
  return ::pumpUntil(*host, cond);
}

void pressKeys(const std::vector<KeySym>& keys) {
  Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  for (KeySym k : keys) XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), True, CurrentTime);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it)
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, *it), False, CurrentTime);
  XFlush(dpy);
}

// Puts the pointer over a window, so that its keys go there also without a window manager.
void pointAt(GtkWidget* w) {
  pumpUntil([&] { return gtk_widget_get_window(w) && gdk_window_is_viewable(gtk_widget_get_window(w)); });
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(w), &x, &y);
  Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XTestFakeMotionEvent(dpy, -1, x + 20, y + 20, CurrentTime);
  XFlush(dpy);
  gtk_window_present(GTK_WINDOW(w));
}

std::vector<std::string> labelsOf(GtkWidget* w) {
  std::vector<std::string> out;
  if (GTK_IS_LABEL(w)) out.push_back(gtk_label_get_text(GTK_LABEL(w)));
  if (GTK_IS_MENU_ITEM(w))
    if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(w))) {
      auto more = labelsOf(sub);
      out.insert(out.end(), more.begin(), more.end());
    }
  if (GTK_IS_CONTAINER(w)) {
    GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* l = kids; l; l = l->next) {
      auto more = labelsOf(GTK_WIDGET(l->data));
      out.insert(out.end(), more.begin(), more.end());
    }
    g_list_free(kids);
  }
  return out;
}

// The menu item (in the bar or any submenu) whose labels include text, or null.
GtkWidget* itemLabelled(GtkWidget* w, const char* text) {
  if (GTK_IS_MENU_ITEM(w)) {
    const auto own = labelsOf(gtk_bin_get_child(GTK_BIN(w)));
    if (std::find(own.begin(), own.end(), text) != own.end()) return w;
    if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(w)))
      if (GtkWidget* found = itemLabelled(sub, text)) return found;
  }
  GtkWidget* found = nullptr;
  if (GTK_IS_CONTAINER(w)) {
    GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* l = kids; l && !found; l = l->next) found = itemLabelled(GTK_WIDGET(l->data), text);
    g_list_free(kids);
  }
  return found;
}

class GtkMenus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
    ASSERT_TRUE(oGtkHost::available(nullptr, nullptr));
    auto h = std::make_unique<oGtkHost>();
    host = h.get();
    oSetHost(std::move(h));
    LoadShippedResources();
    oAppMenus().Clear();
    StartMenus();
  }
  static void TearDownTestSuite() {
    oSetMenuChangedHook(nullptr);
    oResetMenuBar();
    oAppMenus().Clear();
    oAppResources().Clear();
    oSetHost(nullptr);
    host = nullptr;
    // The labels' fonts: Pango's font map and fontconfig's configuration go, so that only the
    // program's own allocations could be left at exit.
    pango_cairo_font_map_set_default(nullptr);
    FcFini();
  }
};

TEST_F(GtkMenus, DocumentWindowsCarryTheBar) {
  oHostWindow* doc = host->newWindow({"Notebook", false, oZone{40, 40, 440, 340, 0, 0}, 101});
  oHostWindow* palette = host->newWindow({"Palette", true, oZone{500, 40, 600, 240, 0, 0}, 108});
  auto* bar = static_cast<GtkWidget*>(host->menuBarOf(doc));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(host->menuBarOf(palette), nullptr);
  GList* titles = gtk_container_get_children(GTK_CONTAINER(bar));
  EXPECT_EQ(g_list_length(titles), 9u);
  g_list_free(titles);
  const auto labels = labelsOf(bar);
  auto has = [&](const char* s) { return std::find(labels.begin(), labels.end(), s) != labels.end(); };
  EXPECT_TRUE(has("Ctrl+R"));
  EXPECT_TRUE(has("Shift+Ctrl+R"));
  EXPECT_TRUE(has("Alt+A"));
  // The content keeps its size below the bar.
  EXPECT_EQ(cairo_image_surface_get_height(doc->surface), 300);
  host->disposeWindow(palette);
  host->disposeWindow(doc);
}

// A notebook stores where its window's content is and is reopened there: the content's
// bounds read back must be the placement given, round after round, menu bar or not.
TEST_F(GtkMenus, AWindowReopensWhereItsContentWas) {
  for (bool utility : {false, true}) {
    SCOPED_TRACE(utility ? "palette" : "document");
    oZone at{60, 80, 460, 380, 0, 0};
    for (int round = 0; round < 5; ++round) {
      oHostWindow* w = host->newWindow({"Notebook", utility, at, utility ? 108 : 101});
      auto* top = static_cast<GtkWidget*>(host->toplevelOf(w));
      pumpUntil([&] {
        GdkWindow* gw = gtk_widget_get_window(top);
        return gw && gdk_window_is_viewable(gw) && host->contentBounds(w).top == at.top;
      });
      const oZone b = host->contentBounds(w);
      EXPECT_EQ(b.left, at.left);
      EXPECT_EQ(b.top, at.top);
      EXPECT_EQ(b.right - b.left, 400);
      EXPECT_EQ(b.bottom - b.top, 300);
      host->disposeWindow(w);
      at = b;
    }
    oHostWindow* w = host->newWindow({"Notebook", utility, at, utility ? 108 : 101});
    const oZone moved{100, 120, 500, 420, 0, 0};
    host->placeWindow(w, moved);
    EXPECT_TRUE(pumpUntil([&] { return host->contentBounds(w).top == moved.top; }));
    EXPECT_EQ(host->contentBounds(w).left, moved.left);
    host->disposeWindow(w);
  }
}

TEST_F(GtkMenus, ItemsOfWhatIsNotBuiltAreShownDisabled) {
  oHostWindow* doc = host->newWindow({"Notebook", false, oZone{40, 40, 440, 340, 0, 0}, 101});
  auto* bar = static_cast<GtkWidget*>(host->menuBarOf(doc));
  // No menu item of what is not built remains; Animate, once the example, is built and enabled.
  for (const auto& [label, sensitive] : {std::pair<const char*, bool>{"Animate", true},
                                         {"Print\u2026", true},
                                         {"Simplify", true},
                                         {"Save As\u2026", true}}) {
    GtkWidget* item = itemLabelled(bar, label);
    ASSERT_NE(item, nullptr) << label;
    EXPECT_EQ(gtk_widget_get_sensitive(item), sensitive) << label;
  }
  host->disposeWindow(doc);
}

// What the menus' model says of check marks and of whole menus is what the window's bar shows.
TEST_F(GtkMenus, ChecksAndNotebookMenusFollowTheModel) {
  oHostWindow* doc = host->newWindow({"Notebook", false, oZone{40, 40, 440, 340, 0, 0}, 101});
  auto* bar = static_cast<GtkWidget*>(host->menuBarOf(doc));
  oCheckMenu(oItemCode(141, 10), 0);
  oCheckMenu(oItemCode(141, 2), 1);
  NBMenuEnable(0, nullptr, nullptr);
  host->pump();
  GtkWidget* two = itemLabelled(bar, "2 Digits");
  GtkWidget* fifteen = itemLabelled(bar, "15 Digits");
  ASSERT_TRUE(two && GTK_IS_CHECK_MENU_ITEM(two));
  ASSERT_TRUE(fifteen && GTK_IS_CHECK_MENU_ITEM(fifteen));
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(two)));
  EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(fifteen)));
  for (const char* title : {"Notebook", "Manipulate", "Graph"}) {
    GtkWidget* menu = itemLabelled(bar, title);
    ASSERT_NE(menu, nullptr) << title;
    EXPECT_FALSE(gtk_widget_get_sensitive(menu)) << title;
  }
  EXPECT_FALSE(gtk_widget_get_sensitive(itemLabelled(bar, "Close")));
  NBMenuEnable(1, nullptr, nullptr);
  host->pump();
  EXPECT_TRUE(gtk_widget_get_sensitive(itemLabelled(bar, "Notebook")));
  EXPECT_TRUE(gtk_widget_get_sensitive(itemLabelled(bar, "Close")));
  host->disposeWindow(doc);
}

// The GtkImage of a menu item's row, or null.
GtkImage* imageOf(GtkWidget* item) {
  GtkWidget* row = item ? gtk_bin_get_child(GTK_BIN(item)) : nullptr;
  if (!row || !GTK_IS_CONTAINER(row)) return nullptr;
  GtkImage* image = nullptr;
  GList* parts = gtk_container_get_children(GTK_CONTAINER(row));
  for (GList* p = parts; p && !image; p = p->next)
    if (GTK_IS_IMAGE(p->data)) image = GTK_IMAGE(p->data);
  g_list_free(parts);
  return image;
}

// Menus are filled when first needed and their pictures drawn when first shown; a menu filled
// before follows items added and removed afterwards, not only enabled and checked anew.
TEST_F(GtkMenus, FilledMenusDrawIconsWhenShownAndFollowNewItems) {
  oHostWindow* doc = host->newWindow({"Notebook", false, oZone{40, 40, 440, 340, 0, 0}, 101});
  auto* top = static_cast<GtkWidget*>(host->toplevelOf(doc));
  pumpUntil([&] { return gtk_widget_get_window(top) && gdk_window_is_viewable(gtk_widget_get_window(top)); });
  // Once the window is up and the loop idle, every menu is filled without being asked for (a
  // menu popped up before it is filled keeps its empty size).
  EXPECT_TRUE(pumpUntil([&] {
    const auto labels = labelsOf(top);
    return std::find(labels.begin(), labels.end(), "Cut") != labels.end();
  }));
  auto* bar = static_cast<GtkWidget*>(host->menuBarOf(doc));
  GtkWidget* cut = itemLabelled(bar, "Cut");
  ASSERT_NE(cut, nullptr);
  GtkImage* icon = imageOf(cut);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(gtk_image_get_storage_type(icon), GTK_IMAGE_EMPTY);
  GtkWidget* edit = gtk_widget_get_parent(cut);
  GdkRectangle at{10, 10, 1, 1};
  gtk_menu_popup_at_rect(GTK_MENU(edit), gtk_widget_get_window(top), &at, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, nullptr);
  EXPECT_TRUE(pumpUntil([&] { return gtk_image_get_storage_type(icon) == GTK_IMAGE_PIXBUF; }));
  gtk_menu_popdown(GTK_MENU(edit));

  // Menu 141 holds the digits items.
  int reference = 0;
  oNewMenuItem(141, 0, "Added Item", [](void*) {}, &reference);
  host->pump();
  EXPECT_NE(itemLabelled(bar, "Added Item"), nullptr);
  EXPECT_NE(itemLabelled(bar, "2 Digits"), nullptr);
  oDeleteMenuItem(0, &reference);
  host->pump();
  EXPECT_EQ(itemLabelled(bar, "Added Item"), nullptr);
  EXPECT_NE(itemLabelled(bar, "2 Digits"), nullptr);
  host->disposeWindow(doc);
}

// While the splash shows (it is named as the program), the turns of the loop that start-up
// takes build no menus: a window's bar is filled once the splash has gone, which it does when
// the first window has drawn its content.
TEST_F(GtkMenus, TheBarIsFilledOnlyAfterTheSplashHasGone) {
  host->showSplash({"Quantora"}, 200, 100);
  bool named = false;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next)
    if (const char* title = gtk_window_get_title(GTK_WINDOW(l->data))) named = named || std::string(title) == "Quantora";
  g_list_free(tops);
  EXPECT_TRUE(named);
  oHostWindow* doc = host->newWindow({"Notebook", false, oZone{40, 40, 440, 340, 0, 0}, 101});
  auto* top = static_cast<GtkWidget*>(host->toplevelOf(doc));
  auto filled = [&] {
    const auto labels = labelsOf(top);
    return std::find(labels.begin(), labels.end(), "Cut") != labels.end();
  };
  ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_window(top) && gdk_window_is_viewable(gtk_widget_get_window(top)); }));
  for (int i = 0; i < 50; ++i) host->pump();
  EXPECT_FALSE(filled());
  host->hideSplash();
  EXPECT_TRUE(pumpUntil(filled));
  host->disposeWindow(doc);
}

// The toolkit's GL probe is off for the program only: the variable that turns it off does not
// reach the programs it starts, and a user's own choice stays.
TEST_F(GtkMenus, TheGlProbeSettingStaysInTheProgram) {
  EXPECT_EQ(std::getenv("GDK_GL"), nullptr);
  g_setenv("GDK_GL", "always", TRUE);
  ASSERT_TRUE(oGtkHost::available(nullptr, nullptr));
  EXPECT_STREQ(std::getenv("GDK_GL"), "always");
  g_unsetenv("GDK_GL");
}

TEST_F(GtkMenus, CommandKeysChooseTheirItems) {
  std::vector<int32_t> sent;
  ResetCommandRegistry();
  RegisterCommand("tUserCommand", [&](CommandContext& ctx) {
    const int32_t code = ctx.code();
    sent.push_back(code);
    return 0;
  });
  oHostWindow* doc = host->newWindow({"Notebook", false, oZone{40, 40, 440, 340, 0, 0}, 101});
  pointAt(static_cast<GtkWidget*>(host->toplevelOf(doc)));
  pressKeys({XK_Control_L, XK_r});
  oHostEvent key{};
  ASSERT_TRUE(pumpUntil([&] {
    oHostEvent e;
    while (host->nextEvent(&e, 0))
      if (e.kind == oHostEvent::KeyDown) key = e;
    return key.kind == oHostEvent::KeyDown;
  }));
  EXPECT_EQ(key.modifiers & (kModCommand | kModShift), kModCommand);
  const int32_t code = oMenuForCommandKey(key.key);
  ASSERT_EQ(code, oItemCode(154, 1));
  genMenu(static_cast<int16_t>(code >> 8), static_cast<int16_t>(code & 255));
  EXPECT_EQ(sent, std::vector<int32_t>{0x4304});
  ResetCommandRegistry();
  host->disposeWindow(doc);
}

// A document window that records the key codes it is given.
class KeyWindow : public oWindow {
 public:
  bool keystroke(int32_t key) override {
    keys.push_back(key);
    return true;
  }
  std::vector<int32_t> keys;
};

TEST_F(GtkMenus, ChoicesAndCtrlKeysReachTheSwitchOtherShiftCtrlKeysThePane) {
  std::vector<int32_t> sent;
  ResetCommandRegistry();
  RegisterCommand("tUserCommand", [&](CommandContext& ctx) {
    const int32_t code = ctx.code();
    sent.push_back(code);
    return 0;
  });
  oResetEventLoop();
  InstallMenuStart();
  oInitWindows();
  auto* w = new KeyWindow;
  w->initWindow("Notebook", oZone{40, 40, 440, 340, 0, 0}, 0);
  w->birth();
  oActiveWindow = w;
  pointAt(static_cast<GtkWidget*>(host->toplevelOf(w->window)));
  // Hands the loop every event until the given number of R keys went through it.
  int32_t rKeys = 0;
  auto dispatchUntil = [&](int32_t n) {
    return pumpUntil([&] {
      while (rKeys < n && host->nextEvent(&mTheEvent, 0)) {
        const bool r = mTheEvent.kind == oHostEvent::KeyDown &&
                       (mTheEvent.keyval == XK_r || mTheEvent.keyval == XK_R);
        mDoEvent();
        rKeys += r;
      }
      return rKeys == n;
    });
  };
  pressKeys({XK_Control_L, XK_r});
  ASSERT_TRUE(dispatchUntil(1));
  EXPECT_EQ(sent, std::vector<int32_t>{0x4304});  // genMenu(154, 1), once
  EXPECT_TRUE(w->keys.empty());
  // Shift+Ctrl+R is Root's key (154/2); Shift+Ctrl+J is no item's and goes to the pane.
  pressKeys({XK_Control_L, XK_Shift_L, XK_r});
  ASSERT_TRUE(dispatchUntil(2));
  EXPECT_EQ(sent, (std::vector<int32_t>{0x4304, 0x4303}));
  EXPECT_TRUE(w->keys.empty());
  pressKeys({XK_Control_L, XK_Shift_L, XK_j});
  ASSERT_TRUE(pumpUntil([&] {
    while (w->keys.empty() && host->nextEvent(&mTheEvent, 0)) mDoEvent();
    return !w->keys.empty();
  }));
  EXPECT_EQ(w->keys, std::vector<int32_t>{0x200 + 'J'});  // Ctrl + Shift + J
  EXPECT_EQ(sent.size(), 2u);
  // Choosing the item in the bar queues the choice; the loop hands it to the switch.
  auto* bar = static_cast<GtkWidget*>(host->menuBarOf(w->window));
  GtkWidget* item = itemLabelled(bar, "Square Root");
  ASSERT_NE(item, nullptr);
  gtk_menu_item_activate(GTK_MENU_ITEM(item));
  bool chosen = false;
  ASSERT_TRUE(pumpUntil([&] {
    while (!chosen && host->nextEvent(&mTheEvent, 0)) {
      chosen = mTheEvent.kind == oHostEvent::MenuChosen;
      mDoEvent();
    }
    return chosen;
  }));
  EXPECT_EQ(sent, (std::vector<int32_t>{0x4304, 0x4303, 0x4304}));
  oActiveWindow = nullptr;
  oFreeWindows();
  oResetAppHooks();
  ResetCommandRegistry();
}

TEST_F(GtkMenus, ADialogRunsModalOverTheNotebook) {
  oHostWindow* doc = host->newWindow({"Notebook", false, oZone{40, 40, 540, 440, 0, 0}, 101});
  oPoint where{0, 0};
  mOpenDialog(803, 1, -1, -1, nullptr, &where);
  mPrepareDialog();
  oSetDText(2, "Nothing to undo.");
  auto* top = static_cast<GtkWidget*>(host->toplevelOf(mDialogWindow));
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(top)));
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(top)), GTK_WINDOW(host->toplevelOf(doc)));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(host->dialogItemWidget(2))), "Nothing to undo.");
  EXPECT_FALSE(gtk_widget_get_sensitive(static_cast<GtkWidget*>(host->menuBarOf(doc))));
  pointAt(top);
  pressKeys({XK_Return});
  int16_t hit = 0;
  ASSERT_EQ(oCatchError([&] { mRunDialog(&hit, &where); }), 0);
  EXPECT_EQ(hit, 1);
  mCloseDialog();
  EXPECT_TRUE(gtk_widget_get_sensitive(static_cast<GtkWidget*>(host->menuBarOf(doc))));
  host->disposeWindow(doc);
}

TEST_F(GtkMenus, PopUpMenusAnswerTheChosenItem) {
  oHostWindow* doc = host->newWindow({"Notebook", false, oZone{40, 40, 440, 340, 0, 0}, 101});
  pointAt(static_cast<GtkWidget*>(host->toplevelOf(doc)));
  // Once the menu is up (and has the keyboard), Down selects item 1 and Return chooses it.
  g_timeout_add(300, [](gpointer) -> gboolean {
    pressKeys({XK_Down});
    pressKeys({XK_Return});
    return G_SOURCE_REMOVE;
  }, nullptr);
  const oZone b = host->contentBounds(doc);
  EXPECT_EQ(host->popUp(214, 1, oPoint{b.left + 30, b.top + 30}), oItemCode(214, 1));
  host->disposeWindow(doc);
}

}  // namespace
