#include "platform/wayland/virtual_keyboard_sender.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "base/press_log.h"
#include "platform/wayland/wayland_connection.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace orvex::platform {
namespace {

// How long a key waits for the calling program to have the keyboard (again).
constexpr int FocusSettleMs = 1000;

// The keys with a fixed place, on their usual evdev codes: programs that look
// at the key code rather than the symbol (browsers do for Tab, Return and the
// arrows) see what they expect.
constexpr unsigned EvBackspace = 14, EvTab = 15, EvReturn = 28, EvShift = 42, EvEscape = 1,
                   EvLeft = 105, EvRight = 106, EvDelete = 111, EvHome = 102;
constexpr unsigned XkbOffset = 8;  // xkb keycode = evdev code + 8
constexpr unsigned ShiftMask = 1;  // xkb's first modifier
constexpr unsigned MaxXkbCode = 255;

bool Fixed(unsigned xkbCode) {
  for (unsigned ev : {EvBackspace, EvTab, EvReturn, EvShift, EvEscape, EvLeft, EvRight, EvDelete, EvHome})
    if (xkbCode == ev + XkbOffset) return true;
  return false;
}

// The keysym of one byte of the sequence; 0 for bytes that type nothing.
xkb_keysym_t KeysymForByte(unsigned char b) {
  switch (b) {
    case 8: return XKB_KEY_BackSpace;
    case 9: return XKB_KEY_Tab;
    case 10:
    case 13: return XKB_KEY_Return;
    case 27: return XKB_KEY_Escape;
    default: break;
  }
  if ((b >= 32 && b < 127) || b >= 160) return xkb_utf32_to_keysym(b);
  return XKB_KEY_NoSymbol;
}

std::uint32_t NowMs() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// What to press for each byte, and the keymap that makes it so.
struct Plan {
  std::map<xkb_keysym_t, unsigned> evdev;  // character keysym -> evdev code
  std::string keymap;
};

std::string KeysymName(xkb_keysym_t sym) {
  char name[64];
  if (xkb_keysym_get_name(sym, name, sizeof name) <= 0) return "NoSymbol";
  return name;
}

Plan MakePlan(std::string_view keys) {
  std::set<xkb_keysym_t> chars;
  for (std::size_t i = 0; i < keys.size();) {
    const SequenceKey k = NextSequenceKey(keys, i);
    if (k.marker) continue;
    const xkb_keysym_t sym = KeysymForByte(k.byte);
    if (sym != XKB_KEY_NoSymbol) chars.insert(sym);
  }
  Plan plan;
  const std::pair<unsigned, xkb_keysym_t> fixed[] = {
      {EvEscape, XKB_KEY_Escape}, {EvBackspace, XKB_KEY_BackSpace}, {EvReturn, XKB_KEY_Return},
      {EvLeft, XKB_KEY_Left},     {EvRight, XKB_KEY_Right},         {EvDelete, XKB_KEY_Delete},
      {EvHome, XKB_KEY_Home}};
  std::string codes, symbols;
  auto addCode = [&](unsigned xkbCode) {
    codes += "    <I" + std::to_string(xkbCode) + "> = " + std::to_string(xkbCode) + ";\n";
  };
  for (const auto& [ev, sym] : fixed) {
    addCode(ev + XkbOffset);
    symbols += "    key <I" + std::to_string(ev + XkbOffset) + "> { [ " + KeysymName(sym) + " ] };\n";
    plan.evdev[sym] = ev;
  }
  // Tab gives ISO_Left_Tab with Shift, as on a real keyboard, so that Shift+Tab
  // reads as a back tab everywhere.
  addCode(EvTab + XkbOffset);
  symbols += "    key <I" + std::to_string(EvTab + XkbOffset) +
             "> { type = \"TWO_LEVEL\", [ Tab, ISO_Left_Tab ] };\n";
  plan.evdev[XKB_KEY_Tab] = EvTab;
  addCode(EvShift + XkbOffset);
  symbols += "    key <I" + std::to_string(EvShift + XkbOffset) +
             "> { type = \"ONE_LEVEL\", symbols[Group1] = [ Shift_L ], actions[Group1] = [ SetMods(modifiers = Shift) ] };\n";
  symbols += "    modifier_map Shift { <I" + std::to_string(EvShift + XkbOffset) + "> };\n";

  // Every other character on a key of its own, alone on its only level:
  // neither Shift nor Caps Lock nor the user's layout can change it.
  unsigned next = XkbOffset + 1;
  for (xkb_keysym_t sym : chars) {
    if (plan.evdev.count(sym)) continue;
    while (next <= MaxXkbCode && Fixed(next)) ++next;
    if (next > MaxXkbCode) break;  // more distinct characters than keys: cannot happen with Latin-1
    addCode(next);
    symbols += "    key <I" + std::to_string(next) + "> { type = \"ONE_LEVEL\", [ " + KeysymName(sym) + " ] };\n";
    plan.evdev[sym] = next - XkbOffset;
    ++next;
  }
  plan.keymap =
      "xkb_keymap {\n"
      "  xkb_keycodes \"orvex\" {\n    minimum = 8;\n    maximum = 255;\n" + codes + "  };\n"
      "  xkb_types \"orvex\" {\n"
      "    type \"ONE_LEVEL\" { modifiers = none; level_name[Level1] = \"Any\"; };\n"
      "    type \"TWO_LEVEL\" { modifiers = Shift; map[Shift] = Level2;\n"
      "      level_name[Level1] = \"Base\"; level_name[Level2] = \"Shift\"; };\n"
      "  };\n"
      "  xkb_compatibility \"orvex\" { };\n"
      "  xkb_symbols \"orvex\" {\n" + symbols + "  };\n"
      "};\n";
  return plan;
}

// The keymap as libxkbcommon compiles it: checked, and in the form every
// compositor reads. Empty when it does not compile.
std::string Compiled(const std::string& text) {
  std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> ctx(
      xkb_context_new(static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES)), xkb_context_unref);
  if (!ctx) return {};
  std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> map(
      xkb_keymap_new_from_string(ctx.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS),
      xkb_keymap_unref);
  if (!map) return {};
  char* s = xkb_keymap_get_as_string(map.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
  std::string out = s ? s : "";
  std::free(s);
  return out;
}

}  // namespace

VirtualKeyboardSender::VirtualKeyboardSender(WaylandConnection& connection) : connection_(connection) {
  if (connection.keyboardManager() && connection.seat())
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(connection.keyboardManager(), connection.seat());
}

VirtualKeyboardSender::~VirtualKeyboardSender() {
  if (keyboard_) {
    zwp_virtual_keyboard_v1_destroy(keyboard_);
    wl_display_flush(connection_.display());
  }
}

bool VirtualKeyboardSender::upload(const std::string& keymap) {
  const int fd = memfd_create("orvex-keymap", MFD_CLOEXEC);
  if (fd < 0) return false;
  // The compositor maps size bytes, the terminating zero included.
  const std::size_t size = keymap.size() + 1;
  bool ok = true;
  for (std::size_t done = 0; ok && done < size;) {
    const ssize_t n = ::write(fd, keymap.c_str() + done, size - done);
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  if (ok) zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<std::uint32_t>(size));
  ::close(fd);
  return ok;
}

TypeOutcome VirtualKeyboardSender::typeKeys(std::string_view keys, bool capsLockWasOn, WindowId target) {
  (void)capsLockWasOn;  // our keyboard's own Caps Lock is off: see the header
  if (!keyboard_ || !connection_.alive()) return TypeOutcome::Failed;
  const Plan plan = MakePlan(keys);
  const std::string keymap = Compiled(plan.keymap);
  // Uploaded at every typing, even when it is the keymap of the last one:
  // the compositor may have replaced it since (sway gives every keyboard,
  // virtual ones too, the configured layout again at a reload), and nothing
  // tells a client so. Our keys would then type the layout's characters.
  if (keymap.empty() || !upload(keymap)) return TypeOutcome::Failed;
  // No modifier held or locked on our keyboard; this also makes it the seat's
  // active keyboard, so the focused program gets our keymap now.
  zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, 0, 0);
  // A key sent before the compositor has taken the keymap would be read with
  // the old one (or dropped): wait until it has.
  if (!connection_.roundtrip()) return TypeOutcome::Failed;

  // The calling program may get the keyboard back a moment after one of our
  // windows (the ZIP entry box) went; the compositor can pass it through
  // another window on the way. Nothing has been typed yet, so the first key
  // waits for the focus to settle rather than stop the typing.
  auto focusHere = [&] { return !((ownFocus && ownFocus() != target) || (focusKept && !focusKept())); };
  if (!focusHere() && waitFor) waitFor(focusHere, FocusSettleMs);

  auto tap = [this](unsigned code, bool down) {
    zwp_virtual_keyboard_v1_key(keyboard_, NowMs(), code,
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  };
  auto press = [&](unsigned code) {
    tap(code, true);
    tap(code, false);
  };
  for (std::size_t i = 0; i < keys.size();) {
    // The calling window can lose its active mark for a moment in the middle
    // (a browser's suggestion list opening under the typed text): no key is
    // sent until the focus is back, and the typing stops only when it stays
    // away.
    if (!focusHere() && !(waitFor && waitFor(focusHere, FocusSettleMs))) {
      if (PressLogOn())
        PressLog("typing stopped at byte " + std::to_string(i) + ": focus on " +
                 std::to_string(ownFocus ? ownFocus() : 0) + ", calling window " +
                 (focusKept && !focusKept() ? "no longer active" : "still active"));
      return TypeOutcome::FocusMoved;
    }
    const SequenceKey k = NextSequenceKey(keys, i);
    if (k.marker) {
      switch (k.byte) {
        case KeyMarkerReturn: press(EvReturn); break;
        case KeyMarkerRight: press(EvRight); break;
        case KeyMarkerDelete: press(EvDelete); break;
        case KeyMarkerLeft: press(EvLeft); break;
        default:  // Shift+Tab
          tap(EvShift, true);
          press(EvTab);
          tap(EvShift, false);
          break;
      }
    } else {
      const auto it = plan.evdev.find(KeysymForByte(k.byte));
      if (it != plan.evdev.end()) press(it->second);
    }
    if (wl_display_flush(connection_.display()) < 0) return TypeOutcome::Failed;
    if (afterKey) afterKey();
  }
  // Every key has reached the compositor before we report the typing done.
  return connection_.roundtrip() ? TypeOutcome::Typed : TypeOutcome::Failed;
}

TypeOutcome VirtualKeyboardSender::extendSelection(SelectionStep step, WindowId target) {
  if (!keyboard_ || !connection_.alive()) return TypeOutcome::Failed;
  if ((ownFocus && ownFocus() != target) || (focusKept && !focusKept())) return TypeOutcome::FocusMoved;
  // A read starts with Shift+Home and the keymap goes up there; the steps
  // that follow it within the same read use the same keymap (these keys are
  // where they are in every layout anyway).
  if (step == SelectionStep::ToLineStart) {
    const std::string keymap = Compiled(MakePlan({}).keymap);
    if (keymap.empty() || !upload(keymap)) return TypeOutcome::Failed;
    zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, 0, 0);
    if (!connection_.roundtrip()) return TypeOutcome::Failed;
  }
  // The compositor passes a virtual keyboard's modifiers on as they are
  // sent, not as its keys would set them: Shift is sent with the key.
  auto key = [this](unsigned code, bool down) {
    zwp_virtual_keyboard_v1_key(keyboard_, NowMs(), code, down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  };
  const unsigned code = step == SelectionStep::ToLineStart ? EvHome : step == SelectionStep::Right ? EvRight : EvLeft;
  key(EvShift, true);
  zwp_virtual_keyboard_v1_modifiers(keyboard_, ShiftMask, 0, 0, 0);
  key(code, true);
  key(code, false);
  zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, 0, 0);
  key(EvShift, false);
  return connection_.roundtrip() ? TypeOutcome::Typed : TypeOutcome::Failed;
}

}  // namespace orvex::platform
