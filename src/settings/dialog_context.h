#pragma once
// What the configuration dialogs take from the main window: the settings
// record, the desktop services, the help file, the screen-size factor and the
// main window's dialog-open flags.
#include <functional>
#include <string>

#include "platform/platform.h"
#include "settings/settings.h"

namespace orvex {

struct TDialogContext {
  TSettings* Settings = nullptr;
  platform::Platform* Platform = nullptr;
  std::string HelpFile;  // the program's help file, for the Help buttons
  double ScreenScale = 1.0;
  int ScreenWidth = 640;
  int ScreenHeight = 480;
  // Set while the dialog is shown; any may be left null.
  bool* PreferencesOpen = nullptr;
  bool* TimeZoneOpen = nullptr;
  bool* HotKeyListOpen = nullptr;
  bool* HotKeyEditOpen = nullptr;
  bool* FormatsOpen = nullptr;
  // Writes the settings file; the copy and print dialog runs it after the
  // formats editor it opens has closed.
  std::function<void()> SaveSettings;
};

}  // namespace orvex
