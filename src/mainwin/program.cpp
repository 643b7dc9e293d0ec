#include "mainwin/program.h"

#include "mainwin/main_win.h"
#include "settings/settings.h"

namespace orvex {

int RunProgram(QApplication& app, platform::Platform platform, const std::string& dataDir,
               const std::function<void(QWidget*)>& windowCreated) {
  using platform::BoxButtons;
  using platform::BoxOwner;
  // The mark is created in one step with the check, so two starts at the
  // same moment cannot both run; the system drops it when the process ends,
  // however it ends.
  std::unique_ptr<platform::NamedObject> instance;
  if (!platform.namedObjects.open(platform::InstanceMarkName)) {
    instance = platform.namedObjects.create(platform::InstanceMarkName, 10);
  }
  if (!instance || instance->alreadyExisted()) {
    if (instance || platform.namedObjects.open(platform::InstanceMarkName)) {
      platform.boxes.show(AlreadyRunningMessage, ProgramName, BoxButtons::Ok, BoxOwner::None);
      return 0;
    }
    // The mark could not be made: this instance runs all the same.
  }

  // The program ends when the main window closes, not when its last visible
  // window does: a box shown while the window hides in the tray is no end.
  app.setQuitOnLastWindowClosed(false);
  TSettings settings;
  TMainWin window(platform, settings, dataDir);
  if (windowCreated) windowCreated(&window);
  QObject::connect(&window, &TMainWin::Terminated, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  if (!window.FormCreate()) return window.Failed() ? 1 : 0;
  window.show();
  const int rc = app.exec();
  return window.Failed() ? 1 : rc;
}

}  // namespace orvex
