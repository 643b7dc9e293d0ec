#include "platform/x11/xtest_key_sender.h"

#include "base/press_log.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace orvex::platform {
namespace {

// The ancestor of w just below the root: the window manager's frame, or the
// program's own top-level window where none frames it.
Window TopOf(Display* d, Window w) {
  for (Window cur = w; cur != None;) {
    Window root = None, parent = None, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, cur, &root, &parent, &children, &n)) return cur;
    if (children) XFree(children);
    if (parent == root || parent == None) return cur;
    cur = parent;
  }
  return w;
}

}  // namespace

struct XTestKeySender::Impl {
  XkbDescPtr xkb = nullptr;
  XModifierKeymap* modmap = nullptr;
  unsigned int numLockMask = 0;

  ~Impl() { release(); }
  void release() {
    if (xkb) XkbFreeKeyboard(xkb, 0, True);
    xkb = nullptr;
    if (modmap) XFreeModifiermap(modmap);
    modmap = nullptr;
  }
  void refresh(Display* d) {
    release();
    xkb = XkbGetMap(d, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd);
    modmap = XGetModifierMapping(d);
    numLockMask = XkbKeysymToModifiers(d, XK_Num_Lock);
  }
  // A keycode that sets the real modifier bit (Shift, Control, Mod1..Mod5)
  // while held: not a locking key, nor one that switches the group.
  KeyCode keyForModifierBit(int bit) const {
    if (!modmap || !xkb || !xkb->map) return 0;
    for (int k = 0; k < modmap->max_keypermod; ++k) {
      KeyCode c = modmap->modifiermap[bit * modmap->max_keypermod + k];
      if (!c || XkbKeyNumSyms(xkb, c) == 0) continue;
      KeySym sym = XkbKeySymEntry(xkb, c, 0, 0);
      bool latchOrLock = sym == XK_Mode_switch || sym == XK_Caps_Lock || sym == XK_Shift_Lock ||
                         sym == XK_Num_Lock || (sym >= XK_ISO_Lock && sym <= XK_ISO_Last_Group_Lock &&
                                                sym != XK_ISO_Level3_Shift && sym != XK_ISO_Level5_Shift);
      if (!latchOrLock) return c;
    }
    return 0;
  }
};

namespace {

// The keysym of one byte of the sequence; NoSymbol for bytes that type nothing.
KeySym keysymForByte(unsigned char b) {
  switch (b) {
    case 8: return XK_BackSpace;
    case 9: return XK_Tab;
    case 10:
    case 13: return XK_Return;
    case 27: return XK_Escape;
    default: break;
  }
  if ((b >= 32 && b < 127) || b >= 160) return b;  // Latin-1 keysyms are the code points
  return NoSymbol;
}

// A keycode with no symbol at any level of any group, free to borrow.
bool unbound(XkbDescPtr xkb, int code) {
  int n = XkbKeyNumSyms(xkb, code);
  const KeySym* syms = XkbKeySymsPtr(xkb, code);
  for (int i = 0; i < n; ++i)
    if (syms[i] != NoSymbol) return false;
  return true;
}

// How often typing looks whether the keys the user holds have been let go.
constexpr int KeysHeldPollMs = 5;

// Whether the focus is in target's top-level window (target 0: anywhere).
// The focus may move within the calling window: GTK hands it from the
// top-level to a child of its own when the window manager activates it.
bool FocusWithin(Display* d, WindowId target) {
  if (target == 0) return true;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  return focus == target || (focus != None && focus != PointerRoot && TopOf(d, focus) == TopOf(d, target));
}

bool anyKeyDown(Display* d) {
  char keymap[32] = {};
  XQueryKeymap(d, keymap);
  for (char k : keymap)
    if (k) return true;
  return false;
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

XTestKeySender::XTestKeySender(const char* displayName, bool enabled)
    : display_(enabled ? openDisplay(displayName) : nullptr), impl_(std::make_unique<Impl>()) {
  if (!display_) return;
  int ev, err, major, minor;
  int xkbOp, xkbEv, xkbErr, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
  ok_ = XTestQueryExtension(display_.get(), &ev, &err, &major, &minor) &&
        XkbQueryExtension(display_.get(), &xkbOp, &xkbEv, &xkbErr, &xkbMajor, &xkbMinor);
  wait = sleepMs;
}

XTestKeySender::~XTestKeySender() { giveBackLentKeys(); }

bool XTestKeySender::capsLockOn() {
  if (!ok_) return false;
  XkbStateRec state{};
  if (XkbGetState(display_.get(), XkbUseCoreKbd, &state) != Success) return false;
  return (state.locked_mods & LockMask) != 0;
}

bool XTestKeySender::onLayout(const std::vector<std::uint32_t>& keysyms) {
  if (!ok_) return false;
  XErrorTrap trap(display_.get());
  impl_->refresh(display_.get());
  for (std::uint32_t sym : keysyms) {
    Stroke s;
    if (!lookup(sym, s) || s.group != -1) return false;
  }
  return true;
}

bool XTestKeySender::lookup(unsigned long sym, Stroke& out) {
  XkbDescPtr xkb = impl_->xkb;
  if (!xkb || !xkb->map) return false;
  XkbStateRec state{};
  XkbGetState(display_.get(), XkbUseCoreKbd, &state);
  const int current = state.group;
  const unsigned int excluded = LockMask | impl_->numLockMask;

  bool found = false;
  int bestScore = 1 << 30;
  for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
    int groups = XkbKeyNumGroups(xkb, code);
    for (int g = 0; g < groups; ++g) {
      XkbKeyTypePtr type = XkbKeyKeyType(xkb, code, g);
      for (int level = 0; level < type->num_levels; ++level) {
        if (XkbKeySymEntry(xkb, code, level, g) != sym) continue;
        unsigned int mods = 0;
        bool reachable = level == 0;
        if (!reachable) {
          int fewest = 99;
          for (int i = 0; i < type->map_count; ++i) {
            const XkbKTMapEntryRec& e = type->map[i];
            if (!e.active || e.level != level || (e.mods.mask & excluded)) continue;
            int n = std::popcount(e.mods.mask);
            if (n < fewest) {
              fewest = n;
              mods = e.mods.mask;
              reachable = true;
            }
          }
        }
        if (!reachable) continue;
        bool canHold = true;
        for (int bit = 0; bit < 8; ++bit)
          if ((mods & (1u << bit)) && !impl_->keyForModifierBit(bit)) canHold = false;
        if (!canHold) continue;
        // Prefer the active group, then the fewest modifiers.
        int score = (g == current ? 0 : 100) + std::popcount(mods);
        if (score < bestScore) {
          bestScore = score;
          out = Stroke{static_cast<KeyCode>(code), mods, g == current ? -1 : g};
          found = true;
        }
      }
    }
  }
  return found;
}

TypeOutcome XTestKeySender::typeKeys(std::string_view keys, bool capsLockWasOn, WindowId target) {
  (void)capsLockWasOn;  // the live state decides: see the runs below
  if (!ok_) return TypeOutcome::Failed;
  Display* d = display_.get();
  XErrorTrap trap(d);
  // Keys lent earlier may be used again now: a give-back due meanwhile waits
  // for the end of this typing.
  ++lentGeneration_;
  impl_->refresh(d);

  // Keys of ours that are down, released in any case when a run ends.
  std::vector<KeyCode> down;
  auto tap = [&](KeyCode code, bool isDown) {
    XTestFakeKeyEvent(d, code, isDown ? True : False, CurrentTime);
    if (isDown)
      down.push_back(code);
    else if (auto k = std::find(down.begin(), down.end(), code); k != down.end())
      down.erase(k);
  };
  auto press = [&](KeyCode code) {
    tap(code, true);
    tap(code, false);
  };
  const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
  const KeyCode tab = XKeysymToKeycode(d, XK_Tab);
  const KeyCode capsKey = XKeysymToKeycode(d, XK_Caps_Lock);
  auto waitForKeysUp = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(keysHeldTimeoutMs);
    while (anyKeyDown(d)) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      wait(KeysHeldPollMs);
    }
    return true;
  };

  // Characters the layout cannot type get spare keycodes, all bound at once
  // so that other programs need to take in only one keymap change.
  std::map<KeySym, Stroke> strokes;
  std::vector<KeyCode> bound;
  {
    std::vector<KeyCode> spare;
    XkbDescPtr xkb = impl_->xkb;
    if (xkb && xkb->map)
      for (int code = xkb->max_key_code; code >= xkb->min_key_code; --code)
        if (unbound(xkb, code)) {
          bool isModifier = false;
          XModifierKeymap* mm = impl_->modmap;
          for (int i = 0; mm && i < 8 * mm->max_keypermod; ++i)
            if (mm->modifiermap[i] == code) isModifier = true;
          if (!isModifier) spare.push_back(static_cast<KeyCode>(code));
        }
    for (std::size_t i = 0; i < keys.size();) {
      const SequenceKey k = NextSequenceKey(keys, i);
      if (k.marker) continue;
      KeySym sym = keysymForByte(k.byte);
      if (sym == NoSymbol || strokes.count(sym)) continue;
      Stroke s;
      if (lookup(sym, s)) {
        strokes[sym] = s;
      } else if (!spare.empty()) {
        KeyCode code = spare.back();
        spare.pop_back();
        KeySym syms[2] = {sym, sym};
        XChangeKeyboardMapping(d, code, 2, syms, 1);
        bound.push_back(code);
        strokes[sym] = Stroke{code, 0, -1};
      }
    }
    if (!bound.empty()) {
      XSync(d, False);
      wait(keymapSettleMs);
    }
  }

  // Caps Lock would turn the case of letters: it is off while we type. The
  // state when a run of keys starts decides, not the one at the hot key press,
  // so that a Caps Lock changed since then does not invert the text. Between
  // runs (while typing waits for the user's keys) it is the user's again.
  bool capsTurnedOff = false;
  bool inRun = false;
  auto endRun = [&] {
    if (!inRun) return;
    inRun = false;
    // Nothing of ours may stay down once the keyboard is the user's again.
    for (auto k = down.rbegin(); k != down.rend(); ++k)
      XTestFakeKeyEvent(d, *k, False, CurrentTime);
    down.clear();
    if (capsTurnedOff) press(capsKey);
    capsTurnedOff = false;
    XSync(d, False);
  };

  XkbStateRec start{};  // the keyboard's state when the current run started
  TypeOutcome outcome = TypeOutcome::Typed;
  std::size_t i = 0;
  while (i < keys.size()) {
    std::size_t next = i;
    const SequenceKey k = NextSequenceKey(keys, next);
    const unsigned char b = k.byte;
    const bool command = MayRunACommand(k) && next < keys.size();
    if (command && beforeCommandKey) beforeCommandKey(target);
    // The checks and the key are one step for the server: no other client's
    // request (a hot key pressed by automation, a focus change) comes between.
    XGrabServer(d);
    if (!FocusWithin(d, target)) {
      XUngrabServer(d);
      if (PressLogOn()) PressLog("typing stopped: the focus left calling window " + std::to_string(target));
      outcome = TypeOutcome::FocusMoved;
      break;
    }
    if (anyKeyDown(d)) {
      XUngrabServer(d);
      endRun();
      if (!waitForKeysUp()) {
        outcome = TypeOutcome::KeysHeld;
        break;
      }
      continue;  // the focus is looked at again
    }
    if (!inRun) {
      inRun = true;
      XkbGetState(d, XkbUseCoreKbd, &start);
      if ((start.locked_mods & LockMask) && capsKey) {
        press(capsKey);
        capsTurnedOff = true;
      }
    }
    if (k.marker) {
      switch (b) {
        case KeyMarkerReturn: press(XKeysymToKeycode(d, XK_Return)); break;
        case KeyMarkerRight: press(XKeysymToKeycode(d, XK_Right)); break;
        case KeyMarkerDelete: press(XKeysymToKeycode(d, XK_Delete)); break;
        case KeyMarkerLeft: press(XKeysymToKeycode(d, XK_Left)); break;
        default:  // Shift+Tab
          tap(shift, true);
          press(tab);
          tap(shift, false);
          break;
      }
    } else {
      auto it = strokes.find(keysymForByte(b));
      if (it != strokes.end()) {
        const Stroke& s = it->second;
        if (s.group >= 0) XkbLockGroup(d, XkbUseCoreKbd, static_cast<unsigned>(s.group));
        std::vector<KeyCode> held;
        for (int bit = 0; bit < 8; ++bit)
          if (s.modifiers & (1u << bit)) held.push_back(impl_->keyForModifierBit(bit));
        for (KeyCode m : held) tap(m, true);
        press(s.code);
        for (auto m = held.rbegin(); m != held.rend(); ++m) tap(*m, false);
        if (s.group >= 0) XkbLockGroup(d, XkbUseCoreKbd, start.locked_group);
      }
    }
    XUngrabServer(d);
    XFlush(d);
    i = next;
    if (command && afterCommandKey) {
      XSync(d, False);
      afterCommandKey(target);
    }
    if (afterKey) afterKey();
  }

  endRun();
  XSync(d, False);
  lent_.insert(lent_.end(), bound.begin(), bound.end());
  if (!lent_.empty()) {
    if (later) {
      later(lentKeysHoldMs, [this, g = ++lentGeneration_] {
        if (g == lentGeneration_) giveBackLentKeys();
      });
    } else {
      // The last bound character must reach its program before its key goes.
      wait(keymapSettleMs);
      giveBackLentKeys();
    }
  }
  return outcome;
}

void XTestKeySender::giveBackLentKeys() {
  if (!ok_ || lent_.empty()) return;
  Display* d = display_.get();
  XErrorTrap trap(d);
  KeySym none[2] = {NoSymbol, NoSymbol};
  for (unsigned char code : lent_) XChangeKeyboardMapping(d, code, 2, none, 1);
  XSync(d, False);
  lent_.clear();
}

TypeOutcome XTestKeySender::extendSelection(SelectionStep step, WindowId target) {
  if (!ok_) return TypeOutcome::Failed;
  Display* d = display_.get();
  XErrorTrap trap(d);
  const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
  const KeyCode key = XKeysymToKeycode(d, step == SelectionStep::ToLineStart ? XK_Home
                                          : step == SelectionStep::Right     ? XK_Right
                                                                             : XK_Left);
  if (!shift || !key) return TypeOutcome::Failed;
  // A key the user still holds (the hot key's Ctrl) would make it another
  // shortcut.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(keysHeldTimeoutMs);
  for (;;) {
    XGrabServer(d);
    if (!FocusWithin(d, target)) {
      XUngrabServer(d);
      return TypeOutcome::FocusMoved;
    }
    if (!anyKeyDown(d)) break;
    XUngrabServer(d);
    XFlush(d);
    if (std::chrono::steady_clock::now() >= deadline) return TypeOutcome::KeysHeld;
    wait(KeysHeldPollMs);
  }
  XTestFakeKeyEvent(d, shift, True, CurrentTime);
  XTestFakeKeyEvent(d, key, True, CurrentTime);
  XTestFakeKeyEvent(d, key, False, CurrentTime);
  XTestFakeKeyEvent(d, shift, False, CurrentTime);
  XUngrabServer(d);
  XSync(d, False);
  return trap.failed() ? TypeOutcome::Failed : TypeOutcome::Typed;
}

}  // namespace orvex::platform
