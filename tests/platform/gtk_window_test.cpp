// Windows on the GTK host under a virtual display: floating windows are utility windows that
// leave the document window active, what a scroll pane draws reaches the screen, and a window
// in back is dumped as it is drawn.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/gtk/gtk_host.h"
#include "platform/scroll_pane.h"
#include "platform/window.h"

#include <gtk/gtk.h>
// Xlib defines macros such as None; it comes after the program's own headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include "gtk_pump.h"

namespace {
Display* xDisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

class Stripes : public oScrollPane {
 public:
  void drawPanorama(const oZone* z) override {
    for (int32_t v = z->top - z->top % 16; v < z->bottom; v += 16) {
      oZone band{z->left, std::max(v, z->top), z->right, std::min(v + 16, z->bottom), 0, 0};
      const oColor c{static_cast<uint8_t>(v / 16 * 37), static_cast<uint8_t>(v / 16 * 11), 200,
                     255};
      paintZone(&band, &c);
    }
  }
};

GtkWindow* toplevel(oGtkHost& host, oWindow* w) {
  return GTK_WINDOW(host.toplevelOf(w->window));
}

// The atoms of a window property, by name.
std::vector<std::string> atomsOf(oGtkHost& host, oWindow* w, const char* property) {
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(toplevel(host, w)));
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<std::string> names;
  if (XGetWindowProperty(xDisplay(), GDK_WINDOW_XID(gw), XInternAtom(xDisplay(), property, False),
                         0, 16, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    for (unsigned long i = 0; i < count; ++i) {
      char* n = XGetAtomName(xDisplay(), reinterpret_cast<Atom*>(data)[i]);
      names.push_back(n);
      XFree(n);
    }
  }
  if (data) XFree(data);
  return names;
}
}  // namespace

TEST(GtkWindows, FloatingWindowsStayUtilitiesAndScrolledPixelsReachTheScreen) {
  g_setenv("NO_AT_BRIDGE", "1", TRUE);
  ASSERT_TRUE(oGtkHost::available(nullptr, nullptr));
  auto owned = std::make_unique<oGtkHost>();
  oGtkHost& host = *owned;
  oSetHost(std::move(owned));
  oInitWindows();

  auto* view = new Stripes;
  view->initScrollPane("Notebook", oZone{50, 60, 450, 360, 0, 0}, 7);
  auto* doc = static_cast<oWindow*>(view->parent);
  auto* palette = new oWindow;
  palette->initWindow("Palette", oZone{600, 60, 800, 160, 0, 0}, 13);
  ASSERT_TRUE(pumpUntil(host, [&] {
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(toplevel(host, doc)));
    return gw && gdk_window_is_viewable(gw);
  }));
  host.raiseWindow(doc->window);
  EXPECT_EQ(mBringToFront(doc->window), 1);
  ASSERT_TRUE(pumpUntil(host, [&] { return gtk_window_is_active(toplevel(host, doc)); }));

  using Names = std::vector<std::string>;
  EXPECT_EQ(atomsOf(host, palette, "_NET_WM_WINDOW_TYPE"), Names{"_NET_WM_WINDOW_TYPE_UTILITY"});
  EXPECT_EQ(atomsOf(host, doc, "_NET_WM_WINDOW_TYPE"), Names{"_NET_WM_WINDOW_TYPE_NORMAL"});
  const Names state = atomsOf(host, palette, "_NET_WM_STATE");
  // Above its notebook only (as its transient), not above every window: dialogs and file
  // choosers come above it.
  EXPECT_EQ(std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE"), state.end());
  EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_SKIP_TASKBAR"), state.end());
  EXPECT_FALSE(gtk_window_get_accept_focus(toplevel(host, palette)));
  EXPECT_EQ(gtk_window_get_transient_for(toplevel(host, palette)), toplevel(host, doc));

  // A click on the palette: the document window keeps the focus and the activation.
  const oZone pb = host.contentBounds(palette->window);
  XTestFakeMotionEvent(xDisplay(), -1, pb.left + 20, pb.top + 20, CurrentTime);
  XTestFakeButtonEvent(xDisplay(), 1, True, CurrentTime);
  XTestFakeButtonEvent(xDisplay(), 1, False, CurrentTime);
  XFlush(xDisplay());
  oHostEvent up{};
  ASSERT_TRUE(pumpUntil(host, [&] {
    oHostEvent e;
    while (host.nextEvent(&e, 0)) {
      if (e.kind == oHostEvent::MouseDown) oWindowOf(palette->window)->click(e.where);
      if (e.kind == oHostEvent::MouseUp) up = e;
    }
    return up.kind == oHostEvent::MouseUp;
  }));
  EXPECT_EQ(up.window, palette->window->id);
  EXPECT_TRUE(gtk_window_is_active(toplevel(host, doc)));
  EXPECT_FALSE(gtk_window_is_active(toplevel(host, palette)));
  EXPECT_EQ(oActiveWindow, doc);

  // Draw, scroll with the pixels moved and the strip drawn, and compare the screen.
  view->setPanorama(385, 4000, nullptr, 0);
  doc->birth();
  doc->repaint();
  view->scroll(3, 1, 1);
  const oZone cb = host.contentBounds(doc->window);
  GdkWindow* root = gdk_get_default_root_window();
  auto screenMatches = [&] {
    GdkPixbuf* pb2 = gdk_pixbuf_get_from_window(root, cb.left, cb.top, 385, 285);
    if (!pb2) return false;
    cairo_surface_flush(doc->window->surface);
    const uint8_t* data = cairo_image_surface_get_data(doc->window->surface);
    const int stride = cairo_image_surface_get_stride(doc->window->surface);
    bool same = true;
    for (int y = 0; y < 285 && same; y += 7)
      for (int x = 0; x < 385 && same; x += 11) {
        const guchar* p = gdk_pixbuf_get_pixels(pb2) + y * gdk_pixbuf_get_rowstride(pb2) +
                          x * gdk_pixbuf_get_n_channels(pb2);
        const uint32_t s = reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
        same = s == ((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
      }
    g_object_unref(pb2);
    return same;
  };
  EXPECT_TRUE(pumpUntil(host, screenMatches));
  // The first band on screen is panorama row 48's.
  cairo_surface_flush(doc->window->surface);
  const uint32_t top =
      reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(doc->window->surface))[10] &
      0xFFFFFF;
  EXPECT_EQ(top, (uint32_t{3 * 37} << 16) | (uint32_t{3 * 11} << 8) | 200u);

  oFreeWindows();
  oActiveWindow = mNextActiveWindow = mFrontmostWindow = nullptr;
  mResetThePort();
  oSetHost(nullptr);
}

namespace {
// The colour of a pixel of a PNG file, as 0xRRGGBB.
uint32_t pixelOf(const std::string& png, int x, int y) {
  GdkPixbuf* pb = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
  if (!pb) return 0xFFFFFFFFu;
  const guchar* p = gdk_pixbuf_get_pixels(pb) + y * gdk_pixbuf_get_rowstride(pb) + x * gdk_pixbuf_get_n_channels(pb);
  const uint32_t c = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  g_object_unref(pb);
  return c;
}

void fill(cairo_surface_t* s, double r, double g, double b) {
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, r, g, b);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
}
}  // namespace

// Two windows at one place: the dump of the one in back is what it holds, corner to corner,
// not what the screen shows there (the window in front), also after it was drawn while behind.
TEST(GtkWindows, AWindowInBackIsDumpedAsItIsDrawn) {
  g_setenv("NO_AT_BRIDGE", "1", TRUE);
  ASSERT_TRUE(oGtkHost::available(nullptr, nullptr));
  auto owned = std::make_unique<oGtkHost>();
  oGtkHost& host = *owned;
  oSetHost(std::move(owned));
  oHostWindowSpec spec;
  spec.placement = oZone{120, 400, 420, 600, 0, 0};
  spec.title = "Back";
  oHostWindow* back = host.newWindow(spec);
  spec.title = "Front";
  oHostWindow* front = host.newWindow(spec);
  host.raiseWindow(front);
  fill(back->surface, 1, 0, 0);
  fill(front->surface, 0, 0, 1);
  host.present(back, oZone{0, 0, 300, 200, 0, 0});
  host.present(front, oZone{0, 0, 300, 200, 0, 0});
  auto viewable = [&](oHostWindow* w) {
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(host.toplevelOf(w)));
    return gw && gdk_window_is_viewable(gw);
  };
  ASSERT_TRUE(pumpUntil(host, [&] { return viewable(back) && viewable(front); }));
  const std::string dir = ::testing::TempDir();
  const std::string backPng = dir + "/back-" + std::to_string(getpid()) + ".png";
  const std::string frontPng = dir + "/front-" + std::to_string(getpid()) + ".png";
  // The front one as the screen shows it, once the display has drawn it.
  ASSERT_TRUE(pumpUntil(host, [&] { return host.dumpWindow(front, frontPng) && pixelOf(frontPng, 150, 100) == 0x0000FF; }));
  struct Point { int x, y; };
  for (uint32_t colour : {0xFF0000u, 0x00FF00u}) {
    if (colour == 0x00FF00u) {
      // Drawn again while in back.
      fill(back->surface, 0, 1, 0);
      host.present(back, oZone{0, 0, 300, 200, 0, 0});
      host.pump();
    }
    ASSERT_TRUE(host.dumpWindow(back, backPng));
    for (Point p : {Point{0, 0}, Point{150, 100}, Point{299, 199}, Point{0, 199}})
      EXPECT_EQ(pixelOf(backPng, p.x, p.y), colour) << "at " << p.x << "," << p.y;
  }
  EXPECT_EQ(pixelOf(frontPng, 0, 0), 0x0000FFu);
  std::remove(backPng.c_str());
  std::remove(frontPng.c_str());
  oSetHost(nullptr);
}
