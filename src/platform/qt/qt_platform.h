#pragma once
// The real platform: one Qt/X11 implementation of each service, made once at
// start-up (after the QApplication) and handed to the main window as a
// Platform. Where there is no X display (Wayland, offscreen) the X11 services
// report failure rather than pretend: initKey answers 0, typing fails.
#include <memory>
#include <span>

#include "platform/hook_keys.h"
#include "platform/platform.h"

class QWidget;

namespace orvex::platform {

class QtMessageBoxes;
class XTestKeySender;
class AtspiControlText;
class X11Focus;
class QtClipboard;
class X11HookLibrary;
class LockFileObjects;
class QtScreen;
class QtHelp;
class QtShell;
class QtTray;

class QtPlatform {
 public:
  // hotKeys: the hot key slots' combinations, in slot order.
  explicit QtPlatform(std::span<const HookKey> hotKeys);
  ~QtPlatform();
  QtPlatform(const QtPlatform&) = delete;
  QtPlatform& operator=(const QtPlatform&) = delete;

  Platform platform();
  // Boxes owned by the main window need to know it.
  void setMainWindow(QWidget* w);

 private:
  std::unique_ptr<QtMessageBoxes> boxes_;
  std::unique_ptr<XTestKeySender> keys_;
  std::unique_ptr<X11Focus> focus_;
  std::unique_ptr<AtspiControlText> controlText_;
  std::unique_ptr<QtClipboard> clipboard_;
  std::unique_ptr<X11HookLibrary> hooks_;
  std::unique_ptr<LockFileObjects> namedObjects_;
  std::unique_ptr<QtScreen> screen_;
  std::unique_ptr<QtHelp> help_;
  std::unique_ptr<QtShell> shell_;
  std::unique_ptr<QtTray> tray_;
};

}  // namespace orvex::platform
