#pragma once
// The real platform: one implementation of each service, made once at
// start-up (after the QApplication) and handed to the main window as a
// Platform. The desktop session decides which implementations:
//
//   X11          the X11 hooks, XTEST typing, X11 focus, Qt's clipboard
//   WaylandWlr   a Wayland compositor with the virtual keyboard protocol
//                (wlroots-based): typing through our own virtual keyboard,
//                the clipboard through the data control protocol, the
//                focused field through AT-SPI focus events
//   Portal       a Wayland desktop that types for others only through the
//                XDG desktop portals (GNOME, KDE Plasma): typing through the
//                RemoteDesktop portal, hot keys through the GlobalShortcuts
//                portal where offered, the focused field through AT-SPI
//                focus events, the clipboard through the data control
//                protocol where offered (KDE) and else through Xwayland's
//                (GNOME hands it to X11 programs in the background)
//   Limited      none of these (for example a Wayland desktop without the
//                virtual keyboard protocol or the portal): the X11 services
//                where Xwayland runs, and a notice naming what is missing
//
// Every session also gets the hot key trigger on the session bus
// (`orvex --hotkey N`). ORVEX_SESSION=x11|wlroots|portal overrides the
// choice (for a desktop that reports itself wrongly, and for tests).
// Where there is no X display (offscreen) the X11 services report failure
// rather than pretend: initKey answers 0, typing fails.
#include <memory>
#include <span>
#include <string>

#include "platform/hook_keys.h"
#include "platform/platform.h"

class QWidget;

namespace orvex::platform {

class QtMessageBoxes;
class LockFileObjects;
class QtScreen;
class QtHelp;
class QtShell;
class QtTray;
class WaylandConnection;
class XTestKeySender;
class SwayBindings;
class SelectionRead;

enum class DesktopSession { X11, WaylandWlr, Portal, Limited };

struct SessionChoice {
  DesktopSession session = DesktopSession::X11;
  // Held over from the probe, for the Wayland services (and the clipboard
  // of a Portal session).
  std::shared_ptr<WaylandConnection> wayland;
  // What the session lacks for the typing aid; empty when nothing.
  std::string missing;
};

class QtPlatform {
 public:
  // Looks at the session before the QApplication exists and sets the Qt
  // platform to match (Wayland-native where our Wayland services work,
  // Xwayland elsewhere), unless the user chose one with QT_QPA_PLATFORM.
  static SessionChoice ChooseSession();

  // hotKeys: the hot key slots' combinations, in slot order.
  explicit QtPlatform(std::span<const HookKey> hotKeys, SessionChoice choice = {});
  ~QtPlatform();
  QtPlatform(const QtPlatform&) = delete;
  QtPlatform& operator=(const QtPlatform&) = delete;

  Platform platform();
  // Boxes owned by the main window need to know it.
  void setMainWindow(QWidget* w);
  DesktopSession session() const { return choice_.session; }
  // Shows, once, what the session lacks for the typing aid (nothing when it
  // lacks nothing).
  void noticeWhatIsMissing();

 private:
  SessionChoice choice_;
  std::unique_ptr<QtMessageBoxes> boxes_;
  std::unique_ptr<FocusControl> focus_;
  std::unique_ptr<KeySender> keys_;
  std::unique_ptr<ControlTextReader> controlText_;
  std::unique_ptr<SelectionRead> selectionRead_;  // the field through the keyboard, where the bus shows nothing
  std::unique_ptr<Clipboard> clipboard_;
  std::unique_ptr<HookLibrary> hooks_;
  std::unique_ptr<LockFileObjects> namedObjects_;
  std::unique_ptr<QtScreen> screen_;
  std::unique_ptr<QtHelp> help_;
  std::unique_ptr<QtShell> shell_;
  std::unique_ptr<QtTray> tray_;
  std::unique_ptr<XTestKeySender> capsSource_;  // Portal: Caps Lock as the X server has it
  std::unique_ptr<SwayBindings> swayBindings_;  // sway: presses as the compositor announces them
  bool noticed_ = false;
};

}  // namespace orvex::platform
