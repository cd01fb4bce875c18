// Pumps the GTK host until a condition holds (or 5000 turns pass), syncing with the X server
// before each turn so that what the display sent has arrived. Shared by the display tests.
#pragma once

#include "platform/host/gtk/gtk_host.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

template <class Cond>
bool pumpUntil(oGtkHost& host, Cond cond) {
  Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  for (int i = 0; i < 5000 && !cond(); ++i) {
    XSync(dpy, False);
    host.pump();
  }
  return cond();
}
