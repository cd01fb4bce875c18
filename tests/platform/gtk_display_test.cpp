#include <gtest/gtest.h>

#include "platform/host/gtk/gtk_host.h"
#include "platform/native_port.h"

#include <gtk/gtk.h>
// Xlib defines macros such as None; it comes after the program's own headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include "gtk_pump.h"

namespace {
// Pumps until cond holds. The X server works asynchronously: each round waits for it to have
// handled every request (XSync) instead of sleeping, and the rounds are bounded.
}  // namespace

TEST(GtkHost, WindowShowsItsSurfaceAndClicksArriveInWindowCoordinates) {
  // No accessibility bridge: it would connect to a session bus that a virtual display lacks.
  g_setenv("NO_AT_BRIDGE", "1", TRUE);
  ASSERT_TRUE(oGtkHost::available(nullptr, nullptr));
  oGtkHost host;
  oHostWindow* w = host.newWindow({"Display test", false, oZone{50, 60, 250, 210, 0, 0}});
  {
    oNativePort port(w->surface, oZone{0, 0, 200, 150, 0, 0}, 16, 0, 0);
    oZone red{20, 30, 60, 70, 0, 0};
    port.paintZone(&red, &oRed);
    mResetThePort();
  }
  host.present(w, oZone{0, 0, 200, 150, 0, 0});

  GdkWindow* root = gdk_get_default_root_window();
  auto pixelOnScreen = [&](int x, int y) {
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(root, x, y, 1, 1);
    if (!pb) return 0u;
    const guchar* p = gdk_pixbuf_get_pixels(pb);
    const uint32_t v = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    g_object_unref(pb);
    return v;
  };
  // Where the content landed on the screen (a window manager may not exist under Xvfb).
  int ox = 0, oy = 0;
  ASSERT_TRUE(pumpUntil(host, [&] {
    GList* tops = gtk_window_list_toplevels();
    bool shown = false;
    for (GList* l = tops; l; l = l->next) {
      GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
      GdkWindow* gw = child ? gtk_widget_get_window(child) : nullptr;
      if (gw && gdk_window_is_viewable(gw)) {
        gdk_window_get_origin(gw, &ox, &oy);
        shown = pixelOnScreen(ox + 25, oy + 35) == 0xFF0000u;
      }
    }
    g_list_free(tops);
    return shown;
  }));
  EXPECT_EQ(pixelOnScreen(ox + 25, oy + 35), 0xFF0000u);
  EXPECT_EQ(pixelOnScreen(ox + 100, oy + 100), 0xFFFFFFu);

  Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XTestFakeMotionEvent(dpy, -1, ox + 15, oy + 12, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XFlush(dpy);
  oHostEvent down{}, up{};
  ASSERT_TRUE(pumpUntil(host, [&] {
    oHostEvent e;
    while (host.nextEvent(&e, 0)) {
      if (e.kind == oHostEvent::MouseDown) down = e;
      if (e.kind == oHostEvent::MouseUp) up = e;
    }
    return up.kind == oHostEvent::MouseUp;
  }));
  EXPECT_EQ(down.window, w->id);
  EXPECT_EQ(down.where.h, 15);
  EXPECT_EQ(down.where.v, 12);
  EXPECT_FALSE(host.buttonDown());
  host.disposeWindow(w);
}
