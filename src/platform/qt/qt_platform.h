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
//   Limited      none of these (for example a Wayland desktop without the
//                virtual keyboard protocol): the X11 services where Xwayland
//                runs, and a notice naming what is missing
//
// Every session also gets the hot key trigger on the session bus
// (`orvex --hotkey N`). Another kind of session (desktop portals, say) is
// one more value of DesktopSession and one more branch in the constructor.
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

enum class DesktopSession { X11, WaylandWlr, Limited };

struct SessionChoice {
  DesktopSession session = DesktopSession::X11;
  // Held over from the probe, for the Wayland services.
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
  std::unique_ptr<Clipboard> clipboard_;
  std::unique_ptr<HookLibrary> hooks_;
  std::unique_ptr<LockFileObjects> namedObjects_;
  std::unique_ptr<QtScreen> screen_;
  std::unique_ptr<QtHelp> help_;
  std::unique_ptr<QtShell> shell_;
  std::unique_ptr<QtTray> tray_;
  bool noticed_ = false;
};

}  // namespace orvex::platform
