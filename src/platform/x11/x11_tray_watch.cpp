#include "platform/x11/x11_tray_watch.h"

#include <X11/Xlib.h>

#include <string>

namespace orvex::platform {

X11TrayWatch::X11TrayWatch() : d_(openDisplay()) {
  if (!d_) return;
  Display* d = d_.get();
  const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(d));
  selection_ = XInternAtom(d, name.c_str(), False);
  manager_ = XInternAtom(d, "MANAGER", False);
  XSelectInput(d, DefaultRootWindow(d), StructureNotifyMask);
  followOwner();
  XFlush(d);
}

int X11TrayWatch::fd() const { return d_ ? ConnectionNumber(d_.get()) : -1; }

void X11TrayWatch::followOwner() {
  Display* d = d_.get();
  for (int tries = 0; tries < 3; ++tries) {
    owner_ = XGetSelectionOwner(d, selection_);
    if (owner_ == 0) return;
    XErrorTrap trap(d);
    XSelectInput(d, owner_, StructureNotifyMask);
    if (!trap.failed()) return;  // else the owner went meanwhile: look again
  }
  owner_ = 0;
}

bool X11TrayWatch::readEvents() {
  if (!d_) return false;
  Display* d = d_.get();
  bool changed = false;
  // Looking up the new owner is a round trip that may queue further events,
  // which no readable socket would announce: they are taken in here too.
  while (XPending(d) > 0) {
    bool now = false;
    while (XPending(d) > 0) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == ClientMessage && ev.xclient.message_type == manager_ &&
          static_cast<unsigned long>(ev.xclient.data.l[1]) == selection_) {
        now = true;
      } else if (ev.type == DestroyNotify && owner_ != 0 && ev.xdestroywindow.window == owner_) {
        now = true;
      }
    }
    if (now) followOwner();
    changed = changed || now;
  }
  return changed;
}

}  // namespace orvex::platform
