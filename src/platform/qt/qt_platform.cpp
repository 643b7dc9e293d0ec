#include "platform/qt/atspi_control_text.h"  // GLib before Qt
#include "platform/qt/qt_platform.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include "platform/posix/lock_file_objects.h"
#include "platform/qt/qt_services.h"
#include "platform/qt/x11_hooks.h"
#include "platform/x11/x11_focus.h"
#include "platform/x11/xtest_key_sender.h"

namespace orvex::platform {
namespace {
bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }
}  // namespace

QtPlatform::QtPlatform(std::span<const HookKey> hotKeys)
    : boxes_(std::make_unique<QtMessageBoxes>()),
      // Only on an X11 session: with the offscreen platform a $DISPLAY left in
      // the environment must not make us type into a real desktop.
      keys_(std::make_unique<XTestKeySender>(nullptr, onX11())),
      focus_(std::make_unique<X11Focus>(nullptr, onX11())),
      clipboard_(std::make_unique<QtClipboard>()),
      namedObjects_(std::make_unique<LockFileObjects>()),
      screen_(std::make_unique<QtScreen>()),
      shell_(std::make_unique<QtShell>()),
      tray_(std::make_unique<QtTray>()) {
  controlText_ = std::make_unique<AtspiControlText>(focus_->available() ? focus_.get() : nullptr);
  if (focus_->available()) boxes_->setFocusControl(focus_.get());
  hooks_ = std::make_unique<X11HookLibrary>(*boxes_, hotKeys);
  help_ = std::make_unique<QtHelp>(*boxes_);
  keys_->afterKey = [] { QCoreApplication::processEvents(); };
  // Sleeps in the event loop rather than spinning: typing may wait seconds
  // for the user's keys to be let go.
  keys_->wait = [](int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  };
}

QtPlatform::~QtPlatform() = default;

Platform QtPlatform::platform() {
  return Platform{*boxes_, *keys_, *controlText_, *focus_, *clipboard_, *hooks_,
                  *namedObjects_, *screen_, *help_, *shell_, *tray_};
}

void QtPlatform::setMainWindow(QWidget* w) { boxes_->setMainWindow(w); }

}  // namespace orvex::platform
