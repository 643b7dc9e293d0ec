// The program entry: the real desktop services, the data beside the
// executable, one instance.
#include <QApplication>

#include "data/postal_data.h"
#include "mainwin/program.h"
#include "platform/qt/qt_platform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("orvex"));
  orvex::platform::QtPlatform desktop;
  return orvex::RunProgram(app, desktop.platform(), orvex::ExecutableDir().string(),
                           [&desktop](QWidget* mainWindow) { desktop.setMainWindow(mainWindow); });
}
