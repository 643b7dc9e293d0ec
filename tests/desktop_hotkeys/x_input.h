#pragma once
// The user's side of a private X server: a keyboard that keeps hold times,
// and a notification area reduced to its protocol. Include after Qt's
// headers: Xlib's macros clash with them.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace orvex::desktop {

// The user's keyboard: key events through XTest on a connection of the
// test's own. Each event may wait on the server a number of milliseconds
// after the one before, so that hold times and gaps between presses are kept
// however busy this process is.
class Keyboard {
 public:
  Keyboard() : d_(XOpenDisplay(nullptr)) {}
  ~Keyboard() {
    if (d_) XCloseDisplay(d_);
  }
  bool ok() const { return d_ != nullptr; }
  Keyboard& down(KeySym sym, unsigned long afterMs = 0) { return event(sym, true, afterMs); }
  Keyboard& up(KeySym sym, unsigned long afterMs = 0) { return event(sym, false, afterMs); }
  // Ctrl+Shift+Z as a user makes it: the letter held a few milliseconds.
  Keyboard& hotKey(KeySym letter, unsigned long afterMs = 0) {
    return down(XK_Control_L, afterMs).down(XK_Shift_L, 2).down(letter, 3).up(letter, 12)
        .up(XK_Shift_L, 2).up(XK_Control_L, 2);
  }
  // Returns once the server has carried out every event sent so far.
  void sync() { XSync(d_, False); }
  bool everyKeyUp() {
    char keys[32] = {};
    XQueryKeymap(d_, keys);
    for (char k : keys)
      if (k) return false;
    return true;
  }
  // Whether no client holds the keyboard: a grab of ours succeeds (and is
  // let go at once).
  bool keyboardFree() {
    const bool free = XGrabKeyboard(d_, DefaultRootWindow(d_), False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
                      GrabSuccess;
    if (free) XUngrabKeyboard(d_, CurrentTime);
    XSync(d_, False);
    return free;
  }
  unsigned long focusedWindow() {
    Window w = 0;
    int revert = 0;
    XGetInputFocus(d_, &w, &revert);
    return w;
  }

 private:
  Keyboard& event(KeySym sym, bool isDown, unsigned long afterMs) {
    XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, sym), isDown ? True : False, afterMs);
    return *this;
  }
  Display* d_;
};

// The user's mouse, as the keyboard: each event may wait on the server a
// number of milliseconds after the one before.
class Mouse {
 public:
  Mouse() : d_(XOpenDisplay(nullptr)) {}
  ~Mouse() {
    if (d_) XCloseDisplay(d_);
  }
  bool ok() const { return d_ != nullptr; }
  Mouse& moveTo(int x, int y, unsigned long afterMs = 0) {
    XTestFakeMotionEvent(d_, -1, x, y, afterMs);
    return *this;
  }
  Mouse& button(unsigned int number, bool isDown, unsigned long afterMs = 0) {
    XTestFakeButtonEvent(d_, number, isDown ? True : False, afterMs);
    return *this;
  }
  void sync() { XSync(d_, False); }

 private:
  Display* d_;
};

// Claims the tray selection on d with a 1x1 window of its own (window), as a
// desktop panel's notification area does, and announces it; whether the
// claim held.
inline bool ClaimTraySelection(Display* d, Window& window) {
  const Window root = DefaultRootWindow(d);
  window = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  const Atom selection = XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False);
  XSetSelectionOwner(d, selection, window, CurrentTime);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = root;
  ev.xclient.message_type = XInternAtom(d, "MANAGER", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = CurrentTime;
  ev.xclient.data.l[1] = static_cast<long>(selection);
  ev.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(d, root, False, StructureNotifyMask, &ev);
  XSync(d, False);
  return XGetSelectionOwner(d, selection) == window;
}

// Claims the tray selection as a desktop panel would, so that the program
// sees a notification area and lives there; nothing is drawn.
class FakeTrayHost {
 public:
  FakeTrayHost() : display_(XOpenDisplay(nullptr)) {
    if (display_) owned_ = ClaimTraySelection(display_, window_);
  }
  ~FakeTrayHost() {
    if (display_) XCloseDisplay(display_);
  }
  bool owned() const { return owned_; }

 private:
  Display* display_;
  Window window_ = 0;
  bool owned_ = false;
};

}  // namespace orvex::desktop
