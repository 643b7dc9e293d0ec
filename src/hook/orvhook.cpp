// Hot keys as passive grabs on the root window of a shared X connection.
// Every slot in use is grabbed with each Caps Lock / Num Lock variant, so the
// lock keys do not hide a hot key. A press is held back until the user has let
// go of every key: the program then types into the other program without the
// user's modifiers still down.
#include "hook/orvhook.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Keysyms looked for in the keyboard mapping to learn which modifier bit Alt and Num Lock sit on.
constexpr xcb_keysym_t XK_Num_Lock = 0xff7f;
constexpr xcb_keysym_t XK_Alt_L = 0xffe9;
constexpr xcb_keysym_t XK_Alt_R = 0xffea;
constexpr xcb_keysym_t XK_Meta_L = 0xffe7;
// How soon OrvHookPoll asks to be called again while a press waits for the keys to come up.
constexpr int PollIntervalMs = 5;
constexpr int ButtonRight = 3;

// One grab actually held on the root window: the keycode, the full modifier mask including any
// lock variant, and the slot it belongs to.
struct KeyGrab {
  xcb_keycode_t keycode;
  std::uint16_t modifiers;
  int slot;
};

// The one press being held back; slot -1 means none waits, and a Pending{} reset returns to that
// state.
struct Pending {
  int slot = -1;
  bool capsLock = false;
  xcb_window_t focus = 0;
  Clock::time_point deadline;
  bool waitNoted = false;
};

// All library state lives in this one process-wide object, reached through hook().
struct Hook {
  xcb_connection_t* conn = nullptr;
  xcb_window_t root = 0;

  std::array<OrvHookKey, ORVHOOK_SLOTS> keys{};
  std::array<std::string, ORVHOOK_SLOTS> names;
  int keyCount = 0;
  // Flags copied from OrvHookSetKeys as 0/1; they survive Term/Init, since only the grabs are
  // dropped.
  std::array<unsigned char, ORVHOOK_SLOTS> inUse{};

  bool keyHook = false;
  bool mouseHook = false;
  OrvHookWindow keyWindow{};
  OrvHookWindow mouseWindow{};

  // The current keyboard mapping.
  xcb_keycode_t minKeycode = 8;
  // Column count of the keysym table; 0 means no mapping was read, and every keycode lookup then
  // finds nothing.
  int keysymsPerKeycode = 0;
  std::vector<xcb_keysym_t> keysyms;
  // Default Mod1; readMapping replaces it when an Alt or Meta key is found on another modifier
  // row.
  std::uint16_t altMask = XCB_MOD_MASK_1;
  std::uint16_t numLockMask = 0;

  // Only grabs the server accepted are listed, so ungrabbing and slot lookup see exactly what is
  // held.
  std::vector<KeyGrab> keyGrabs;
  std::vector<std::uint16_t> buttonGrabs;
  // Per-slot flag that keeps a failed grab from being reported more than once; nothing here clears
  // it, so each name is reported at most once per run.
  std::array<bool, ORVHOOK_SLOTS> reported{};
  bool mouseReported = false;

  OrvHookGrabFailedFn grabFailed = nullptr;
  void* grabFailedContext = nullptr;
  OrvHookNoteFn note = nullptr;
  void* noteContext = nullptr;

  std::uint8_t xkbFirstEvent = 0;  // 0: no XKB extension

  Pending pending;
  // Applies to presses made after it is set: the deadline is fixed at press time.
  int releaseTimeoutMs = 3000;
  // Set by a grabbed right-button press; a release posts only when this is set, so a release
  // without its press is swallowed silently.
  bool rightButtonDown = false;
};

// Function-local static: built on first use and shared by every exported call.
Hook& hook() {
  static Hook h;
  return h;
}

// Reloads the keysym table for every keycode, then finds the Mod1 to Mod5 bits held by Alt/Meta
// and by Num Lock. On a failed reply, the table stays empty or the masks stay at their defaults
// (Mod1, no Num Lock).
void readMapping(Hook& h) {
  const xcb_setup_t* setup = xcb_get_setup(h.conn);
  h.minKeycode = setup->min_keycode;
  // For min 8 and max 255 this asks for 248 keycodes, which still fits the protocol's 8-bit count.
  int count = setup->max_keycode - setup->min_keycode + 1;
  h.keysyms.clear();
  h.keysymsPerKeycode = 0;
  auto kc = xcb_get_keyboard_mapping(h.conn, setup->min_keycode, static_cast<std::uint8_t>(count));
  std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> km(
      xcb_get_keyboard_mapping_reply(h.conn, kc, nullptr), &std::free);
  if (km) {
    h.keysymsPerKeycode = km->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(km.get());
    int n = xcb_get_keyboard_mapping_keysyms_length(km.get());
    h.keysyms.assign(syms, syms + n);
  }

  // Each keycode owns keysymsPerKeycode consecutive entries, so entry i belongs to keycode
  // minKeycode + i / per; with 4 per keycode and min 8, entry 10 is keycode 10.
  auto keycodesOf = [&](xcb_keysym_t sym) {
    std::vector<xcb_keycode_t> out;
    if (h.keysymsPerKeycode == 0) return out;
    for (std::size_t i = 0; i < h.keysyms.size(); ++i)
      if (h.keysyms[i] == sym)
        out.push_back(static_cast<xcb_keycode_t>(h.minKeycode + i / h.keysymsPerKeycode));
    return out;
  };

  h.altMask = XCB_MOD_MASK_1;
  h.numLockMask = 0;
  auto mc = xcb_get_modifier_mapping(h.conn);
  std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> mm(
      xcb_get_modifier_mapping_reply(h.conn, mc, nullptr), &std::free);
  if (!mm) return;
  const xcb_keycode_t* mods = xcb_get_modifier_mapping_keycodes(mm.get());
  int per = mm->keycodes_per_modifier;
  // Rows 3 to 7 of the modifier map are Mod1 to Mod5; the first row holding any of the codes wins,
  // and row m gives mask 1 << m, so an Alt in row 3 yields 8 (Mod1).
  auto maskHolding = [&](const std::vector<xcb_keycode_t>& codes) -> std::uint16_t {
    for (int m = 3; m < 8; ++m)  // Mod1..Mod5
      for (int k = 0; k < per; ++k) {
        xcb_keycode_t c = mods[m * per + k];
        if (c && std::find(codes.begin(), codes.end(), c) != codes.end())
          return static_cast<std::uint16_t>(1u << m);
      }
    return 0;
  };
  // Left Alt, Right Alt and Meta together: whichever of them a modifier row holds decides the Alt
  // mask.
  std::vector<xcb_keycode_t> alt = keycodesOf(XK_Alt_L);
  for (xcb_keysym_t s : {XK_Alt_R, XK_Meta_L})
    for (xcb_keycode_t c : keycodesOf(s)) alt.push_back(c);
  if (std::uint16_t m = maskHolding(alt)) h.altMask = m;
  h.numLockMask = maskHolding(keycodesOf(XK_Num_Lock));
}

// Keycodes that produce the keysym in their first two columns (plain and
// shifted), so that a letter is found by either case.
std::vector<xcb_keycode_t> keycodesFor(const Hook& h, xcb_keysym_t sym) {
  std::vector<xcb_keycode_t> out;
  if (h.keysymsPerKeycode == 0) return out;
  // For 'a' (0x61) upper becomes 'A' (0x41); for a non-letter both stay the keysym itself.
  xcb_keysym_t lower = sym, upper = sym;
  if (sym >= 'a' && sym <= 'z') upper = sym - 32;
  if (sym >= 'A' && sym <= 'Z') lower = sym + 32;
  std::size_t per = static_cast<std::size_t>(h.keysymsPerKeycode);
  for (std::size_t code = 0; code * per < h.keysyms.size(); ++code) {
    // Only the plain and shifted columns are searched, and the break keeps one entry per keycode.
    for (std::size_t col = 0; col < std::min<std::size_t>(per, 2); ++col) {
      xcb_keysym_t s = h.keysyms[code * per + col];
      if (s == lower || s == upper) {
        out.push_back(static_cast<xcb_keycode_t>(h.minKeycode + code));
        break;
      }
    }
  }
  return out;
}

// Translates the library's CTRL/SHIFT/ALT bits to X masks, with Alt going to whichever Mod bit
// readMapping found.
std::uint16_t xMask(const Hook& h, unsigned int mods) {
  std::uint16_t m = 0;
  if (mods & ORVHOOK_MOD_CTRL) m |= XCB_MOD_MASK_CONTROL;
  if (mods & ORVHOOK_MOD_SHIFT) m |= XCB_MOD_MASK_SHIFT;
  if (mods & ORVHOOK_MOD_ALT) m |= h.altMask;
  return m;
}

// Two masks (none, Caps Lock) when Num Lock has no modifier bit, four when it has one; each
// combination is grabbed once per variant.
std::vector<std::uint16_t> lockVariants(const Hook& h) {
  std::vector<std::uint16_t> v{0, XCB_MOD_MASK_LOCK};
  if (h.numLockMask) {
    v.push_back(h.numLockMask);
    v.push_back(static_cast<std::uint16_t>(h.numLockMask | XCB_MOD_MASK_LOCK));
  }
  return v;
}

// Calls the grab-failed callback for a name only the first time its flag is seen unset.
void reportOnce(Hook& h, bool& reported, const char* name) {
  if (reported) return;
  reported = true;
  if (h.grabFailed) h.grabFailed(h.grabFailedContext, name);
}

bool isBadAccess(xcb_generic_error_t* e) { return e && e->error_code == 10; }

void ungrabKeys(Hook& h) {
  if (h.conn)
    for (const KeyGrab& g : h.keyGrabs) xcb_ungrab_key(h.conn, g.keycode, h.root, g.modifiers);
  h.keyGrabs.clear();
}

// Drops every key grab, then, while the keyboard hook is on, grabs each in-use slot's keycodes
// with every lock variant. Only grabs the server accepted go into keyGrabs. A slot is reported,
// once, when any of its grabs met error code 10; other errors only leave that grab out.
void grabKeys(Hook& h) {
  ungrabKeys(h);
  if (!h.conn || !h.keyHook) {
    if (h.conn) xcb_flush(h.conn);
    return;
  }
  struct Req {
    xcb_void_cookie_t cookie;
    KeyGrab grab;
  };
  // Every grab request is queued before the first check, so the checks do not interleave with
  // sending.
  std::vector<Req> reqs;
  for (int slot = 0; slot < h.keyCount; ++slot) {
    if (!h.inUse[slot]) continue;
    std::uint16_t base = xMask(h, h.keys[slot].modifiers);
    for (xcb_keycode_t code : keycodesFor(h, static_cast<xcb_keysym_t>(h.keys[slot].keysym)))
      for (std::uint16_t extra : lockVariants(h)) {
        std::uint16_t mods = static_cast<std::uint16_t>(base | extra);
        reqs.push_back({xcb_grab_key_checked(h.conn, 0, h.root, mods, code, XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC),
                        KeyGrab{code, mods, slot}});
      }
  }
  std::vector<bool> failed(ORVHOOK_SLOTS, false);
  for (Req& r : reqs) {
    xcb_generic_error_t* e = xcb_request_check(h.conn, r.cookie);
    if (e) {
      if (isBadAccess(e)) failed[r.grab.slot] = true;
      std::free(e);
    } else {
      h.keyGrabs.push_back(r.grab);
    }
  }
  xcb_flush(h.conn);
  // Reports run after all checks, in slot order, at most once per slot however many variants
  // failed.
  for (int slot = 0; slot < h.keyCount; ++slot)
    if (failed[slot]) reportOnce(h, h.reported[slot], h.names[slot].c_str());
}

void ungrabButtons(Hook& h) {
  if (h.conn)
    for (std::uint16_t m : h.buttonGrabs) xcb_ungrab_button(h.conn, ButtonRight, h.root, m);
  h.buttonGrabs.clear();
}

// Same pattern as grabKeys for the Alt + right button combination, reported under one fixed name.
void grabButtons(Hook& h) {
  ungrabButtons(h);
  if (!h.conn || !h.mouseHook) {
    if (h.conn) xcb_flush(h.conn);
    return;
  }
  bool failed = false;
  for (std::uint16_t extra : lockVariants(h)) {
    std::uint16_t mods = static_cast<std::uint16_t>(h.altMask | extra);
    auto c = xcb_grab_button_checked(
        h.conn, 0, h.root, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, ButtonRight, mods);
    xcb_generic_error_t* e = xcb_request_check(h.conn, c);
    if (e) {
      failed = failed || isBadAccess(e);
      std::free(e);
    } else {
      h.buttonGrabs.push_back(mods);
    }
  }
  xcb_flush(h.conn);
  if (failed) reportOnce(h, h.mouseReported, "Alt+Right Click");
}

// Compares only Control, Shift and Alt, so the lock bits never stop a match. Ctrl+Shift+A with
// Caps Lock on (state Control|Shift|Lock) matches a grab for Control|Shift. Returns -1 when no
// held grab matches.
int slotFor(const Hook& h, xcb_keycode_t code, std::uint16_t state) {
  std::uint16_t relevant = static_cast<std::uint16_t>(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT |
                                                      h.altMask);
  for (const KeyGrab& g : h.keyGrabs)
    if (g.keycode == code &&
        (g.modifiers & relevant) == (state & relevant))
      return g.slot;
  return -1;
}

// A round trip to the server; answers 0 when nothing, or the pointer's window, has the focus.
xcb_window_t focusedWindow(Hook& h) {
  auto c = xcb_get_input_focus(h.conn);
  std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> r(
      xcb_get_input_focus_reply(h.conn, c, nullptr), &std::free);
  if (!r || r->focus == XCB_NONE || r->focus == XCB_INPUT_FOCUS_POINTER_ROOT) return 0;
  return r->focus;
}

void note(Hook& h, const std::string& text) {
  if (h.note) h.note(h.noteContext, text.c_str());
}

// The keycodes still down, in words ("" when none is).
std::string keysDown(Hook& h) {
  auto c = xcb_query_keymap(h.conn);
  std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> r(
      xcb_query_keymap_reply(h.conn, c, nullptr), &std::free);
  std::string down;
  if (!r) return down;
  // The keymap reply is a 256-bit map, bit b of byte i standing for keycode i*8+b; byte 4 bit 1
  // gives "33".
  for (int i = 0; i < 32; ++i)
    for (int bit = 0; bit < 8; ++bit)
      if (r->keys[i] & (1u << bit)) down += (down.empty() ? "" : " ") + std::to_string(i * 8 + bit);
  return down;
}

// The keymap changed (another layout, say): the same combinations now sit on
// other keycodes, so every grab is made again.
void remap(Hook& h) {
  readMapping(h);
  if (h.keyHook) grabKeys(h);
  if (h.mouseHook) grabButtons(h);
}

}  // namespace

extern "C" {

// Returns 0 with no connection or no post function, and then leaves the hook as it was; otherwise
// the window replaces any earlier one and the grabs are made.
unsigned short OrvHookInitKey(const OrvHookWindow* window) {
  Hook& h = hook();
  if (!h.conn || !window || !window->post) return 0;
  h.keyWindow = *window;
  h.keyHook = true;
  grabKeys(h);
  return 1;
}

// A press waiting for its keys stays: the program reinstalls its hooks now
// and then (a remove right before an install), which must not lose a press
// the user has made. Without a hook when the keys come up, it goes nowhere.
void OrvHookTermKey(void) {
  Hook& h = hook();
  h.keyHook = false;
  ungrabKeys(h);
  if (h.conn) xcb_flush(h.conn);
}

void OrvHookInitMouse(const OrvHookWindow* window) {
  Hook& h = hook();
  if (!h.conn || !window || !window->post) return;
  h.mouseWindow = *window;
  h.mouseHook = true;
  grabButtons(h);
}

void OrvHookTermMouse(void) {
  Hook& h = hook();
  h.mouseHook = false;
  h.rightButtonDown = false;
  ungrabButtons(h);
  if (h.conn) xcb_flush(h.conn);
}

// A null array is ignored; with the keyboard hook off, the flags are only stored for the next
// install.
void OrvHookSetKeys(const unsigned char* inUse) {
  Hook& h = hook();
  if (!inUse) return;
  for (int i = 0; i < ORVHOOK_SLOTS; ++i) h.inUse[i] = inUse[i] ? 1 : 0;
  if (h.keyHook) grabKeys(h);
}

// Detaches first, so grabs made on an earlier connection are dropped. Both hooks end up off, and
// the caller must install them again after attaching.
int OrvHookAttach(void* xcbConnection, unsigned int rootWindow) {
  Hook& h = hook();
  OrvHookDetach();
  if (!xcbConnection) return 0;
  h.conn = static_cast<xcb_connection_t*>(xcbConnection);
  if (xcb_connection_has_error(h.conn)) {
    h.conn = nullptr;
    return 0;
  }
  h.root = rootWindow;
  // A client that uses XKB, as the toolkit does, hears of keymap changes
  // through XKB's own events rather than the core MappingNotify.
  h.xkbFirstEvent = 0;
  auto qc = xcb_query_extension(h.conn, 9, "XKEYBOARD");
  if (auto* qr = xcb_query_extension_reply(h.conn, qc, nullptr)) {
    if (qr->present) h.xkbFirstEvent = qr->first_event;
    std::free(qr);
  }
  // The mapping must be known before any grab, since grabs go by keycode.
  readMapping(h);
  return 1;
}

// Unlike OrvHookTermKey, this also forgets a waiting press.
void OrvHookDetach(void) {
  Hook& h = hook();
  ungrabKeys(h);
  ungrabButtons(h);
  if (h.conn) xcb_flush(h.conn);
  h.conn = nullptr;
  h.keyHook = h.mouseHook = false;
  h.pending = Pending{};
}

// Names are copied into the library's own strings and each key's name is pointed at that copy, so
// the caller's array and strings need not outlive the call; slots past count keep their old
// contents but are never grabbed.
void OrvHookDefineKeys(const OrvHookKey* keys, int count) {
  Hook& h = hook();
  h.keyCount = std::clamp(count, 0, ORVHOOK_SLOTS);
  for (int i = 0; i < h.keyCount; ++i) {
    h.keys[i] = keys[i];
    h.names[i] = keys[i].name ? keys[i].name : "";
    h.keys[i].name = h.names[i].c_str();
  }
  if (h.keyHook) grabKeys(h);
}

void OrvHookOnGrabFailed(OrvHookGrabFailedFn fn, void* context) {
  Hook& h = hook();
  h.grabFailed = fn;
  h.grabFailedContext = context;
}

void OrvHookSetReleaseTimeout(int milliseconds) { hook().releaseTimeoutMs = milliseconds; }

void OrvHookDiscardPending(void) {
  Hook& h = hook();
  if (h.pending.slot >= 0) note(h, "hook: press of slot " + std::to_string(h.pending.slot) + " discarded");
  h.pending = Pending{};
}

void OrvHookOnNote(OrvHookNoteFn fn, void* context) {
  Hook& h = hook();
  h.note = fn;
  h.noteContext = context;
}

// Sorts one event of the shared connection. Hot-key presses start a pending press; key releases on
// the root window are swallowed while the keyboard hook is on. A right-button press then release
// posts WM_SHOWPROGRAM. Keymap changes regrab, but the event still goes on to the program.
int OrvHookFeedEvent(const void* xcbEvent) {
  Hook& h = hook();
  if (!h.conn || !xcbEvent) return 0;
  auto* ev = static_cast<const xcb_generic_event_t*>(xcbEvent);
  // Masking with 0x7f clears the bit X sets on events sent by other clients, so those are handled
  // too.
  switch (ev->response_type & 0x7f) {
    case XCB_KEY_PRESS: {
      auto* e = reinterpret_cast<const xcb_key_press_event_t*>(ev);
      if (e->event != h.root || !h.keyHook) return 0;
      int slot = slotFor(h, e->detail, e->state);
      // Only one press waits at a time: a second hot key before the first is passed on is noted
      // and dropped.
      if (slot >= 0 && h.pending.slot < 0) {
        h.pending.slot = slot;
        // Caps Lock is taken from the press's own state, since the hot key is only passed on
        // later.
        h.pending.capsLock = (e->state & XCB_MOD_MASK_LOCK) != 0;
        // The focus is read at press time, before the user lets go of the keys.
        h.pending.focus = focusedWindow(h);
        h.pending.deadline = Clock::now() + std::chrono::milliseconds(h.releaseTimeoutMs);
        note(h, "hook: press of slot " + std::to_string(slot) + " (key " + std::to_string(e->detail) +
                    ", state " + std::to_string(e->state) + "), focus " + std::to_string(h.pending.focus));
      } else if (slot >= 0) {
        note(h, "hook: press of slot " + std::to_string(slot) + " while slot " +
                    std::to_string(h.pending.slot) + " waits: ignored");
      } else {
        note(h, "hook: key " + std::to_string(e->detail) + " state " + std::to_string(e->state) +
                    " matches no slot in use");
      }
      // The key's grab would hold the keyboard until the key comes up, and
      // programs that take that for losing the focus (browsers) only start
      // taking it back then: let it go now. A repeat of the held key is the
      // grabbed combination again and comes here, not to the program.
      if (slot >= 0) {
        xcb_ungrab_keyboard(h.conn, XCB_CURRENT_TIME);
        xcb_flush(h.conn);
      }
      return 1;
    }
    case XCB_KEY_RELEASE: {
      auto* e = reinterpret_cast<const xcb_key_release_event_t*>(ev);
      // A release on the root window is the grabbed key's own, and goes no further while the
      // keyboard hook is on.
      return e->event == h.root && h.keyHook ? 1 : 0;
    }
    case XCB_BUTTON_PRESS: {
      auto* e = reinterpret_cast<const xcb_button_press_event_t*>(ev);
      // Only right-button events on the root window belong to the mouse hook; any other button
      // passes through.
      if (e->event != h.root || !h.mouseHook || e->detail != ButtonRight) return 0;
      h.rightButtonDown = true;
      return 1;
    }
    case XCB_BUTTON_RELEASE: {
      auto* e = reinterpret_cast<const xcb_button_release_event_t*>(ev);
      if (e->event != h.root || !h.mouseHook || e->detail != ButtonRight) return 0;
      if (h.rightButtonDown) {
        h.rightButtonDown = false;
        h.mouseWindow.post(h.mouseWindow.window, ORVHOOK_WM_SHOWPROGRAM, 0, 0);
      }
      return 1;
    }
    case XCB_MAPPING_NOTIFY: {
      auto* e = reinterpret_cast<const xcb_mapping_notify_event_t*>(ev);
      if (e->request == XCB_MAPPING_KEYBOARD || e->request == XCB_MAPPING_MODIFIER) remap(h);
      return 0;  // the program's toolkit needs it too
    }
    default:
      // XKB's NewKeyboardNotify (0) and MapNotify (1): the second byte of an
      // XKB event tells its kind.
      if (h.xkbFirstEvent && (ev->response_type & 0x7f) == h.xkbFirstEvent) {
        std::uint8_t xkbType = reinterpret_cast<const std::uint8_t*>(ev)[1];
        if (xkbType == 0 || xkbType == 1) remap(h);
      }
      return 0;
  }
}

int OrvHookPoll(void) {
  Hook& h = hook();
  // -1 tells the caller nothing is waiting, so no timer is needed.
  if (!h.conn || h.pending.slot < 0) return -1;
  // Any key still down, hot key or not, keeps the press waiting.
  if (const std::string down = keysDown(h); !down.empty()) {
    if (Clock::now() >= h.pending.deadline) {
      // Keys held too long: drop rather than type with them down.
      note(h, "hook: press of slot " + std::to_string(h.pending.slot) + " dropped: keys " + down +
                  " still down after " + std::to_string(h.releaseTimeoutMs) + " ms");
      h.pending = Pending{};
      return -1;
    }
    // The first wait is noted only once per press, not once per poll.
    if (!std::exchange(h.pending.waitNoted, true))
      note(h, "hook: press of slot " + std::to_string(h.pending.slot) + " waits for keys " + down + " to come up");
    return PollIntervalMs;
  }
  // The press is copied and cleared before posting, so the next press can be taken.
  Pending p = h.pending;
  h.pending = Pending{};
  if (!h.keyHook) {
    note(h, "hook: press of slot " + std::to_string(p.slot) + " dropped: no hook installed");
    return -1;
  }
  note(h, "hook: press of slot " + std::to_string(p.slot) + " passed on, every key up");
  // Slot 5 with Caps Lock on gives wParam 5 | 32768 = 32773.
  unsigned long wParam = static_cast<unsigned long>(p.slot) | (p.capsLock ? ORVHOOK_CAPSLOCK_BIT : 0u);
  h.keyWindow.post(h.keyWindow.window, ORVHOOK_WM_HOTKEYPRESSED, wParam, p.focus);
  return -1;
}

}  // extern "C"
