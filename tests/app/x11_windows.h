// Reading the program's top-level windows from the X server, for the display tests that look at
// them as a desktop would.
#pragma once

#include <X11/Xlib.h>
#include <poll.h>

#include <string>

// The test's own connection to the display, told of windows mapped, moved and renamed (for
// awaitDisplay); null without a display. Windows come and go while they are read: a window gone
// meanwhile is only a window less, not an error.
inline Display* openWatchedDisplay() {
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) return nullptr;
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask | PropertyChangeMask);
  return dpy;
}

// The window's title as the window manager shows it: _NET_WM_NAME (UTF-8) when set, else WM_NAME.
inline std::string windowName(Display* dpy, Window w) {
  std::string out;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(dpy, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
      data && format == 8 && count > 0)
    out.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  if (!out.empty()) return out;
  char* name = nullptr;
  if (XFetchName(dpy, w, &name) && name) out = name;
  if (name) XFree(name);
  return out;
}

// Waits for the X server to report something (a window mapped, moved, a property changed) or
// for timeoutMs, draining what it reported.
inline void awaitDisplay(Display* dpy, int timeoutMs) {
  XFlush(dpy);
  pollfd p{ConnectionNumber(dpy), POLLIN, 0};
  poll(&p, 1, timeoutMs);
  while (XPending(dpy)) {
    XEvent e;
    XNextEvent(dpy, &e);
  }
}

// The window manager's close request (its close button), sent to a window.
inline void closeByWindowManager(Display* dpy, Window w) {
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = w;
  close.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, w, False, NoEventMask, &close);
  XFlush(dpy);
}
