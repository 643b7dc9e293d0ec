#pragma once
// What the portal keyboard is sent for a keystroke sequence: keysyms, each
// pressed and let go, which the desktop maps onto its own layout (adding
// Shift where the character needs it, or a spare key for a character the
// layout lacks). No Qt and no bus here, so the mapping is testable alone.
#include <cstdint>
#include <string_view>
#include <vector>

namespace orvex::platform {

struct PortalKeyEvent {
  std::uint32_t keysym;
  bool down;
  friend bool operator==(const PortalKeyEvent&, const PortalKeyEvent&) = default;
};

inline constexpr std::uint32_t KeysymCapsLock = 0xffe5;
inline constexpr std::uint32_t KeysymShiftL = 0xffe1;
// The modifiers a hot key may hold: Shift, Control and Alt, left and right.
inline constexpr std::uint32_t HotKeyModifierKeysyms[] = {0xffe1, 0xffe2, 0xffe3, 0xffe4, 0xffe9, 0xffea};

// The events for keys (the KeySender's byte language). The desktop does not
// undo the user's Caps Lock for keysyms it is sent, so with capsLockOn the
// events begin by switching it off and end by switching it back on.
std::vector<PortalKeyEvent> PortalKeyEvents(std::string_view keys, bool capsLockOn);

}  // namespace orvex::platform
