// The loop on the GTK backend under a virtual display: Ctrl+period typed on the keyboard cancels
// a computation that breathes, with one beep, and the window stays drawn.
#include <gtest/gtest.h>

#include "core/effects.h"
#include "core/errors.h"
#include "platform/busy.h"
#include "platform/event_loop.h"
#include "platform/graphics.h"
#include "platform/host/gtk/gtk_host.h"
#include "platform/native_port.h"

#include <gtk/gtk.h>
// Xlib defines macros such as None; it comes after the program's own headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include "gtk_pump.h"

namespace {

TEST(GtkLoop, CtrlPeriodCancelsABreathingComputation) {
  g_setenv("NO_AT_BRIDGE", "1", TRUE);
  ASSERT_TRUE(oGtkHost::available(nullptr, nullptr));
  oSetHost(std::make_unique<oGtkHost>());
  auto& host = static_cast<oGtkHost&>(oHost());
  oResetEventLoop();
  oResetBusyState();
  mWeAreInFront = 1;
  int32_t beeps = 0;
  oEffects().beep = [&beeps](int16_t) { ++beeps; };
  oEffects().breath = [] { mTakeABreath(); };
  oEffects().alert = [](int16_t, int16_t, const char*) -> int16_t {
    ADD_FAILURE() << "no dialog expected";
    return 1;
  };

  oHostWindow* w = host.newWindow({"Cancel test", false, oZone{40, 40, 240, 190, 0, 0}});
  {
    oNativePort port(w->surface, oZone{0, 0, 200, 150, 0, 0}, 16, 0, 0);
    oZone red{20, 30, 60, 70, 0, 0};
    port.paintZone(&red, &oRed);
    mResetThePort();
  }
  host.present(w, oZone{0, 0, 200, 150, 0, 0});
  Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  int ox = 0, oy = 0;
  ASSERT_TRUE(pumpUntil(host, [&] {
    GList* tops = gtk_window_list_toplevels();
    bool shown = false;
    for (GList* l = tops; l; l = l->next) {
      GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
      GdkWindow* gw = child ? gtk_widget_get_window(child) : nullptr;
      if (gw && gdk_window_is_viewable(gw)) {
        gdk_window_get_origin(gw, &ox, &oy);
        shown = true;
      }
    }
    g_list_free(tops);
    return shown;
  }));
  // Keys go to the window under the pointer when no window manager gives the focus.
  XTestFakeMotionEvent(dpy, -1, ox + 100, oy + 100, CurrentTime);
  XSetInputFocus(dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
  const KeyCode ctrl = XKeysymToKeycode(dpy, XK_Control_L);
  const KeyCode period = XKeysymToKeycode(dpy, XK_period);

  int32_t step = 0;
  bool cancelled = true;
  oSetEventFeeder([&] {
    ++step;
    if (step == 1) {
      XTestFakeKeyEvent(dpy, ctrl, True, CurrentTime);
      XTestFakeKeyEvent(dpy, period, True, CurrentTime);
      XTestFakeKeyEvent(dpy, period, False, CurrentTime);
      XTestFakeKeyEvent(dpy, ctrl, False, CurrentTime);
      XSync(dpy, False);
      // The computation: it breathes until the cancel arrives (bounded).
      for (int32_t i = 0; i < 200000; ++i) {
        XSync(dpy, False);
        oTakeABreath();
      }
      cancelled = false;
    } else if (step > 1) {
      oQuit();
    }
  });
  mRunLoop();
  oSetEventFeeder(nullptr);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(beeps, 1);
  cairo_surface_flush(w->surface);
  const uint8_t* px = cairo_image_surface_get_data(w->surface) +
                      35 * cairo_image_surface_get_stride(w->surface) + 25 * 4;
  EXPECT_EQ(px[2], 0xFF);  // still red
  EXPECT_EQ(px[1], 0x00);
  host.disposeWindow(w);
  oSetHost(nullptr);
  oResetEffects();
}
}  // namespace
