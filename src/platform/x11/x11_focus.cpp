#include "platform/x11/x11_focus.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <optional>
#include <vector>

namespace orvex::platform {
namespace {

bool hasProperty(Display* d, Window w, Atom prop) {
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, prop, 0, 1, False, AnyPropertyType, &type, &format, &n, &after,
                         &data) != Success)
    return false;
  if (data) XFree(data);
  return type != None;
}

}  // namespace

X11Focus::X11Focus(const char* displayName, bool enabled)
    : display_(enabled ? openDisplay(displayName) : nullptr) {}

WindowId X11Focus::focusedWindow() {
  if (!display_) return 0;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_.get(), &focus, &revert);
  if (focus == None || focus == PointerRoot) return 0;
  return focus;
}

// The client's top-level window: the highest ancestor carrying WM_STATE (put
// there by a window manager), else the child of the root.
unsigned long X11Focus::topLevelOf(unsigned long w) {
  Display* d = display_.get();
  Atom wmState = XInternAtom(d, "WM_STATE", False);
  Window topmost = w, withState = None;
  for (Window cur = w; cur != None;) {
    if (hasProperty(d, cur, wmState)) withState = cur;
    Window root = None, parent = None, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, cur, &root, &parent, &children, &n)) break;
    if (children) XFree(children);
    if (parent == root || parent == None) {
      topmost = cur;
      break;
    }
    cur = parent;
  }
  return withState != None ? withState : topmost;
}

bool X11Focus::forceForeground(WindowId window, bool giveFocus) {
  if (!display_ || window == 0) return false;
  Display* d = display_.get();
  XErrorTrap trap(d);
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(d, window, &attrs) || trap.failed()) return false;

  Window top = topLevelOf(window);
  Window root = DefaultRootWindow(d);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = top;
  ev.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = 2;  // from a pager-like tool: honoured against focus stealing prevention
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  XRaiseWindow(d, top);
  if (giveFocus) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, window, &a) && a.map_state == IsViewable)
      XSetInputFocus(d, window, RevertToParent, CurrentTime);
  }
  return !trap.failed();
}

namespace {

// Unmapped and not held by a window manager (no WM_STATE, or withdrawn);
// nullopt when the window is gone.
std::optional<bool> UnmappedAndUnmanaged(Display* d, Window window) {
  XErrorTrap trap(d);
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(d, window, &attrs) || trap.failed()) return std::nullopt;
  if (attrs.map_state != IsUnmapped) return false;
  // The window manager takes its mark off once it has let the window go,
  // after moving the focus on.
  const Atom wmState = XInternAtom(d, "WM_STATE", False);
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  long state = 0;
  if (XGetWindowProperty(d, window, wmState, 0, 1, False, wmState, &type, &format, &n, &after, &data) ==
          Success &&
      data) {
    if (format == 32 && n == 1) state = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  if (trap.failed()) return std::nullopt;
  return type == None || state == WithdrawnState;
}

}  // namespace

bool X11Focus::released(WindowId window) {
  if (!display_ || window == 0) return true;
  return UnmappedAndUnmanaged(display_.get(), window).value_or(true);
}

bool X11Focus::mapAgain(WindowId window) {
  if (!display_ || window == 0) return false;
  Display* d = display_.get();
  if (!UnmappedAndUnmanaged(d, window).value_or(false)) return false;
  XErrorTrap trap(d);
  XMapWindow(d, window);
  XSync(d, False);
  return !trap.failed();
}

long X11Focus::processOf(WindowId window) {
  if (!display_ || window == 0) return 0;
  Display* d = display_.get();
  XErrorTrap trap(d);
  Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  for (Window cur = window; cur != None;) {
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, cur, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                           &data) == Success &&
        data) {
      long pid = (type == XA_CARDINAL && format == 32 && n == 1)
                     ? static_cast<long>(*reinterpret_cast<unsigned long*>(data))
                     : 0;
      XFree(data);
      if (pid) return pid;
    }
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, cur, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    if (parent == root) break;
    cur = parent;
  }
  return 0;
}

}  // namespace orvex::platform
