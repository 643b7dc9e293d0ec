#pragma once
// The preferences dialog without its widgets: the choices it shows, and what
// its OK button stores and switches on or off at once.
#include "settings/settings.h"

namespace orvex {

struct TPreferenceChoices {
  bool ShowCounty = false;
  bool ShowAreaCode = false;
  bool ShowTimeZone = false;
  bool ShowCurrentTime = false;
  bool CitiesInCaps = false;
  bool CountiesInCaps = false;
  bool StatesInCaps = false;
  bool UseMouse = false;
  // 1 in the system tray, 2 always on top, 3 normal window; any other value
  // selects no radio button.
  int ShowMethod = 3;
  bool operator==(const TPreferenceChoices&) const = default;
};

// The changes OK applies at once, carried out by the main window.
class TPreferenceEffects {
 public:
  virtual ~TPreferenceEffects() = default;
  virtual void SetTrayIconActive(bool active) = 0;
  virtual void SetItOnTop(bool onTop) = 0;
  virtual void InstallMouseHook() = 0;
  virtual void RemoveMouseHook() = 0;
};

TPreferenceChoices PreferencesFromSettings(const TSettings& settings);

// OK: stores the choices and, when the way the window lives or the mouse hook
// choice changed, undoes the old way before applying the new one. A
// ShowMethod outside 1..3 is stored as 1, as a dialog with none of its three
// buttons selected would.
void ApplyPreferences(TSettings& settings, const TPreferenceChoices& choices, TPreferenceEffects& effects);

}  // namespace orvex
