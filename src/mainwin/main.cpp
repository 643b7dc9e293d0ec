// The program entry: the real desktop services, the data beside the
// executable, one instance.
#include <QApplication>
#include <QIcon>
#include <QTimer>

#include "data/postal_data.h"
#include "mainwin/command_line.h"
#include "mainwin/program.h"
#include "paste/hotkey_table.h"
#include "platform/dbus/bus_trigger.h"
#include "platform/posix/stack_report.h"
#include "platform/qt/qt_platform.h"

int main(int argc, char** argv) {
  // `orvex --hotkey N`, `orvex --show`: a request to the running instance.
  if (const auto rc = orvex::RunCommandLine(argc, argv)) return *rc;
  // The session decides which services the program uses, and whether its
  // windows are Wayland-native or on Xwayland (set before Qt starts).
  auto session = orvex::platform::QtPlatform::ChooseSession();
  // The windows are laid out in pixels of a 96-dpi screen and follow the
  // desktop's scale (Xft.dpi, QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS) only
  // through Qt's device pixel ratio: keep it on where the session turns it off
  // for programs that scale their own fonts, or everything here would stay at
  // 96-dpi sizes on a high-resolution screen.
  if (qgetenv("QT_ENABLE_HIGHDPI_SCALING") == "0") qunsetenv("QT_ENABLE_HIGHDPI_SCALING");
  QApplication app(argc, argv);
  orvex::platform::ReportStuckPressStacks();
  QApplication::setApplicationName(QStringLiteral("orvex"));
  // The program's picture, for the window, the tray and the about box.
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/orvex/orvex-%1.png").arg(size));
  QApplication::setWindowIcon(icon);
  const auto hotKeys = orvex::HookKeysOfSlots();
  orvex::platform::QtPlatform desktop(hotKeys, std::move(session));
  QTimer::singleShot(0, [&desktop] { desktop.noticeWhatIsMissing(); });
  return orvex::RunProgram(app, desktop.platform(), orvex::ExecutableDir().string(),
                           [&desktop](QWidget* mainWindow) { desktop.setMainWindow(mainWindow); },
                           // A second start calls the running window up.
                           [] {
                             QString message;
                             return orvex::platform::SendShow(message) == 0;
                           });
}
