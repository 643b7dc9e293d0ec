#include "mainwin/program.h"

#include "mainwin/main_win.h"
#include "mainwin/session_end.h"
#include "settings/settings.h"

namespace orvex {

int RunProgram(QApplication& app, platform::Platform platform, const std::string& dataDir,
               const std::function<void(QWidget*)>& windowCreated,
               const std::function<bool()>& callUpRunning) {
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
      if (callUpRunning && callUpRunning()) return 0;
      platform.boxes.show(AlreadyRunningMessage, ProgramName, BoxButtons::Ok, BoxOwner::None);
      return 0;
    }
    // The mark could not be made: this instance runs all the same.
  }

  // The program ends when the main window closes, not when its last visible
  // window does: a box shown while the window hides in the tray is no end.
  app.setQuitOnLastWindowClosed(false);
  TSettings settings;
  TSessionEnd sessionEnd;
  TMainWin window(platform, settings, dataDir);
  if (windowCreated) windowCreated(&window);
  QObject::connect(&window, &TMainWin::Terminated, &app, &QCoreApplication::quit, Qt::QueuedConnection);

  // The end of the session closes the window as the user would. A signal
  // during the creation steps (a box may be open) waits for them to finish.
  bool created = false, endRequested = false;
  QObject::connect(&sessionEnd, &TSessionEnd::Requested, &window, [&] {
    endRequested = true;
    if (created) window.close();
  });
  // The windowing library ends the process itself (exit) when the display
  // goes away.
  TSessionEnd::SetLastChance([&window] { window.DisplayLost(); });
  struct ClearLastChance {
    ~ClearLastChance() { TSessionEnd::SetLastChance(nullptr); }
  } clearLastChance;

  if (!window.FormCreate()) return window.Failed() ? 1 : 0;
  created = true;
  if (endRequested) {
    window.FormClose();
    return window.Failed() ? 1 : 0;
  }
  window.show();
  const int rc = app.exec();
  // The loop may also end without the window closing (a session manager's
  // end of the session): the closing steps still run.
  window.FormClose();
  return window.Failed() ? 1 : rc;
}

}  // namespace orvex
