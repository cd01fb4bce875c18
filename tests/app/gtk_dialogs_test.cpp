// Every shipped dialog on the GTK backend under a virtual display: each item's widget gets
// exactly the rectangle the layout gave it (so the toolkit needed no more room than the layout
// measured), the widgets' rectangles hold the layout's rules, each radio group shows one
// choice and a click on another radio button moves the choice, and the OK button is the
// window's default widget. What the screen shows of each dialog is written to
// gtk-dialog-dumps/ in the build folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/resources.h"
#include "dialog_layout_check.h"
#include "platform/dialog_engine.h"
#include "platform/dialog_layout.h"
#include "core/charset.h"
#include "core/effects.h"
#include "platform/host/gtk/gtk_file_chooser.h"
#include "platform/host/gtk/gtk_host.h"
#include "platform/menu_model.h"
#include "platform/menu_primitives.h"
#include "shipped_resources.h"

#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
// Xlib defines macros such as None; it comes after the program's own headers.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include "../platform/gtk_pump.h"

namespace {

oGtkHost* host = nullptr;

template <class Cond>
bool pumpUntil(Cond cond) {
  return ::pumpUntil(*host, cond);
}

// An empty folder of the test's own for the file choosers to show. The shared temporary folder
// and the build folder change all the time while other tests run beside this one; a chooser
// showing them keeps reloading its list and its name's completions, so what it does depends on
// what else runs.
std::string quietFolder() {
  static std::string folder;
  if (folder.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quantora-chooser-XXXXXX").string();
    if (mkdtemp(pattern.data())) folder = pattern;
  }
  return folder;
}

class GtkDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
    ASSERT_TRUE(oGtkHost::available(nullptr, nullptr));
    auto h = std::make_unique<oGtkHost>();
    host = h.get();
    oSetHost(std::move(h));
    LoadShippedResources();
    oAppMenus().Clear();
    oAppMenus().Load(oAppResources());
    mLastMenuInBar = 127;
  }
  static void TearDownTestSuite() {
    if (!quietFolder().empty()) std::filesystem::remove_all(quietFolder());
    oAppMenus().Clear();
    oAppResources().Clear();
    oSetHost(nullptr);
    host = nullptr;
    pango_cairo_font_map_set_default(nullptr);
    FcFini();
  }
};

GtkWidget* itemWidget(int32_t n) { return static_cast<GtkWidget*>(host->dialogItemWidget(n)); }


// True once every shown item's widget has its place on the screen (an unplaced widget sits
// at -1, -1).
bool allocated() {
  for (int32_t n = 1; n <= static_cast<int32_t>(mTheDialog->items.size()); ++n) {
    GtkWidget* w = itemWidget(n);
    if (!w || !gtk_widget_get_visible(w)) continue;
    GtkAllocation a{};
    gtk_widget_get_allocation(w, &a);
    if (!gtk_widget_get_mapped(w) || a.x < 0 || a.y < 0) return false;
  }
  return true;
}

TEST_F(GtkDialogs, EveryDialogsWidgetsKeepTheLayout) {
  std::filesystem::create_directories("gtk-dialog-dumps");
  oHostWindow* doc = host->newWindow({"Notebook", false, oZone{40, 40, 540, 440, 0, 0}, 101});
  int32_t dialogs = 0;
  for (int32_t id = 128; id <= 32767; ++id) {
    if (!oAppResources().Find("DLOG", static_cast<int16_t>(id))) continue;
    SCOPED_TRACE(testing::Message() << "dialog " << id);
    ++dialogs;
    oPoint where{0, 0};
    mOpenDialog(static_cast<int16_t>(id), 1, -1, -1, nullptr, &where);
    mPrepareDialog();
    ASSERT_TRUE(pumpUntil(allocated));
    auto* top = static_cast<GtkWidget*>(host->toplevelOf(mDialogWindow));
    GtkAllocation content{};
    gtk_widget_get_allocation(gtk_bin_get_child(GTK_BIN(top)), &content);
    std::vector<oLaidOutItem> items;
    for (int32_t n = 1; n <= static_cast<int32_t>(mTheDialog->items.size()); ++n) {
      const oDialogItemState& it = *mTheDialog->Item(n);
      GtkWidget* w = itemWidget(n);
      oLaidOutItem out{n, oDialogItemKindName(it.kind), it.left, it.top, it.right, it.bottom, it.visible, false,
                       oMacRomanToUtf8(it.text)};
      if (w) {
        GtkAllocation a{};
        gtk_widget_get_allocation(w, &a);
        out.shown = gtk_widget_get_visible(w);
        if (out.shown) {
          out.left = a.x, out.top = a.y, out.right = a.x + a.width, out.bottom = a.y + a.height;
          EXPECT_TRUE(out.left == it.left && out.top == it.top && out.right == it.right && out.bottom == it.bottom)
              << "item " << n << " (" << out.kind << ") laid out at " << it.left << "," << it.top << "-" << it.right
              << "," << it.bottom << " is shown at " << out.left << "," << out.top << "-" << out.right << ","
              << out.bottom;
        }
        out.chosen = GTK_IS_RADIO_BUTTON(w) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
      }
      items.push_back(out);
    }
    for (const std::string& f : DialogLayoutFaults(id, content.width, content.height, items, oRadioGroups(*mTheDialog)))
      ADD_FAILURE() << f;
    const std::string png = "gtk-dialog-dumps/dialog-" + std::to_string(id) + ".png";
    EXPECT_TRUE(host->dumpWindow(mDialogWindow, png)) << png;
    mCloseDialog();
  }
  EXPECT_GT(dialogs, 0) << "no dialog resources were loaded";
  host->disposeWindow(doc);
}

TEST_F(GtkDialogs, RadioButtonsShowTheModelsOneChoiceAndOkIsTheDefault) {
  oPoint where{0, 0};
  // Insert Indices: OK 1, Cancel 2, the radio group 3 to 7.
  mOpenDialog(812, 1, 2, -1, nullptr, &where);
  mPrepareDialog();
  ASSERT_TRUE(pumpUntil(allocated));
  auto active = [](int32_t n) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(itemWidget(n))) != 0; };
  auto chosen = [&] {
    std::vector<int32_t> on;
    for (int32_t n = 3; n <= 7; ++n)
      if (active(n)) on.push_back(n);
    return on;
  };
  EXPECT_EQ(chosen(), std::vector<int32_t>{3});
  oSetRadio(3, 7, 3);
  EXPECT_EQ(chosen(), std::vector<int32_t>{6});
  // A click reports the item and the group keeps showing the model's choice until the program
  // takes the click.
  gtk_button_clicked(GTK_BUTTON(itemWidget(4)));
  EXPECT_EQ(chosen(), std::vector<int32_t>{6});
  oHostEvent e;
  bool hit = false;
  ASSERT_TRUE(pumpUntil([&] { return hit = hit || (host->nextEvent(&e, 0) && e.kind == oHostEvent::DialogItem); }));
  EXPECT_EQ(e.key, 4u);
  mClickRadio(3, 7, 4);
  EXPECT_EQ(chosen(), std::vector<int32_t>{4});
  // The button the engine shows as the default is the window's default widget.
  mDrawOKOutline(1);
  auto* top = static_cast<GtkWidget*>(host->toplevelOf(mDialogWindow));
  EXPECT_EQ(gtk_window_get_default_widget(GTK_WINDOW(top)), itemWidget(1));
  mCloseDialog();
}

// The keyboard moves the toolkit's focus along the model's: Tab from the field to the buttons
// and the radio group, an arrow to the next radio button; the focus ring is shown.
TEST_F(GtkDialogs, TabMovesTheToolkitsFocusAlongTheModel) {
  oPoint where{0, 0};
  // Insert Indices: OK 1, Cancel 2, the radio group 3 to 7, a pop-up 9, the field 11.
  mOpenDialog(812, 1, 2, -1, nullptr, &where);
  mPrepareDialog();
  ASSERT_TRUE(pumpUntil(allocated));
  auto* top = GTK_WINDOW(host->toplevelOf(mDialogWindow));
  auto press = [&](uint32_t key, int32_t mods) {
    oHostEvent e;
    e.kind = oHostEvent::KeyDown;
    e.window = mDialogWindow->id;
    e.key = key;
    e.modifiers = mods;
    int16_t hit = 0;
    return mFilterProc(&e, &hit) ? hit : int16_t{0};
  };
  ASSERT_TRUE(pumpUntil([&] { return gtk_window_get_focus(top) == itemWidget(11); }));
  struct Step {
    uint32_t key;
    int32_t mods;
    int16_t hit;
    int32_t focus;
  };
  const Step steps[] = {{9, 0, 0, 2}, {9, 0, 0, 1}, {9, 0, 0, 3}, {0xFF54, 0, 4, 4}, {9, kModShift, 0, 1}, {9, 0, 0, 4}};
  for (const Step& st : steps) {
    SCOPED_TRACE(testing::Message() << "to " << st.focus);
    EXPECT_EQ(press(st.key, st.mods), st.hit);
    if (st.hit) mClickRadio(3, 7, st.hit);
    EXPECT_EQ(mTheDialog->focus, st.focus);
    EXPECT_TRUE(pumpUntil([&] { return gtk_window_get_focus(top) == itemWidget(st.focus); }));
    EXPECT_TRUE(gtk_window_get_focus_visible(top));
  }
  // Space clicks the focused radio button; Return answers the default button from it.
  EXPECT_EQ(press(' ', 0), 4);
  EXPECT_EQ(press(13, 0), 1);
  mCloseDialog();
}

// The file choosers' filter menus name what each filter lets through (a filter without a name
// shows as "Untitled filter"); an open chooser also offers every file.
TEST_F(GtkDialogs, FileChoosersNameTheirFilters) {
  oInstallGtkFileChooser();
  struct Case {
    bool save;
    std::vector<std::string> patterns;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {false, {"*.vnb", "*.txt"}, {"*.vnb, *.txt", "All files"}},
      {true, {"*.gif"}, {"*.gif"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.front());
    oFileChooserRequest request;
    request.save = c.save;
    request.prompt = "Choose";
    request.patterns = c.patterns;
    request.name = "a.gif";
    request.folder = quietFolder();
    static std::vector<std::string> names;
    names.clear();
    // Read once the chooser is up, then cancelled.
    const guint timer = g_timeout_add(50, [](gpointer) -> gboolean {
      GList* tops = gtk_window_list_toplevels();
      GtkWidget* chooser = nullptr;
      for (GList* t = tops; t; t = t->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(t->data) && gtk_widget_get_mapped(GTK_WIDGET(t->data))) chooser = GTK_WIDGET(t->data);
      g_list_free(tops);
      if (!chooser) return G_SOURCE_CONTINUE;
      GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
      for (GSList* f = filters; f; f = f->next) {
        const char* name = gtk_file_filter_get_name(GTK_FILE_FILTER(f->data));
        names.emplace_back(name ? name : "(none)");
      }
      g_slist_free(filters);
      gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
      return G_SOURCE_REMOVE;
    }, nullptr);
    std::string folder, name;
    EXPECT_FALSE(oEffects().fileChooser(request, folder, name));
    if (names.empty()) g_source_remove(timer);
    EXPECT_EQ(names, c.names);
  }
}

// After a choice beside the file is picked from its menu (the picture's scale), what the user
// types goes into the file's name, replacing what was selected in it, and does not start the
// chooser's search.
TEST_F(GtkDialogs, TypingAfterAChoiceGoesIntoTheName) {
  oInstallGtkFileChooser();
  oFileChooserRequest request;
  request.save = true;
  request.prompt = "Export";
  request.patterns = {"*.png"};
  request.folder = quietFolder();
  request.name = "graph.png";
  request.choices = {{"scale", "Scale", {{"1", "1x"}, {"2", "2x"}, {"4", "4x"}}, 0}};
  struct State {
    int stage = 0;
    int waits = 0;  // ticks spent waiting for the list to show (bounded: a test never hangs)
    std::string focusType, name, chosen;
    GtkWidget* scale = nullptr;  // found once: after the choice its active item is no longer "1"
  };
  static State st;
  st = State{};
  const guint timer = g_timeout_add(50, [](gpointer) -> gboolean {
    GList* tops = gtk_window_list_toplevels();
    GtkWidget* chooser = nullptr;
    for (GList* t = tops; t; t = t->next)
      if (GTK_IS_FILE_CHOOSER_DIALOG(t->data) && gtk_widget_get_mapped(GTK_WIDGET(t->data))) chooser = GTK_WIDGET(t->data);
    g_list_free(tops);
    if (!chooser) return G_SOURCE_CONTINUE;
    // The scale's menu: the chooser's combo box that holds the option "4".
    std::vector<GtkWidget*> combos;
    std::vector<GtkWidget*> todo{chooser};
    while (!todo.empty()) {
      GtkWidget* w = todo.back();
      todo.pop_back();
      if (GTK_IS_COMBO_BOX(w)) combos.push_back(w);
      if (GTK_IS_CONTAINER(w)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(w));
        for (GList* c = children; c; c = c->next) todo.push_back(GTK_WIDGET(c->data));
        g_list_free(children);
      }
    }
    for (GtkWidget* c : combos)
      if (!st.scale && g_strcmp0(gtk_combo_box_get_active_id(GTK_COMBO_BOX(c)), "1") == 0) st.scale = c;
    GtkWidget* scale = st.scale;
    // The menu opens only once its button is on the screen with its style applied (before
    // that, GTK has no list to show); a slow machine maps the chooser before its children.
    if (!scale || !gtk_widget_get_mapped(scale)) return G_SOURCE_CONTINUE;
    gboolean shown = FALSE;
    g_object_get(scale, "popup-shown", &shown, nullptr);
    if (st.stage == 1 && !shown && ++st.waits < 200) return G_SOURCE_CONTINUE;
    switch (st.stage++) {
      case 0:
        // As a click does: the menu's button takes the focus and its list opens.
        gtk_widget_grab_focus(scale);
        gtk_combo_box_popup(GTK_COMBO_BOX(scale));
        return G_SOURCE_CONTINUE;
      case 1:
        gtk_combo_box_set_active_id(GTK_COMBO_BOX(scale), "4");
        gtk_combo_box_popdown(GTK_COMBO_BOX(scale));
        return G_SOURCE_CONTINUE;
      case 2: {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(chooser));
        st.focusType = focus ? G_OBJECT_TYPE_NAME(focus) : "(none)";
        GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
        key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(chooser)));
        key->key.keyval = GDK_KEY_q;
        key->key.string = g_strdup("q");
        key->key.length = 1;
        gdk_event_set_device(key, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(key);
        gdk_event_free(key);
        return G_SOURCE_CONTINUE;
      }
      default: {
        char* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
        st.name = name ? name : "";
        g_free(name);
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
        return G_SOURCE_REMOVE;
      }
    }
  }, nullptr);
  std::string folder, name;
  EXPECT_FALSE(oEffects().fileChooser(request, folder, name));
  if (st.stage < 4) g_source_remove(timer);
  EXPECT_EQ(st.focusType, "GtkFileChooserEntry");
  // The chooser proposes the name with its stem selected: the key replaces the stem.
  EXPECT_EQ(st.name, "q.png");
}

}  // namespace

// A long text set after the dialog opened wraps at the dialog's width: the window and the text
// keep the rectangles the layout gave them.
TEST_F(GtkDialogs, ALongTextWrapsAtTheDialogsWidth) {
  oHostWindow* doc = host->newWindow({"Notebook", false, oZone{40, 40, 540, 440, 0, 0}, 101});
  oPoint where{0, 0};
  mOpenDialog(804, 1, -1, -1, nullptr, &where);
  // Sentences, and a file name too long for a line, which breaks between its characters.
  std::string text = "The notebook ";
  for (int i = 0; i < 8; ++i) text += "notes_of_the_week";
  text += ".vnb could not be opened. ";
  for (int i = 0; i < 6; ++i) text += "This sentence is one of several that make the message long. ";
  oSetDText(2, text.c_str());
  mPrepareDialog();
  ASSERT_TRUE(pumpUntil(allocated));
  auto* top = static_cast<GtkWidget*>(host->toplevelOf(mDialogWindow));
  const oDialogItemState& it = *mTheDialog->Item(2);
  GtkAllocation content{}, label{};
  auto settled = [&] {
    gtk_widget_get_allocation(gtk_bin_get_child(GTK_BIN(top)), &content);
    gtk_widget_get_allocation(itemWidget(2), &label);
    return content.width == mTheDialog->width && label.width == it.right - it.left;
  };
  pumpUntil(settled);
  EXPECT_EQ(content.width, mTheDialog->width);
  EXPECT_EQ(content.height, mTheDialog->height);
  EXPECT_EQ(label.x, it.left);
  EXPECT_EQ(label.width, it.right - it.left);
  EXPECT_EQ(label.height, it.bottom - it.top);
  EXPECT_LE(it.right, mTheDialog->width);
  mCloseDialog();
  host->disposeWindow(doc);
}

// A file chooser is placed by the program, inside the work area: over a small window near the
// screen's corner (the start window), and with no document window at all (the toolkit would
// centre it on whatever it belongs to, partly off the screen).
TEST_F(GtkDialogs, ModalWindowsArePlacedInsideTheWorkArea) {
  const oZone work = host->workArea();
  auto inside = [&](const oZone& z) {
    return z.left >= work.left && z.top >= work.top && z.right <= work.right && z.bottom <= work.bottom;
  };
  oZone place{};
  ASSERT_TRUE(host->modalPlace(760, 540, &place));
  EXPECT_TRUE(inside(place)) << place.left << "," << place.top << "-" << place.right << "," << place.bottom;
  oHostWindow* start = host->newWindow({"Quantora", false, oZone{40, 60, 360, 180, 0, 0}, 101});
  ASSERT_TRUE(host->modalPlace(760, 540, &place));
  EXPECT_TRUE(inside(place)) << place.left << "," << place.top << "-" << place.right << "," << place.bottom;
  host->disposeWindow(start);
}
