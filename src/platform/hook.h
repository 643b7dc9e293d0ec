#pragma once
// The hook library: system-wide hot keys and the Alt + right click call-up.
#include <array>
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace orvex::platform {

inline constexpr std::uint32_t WM_SHOWPROGRAM = 1025;    // WM_USER + 1
inline constexpr std::uint32_t WM_HOTKEYPRESSED = 1026;  // WM_USER + 2
inline constexpr std::uint32_t HotKeyCapsLockBit = 32768;
inline constexpr int HookSlotCount = 82;

// What the hook library delivers to. The main window implements it.
class HookListener {
 public:
  virtual ~HookListener() = default;
  // WM_SHOWPROGRAM: Alt + right click while the mouse hook is installed.
  virtual void showProgramMessage() = 0;
  // WM_HOTKEYPRESSED: wParam is the slot (0-81) plus HotKeyCapsLockBit when
  // Caps Lock was on; focused is the window that had the keyboard focus in the
  // foreground program. Delivered once every key has been let go.
  virtual void hotKeyMessage(std::uint32_t wParam, WindowId focused) = 0;
};

// The library's five functions. Messages are delivered later from the event
// loop, never from inside one of these calls, so the listener may run modal
// dialogs while handling one. Installing again with another listener replaces
// the old one; the in-use flags stay in force while the hooks are removed and
// installed again.
class HookLibrary {
 public:
  virtual ~HookLibrary() = default;
  // 0 when the keyboard hook could not be installed (no X display, say).
  virtual std::uint16_t initKey(HookListener* window) = 0;
  virtual void termKey() = 0;
  virtual void initMouse(HookListener* window) = 0;
  virtual void termMouse() = 0;
  // One byte per slot: 1 in use, 0 not.
  virtual void setKeys(const std::array<std::uint8_t, HookSlotCount>& inUse) = 0;
  // The slots' names as the user gave them (empty where none), for desktops
  // that list the shortcuts; before setKeys.
  virtual void nameKeys(const std::array<std::string, HookSlotCount>& names) { (void)names; }
  // Forgets hot key presses seen but not delivered yet. A press made while
  // one is being handled is lost, also when its keys are let go only after.
  virtual void discardPresses() {}
  // Whether Alt + right click can call the program up here (an X display).
  virtual bool mouseCallUp() const { return false; }
};

}  // namespace orvex::platform
