// The program entry: the real desktop services, the data beside the
// executable, one instance.
#include <QApplication>
#include <QIcon>

#include "data/postal_data.h"
#include "mainwin/program.h"
#include "paste/hotkey_table.h"
#include "platform/qt/qt_platform.h"

int main(int argc, char** argv) {
  // Hot keys, typing and focus work through X11: on a Wayland session run
  // through XWayland unless the user chose a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      !qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("orvex"));
  // The program's picture, for the window, the tray and the about box.
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/orvex/orvex-%1.png").arg(size));
  QApplication::setWindowIcon(icon);
  const auto hotKeys = orvex::HookKeysOfSlots();
  orvex::platform::QtPlatform desktop(hotKeys);
  return orvex::RunProgram(app, desktop.platform(), orvex::ExecutableDir().string(),
                           [&desktop](QWidget* mainWindow) { desktop.setMainWindow(mainWindow); });
}
