/*
 * Turns a keystroke sequence into keysym events for the portal keyboard, each key a tap: a press,
 * then a release. Bytes and markers come from NextSequenceKey. Shift+Tab wraps the Tab tap inside
 * a left Shift press and release. With capsLockOn, a Caps Lock tap both opens and closes the list.
 */
#include "platform/portal/portal_keys.h"

#include "platform/keyboard.h"

namespace orvex::platform {
namespace {

constexpr std::uint32_t KeysymBackSpace = 0xff08, KeysymTab = 0xff09, KeysymReturn = 0xff0d, KeysymEscape = 0xff1b,
                        KeysymLeft = 0xff51, KeysymRight = 0xff53, KeysymDelete = 0xffff;

// The keysym of one character byte; 0 for bytes that type nothing.
std::uint32_t KeysymOfByte(unsigned char b) {
  switch (b) {
    case 8: return KeysymBackSpace;
    case 9: return KeysymTab;
    // Line feed and carriage return both give Return, so "a\r\n" taps Return twice.
    case 10:
    case 13: return KeysymReturn;
    case 27: return KeysymEscape;
    default: break;
  }
  // Latin-1 keysyms are the characters' own codes.
  if ((b >= 32 && b < 127) || b >= 160) return b;
  return 0;
}

}  // namespace

std::vector<PortalKeyEvent> PortalKeyEvents(std::string_view keys, bool capsLockOn) {
  std::vector<PortalKeyEvent> out;
  auto tap = [&out](std::uint32_t sym) {
    out.push_back({sym, true});
    out.push_back({sym, false});
  };
  if (capsLockOn) tap(KeysymCapsLock);
  // The loop has no increment of its own, so i advances only inside NextSequenceKey.
  for (std::size_t i = 0; i < keys.size();) {
    const SequenceKey k = NextSequenceKey(keys, i);
    if (k.marker) {
      switch (k.byte) {
        case KeyMarkerReturn: tap(KeysymReturn); break;
        case KeyMarkerRight: tap(KeysymRight); break;
        case KeyMarkerDelete: tap(KeysymDelete); break;
        case KeyMarkerLeft: tap(KeysymLeft); break;
        // Any marker other than the four named here is sent as Shift+Tab.
        default:  // Shift+Tab
          out.push_back({KeysymShiftL, true});
          tap(KeysymTab);
          out.push_back({KeysymShiftL, false});
          break;
      }
    } else if (const std::uint32_t sym = KeysymOfByte(k.byte)) {
      tap(sym);
    }
  }
  if (capsLockOn) tap(KeysymCapsLock);
  return out;
}

}  // namespace orvex::platform
