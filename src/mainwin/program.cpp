#include "mainwin/program.h"

#include "base/press_log.h"
#include "gui/caret_rest.h"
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
      platform.boxes.show(platform.hooks.mouseCallUp() ? AlreadyRunningMessage : AlreadyRunningNoMouseMessage,
                          ProgramName, BoxButtons::Ok, BoxOwner::None);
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

  // The end of the session runs the closing steps at once, whatever is open
  // (a notice of the creation steps, a box of a hot key), and ends the event
  // loops: the boxes' own loops return, and none that opens later waits.
  bool created = false;
  QObject::connect(&sessionEnd, &TSessionEnd::Requested, &window, [&] {
    window.EndUnattended();
    if (created) window.close();
    QCoreApplication::exit(window.Failed() ? 1 : 0);
  });
  // The windowing library ends the process itself (exit) when the display
  // goes away.
  TSessionEnd::SetLastChance([&window] { window.DisplayLost(); });
  struct ClearLastChance {
    ~ClearLastChance() { TSessionEnd::SetLastChance(nullptr); }
  } clearLastChance;

  PressLog("start: creating the window");
  if (!window.FormCreate() || window.Closed()) return window.Failed() ? 1 : 0;
  created = true;
  TCaretRest caretRest;
  PressLog("start: created, showing the window");
  window.show();
  const int rc = app.exec();
  // The loop may also end without the window closing (a session manager's
  // end of the session): the closing steps still run, with nobody to answer.
  window.EndUnattended();
  return window.Failed() ? 1 : rc;
}

}  // namespace orvex
