// The start-up peer: a GTK 3 hello-world with what a notebook window shows (a menu bar over a
// drawing area), which quits a while after its window has been drawn. Quitting at once let a
// benchmark that polls the display for the window miss it on a loaded machine (the window came
// and went while the poller waited for a processor); the benchmark ends it once it has seen it.
#include <gtk/gtk.h>

#include <initializer_list>

namespace {

gboolean QuitNow(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

// Seconds the window stays after its first drawing.
constexpr guint kStaySeconds = 5;

gboolean OnDraw(GtkWidget*, cairo_t*, gpointer) {
  static bool done = false;
  if (!done) {
    done = true;
    g_timeout_add_seconds(kStaySeconds, QuitNow, nullptr);
  }
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Hello");
  gtk_window_set_default_size(GTK_WINDOW(window), 500, 600);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* bar = gtk_menu_bar_new();
  for (const char* title : {"File", "Edit", "Help"}) {
    GtkWidget* item = gtk_menu_item_new_with_label(title);
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_menu_item_new_with_label("Item"));
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), item);
  }
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
  GtkWidget* area = gtk_drawing_area_new();
  gtk_box_pack_start(GTK_BOX(box), area, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  g_signal_connect(area, "draw", G_CALLBACK(OnDraw), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
