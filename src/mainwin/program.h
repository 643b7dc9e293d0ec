#pragma once
// The program's main block: refuses a second instance, creates the main
// window and runs the event loop until the window closes.
#include <QApplication>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace orvex {

// The caption of the "already running" box.
inline constexpr const char* ProgramName = "Orvex 2000";
inline constexpr const char* AlreadyRunningMessage =
    "Orvex 2000 is already running.  Hold down the ALT key and click on the right mouse button to "
    "activate.";
// The same where no Alt + right click reaches the program (Wayland).
inline constexpr const char* AlreadyRunningNoMouseMessage =
    "Orvex 2000 is already running.  Call it up with one of its hot keys, its tray icon or the command "
    "orvex --show.";

// Returns the process exit status: 0 after a normal close or a refused
// second start, 1 when the program ended on a failure. windowCreated is told
// the main window as soon as it exists (message boxes are owned by it).
// callUpRunning, on a second start, asks the running instance to show its
// window; when it answers true the second start ends without its box.
int RunProgram(QApplication& app, platform::Platform platform, const std::string& dataDir,
               const std::function<void(QWidget*)>& windowCreated = {},
               const std::function<bool()>& callUpRunning = {});

}  // namespace orvex
