/*
 * Copies the preference fields between the settings record and the dialog's choices. On the way
 * back it keeps the old window method and mouse switch, so that effects fire only for values that
 * changed.
 */
#include "settings/preferences_model.h"

namespace orvex {

TPreferenceChoices PreferencesFromSettings(const TSettings& s) {
  TPreferenceChoices c;
  c.ShowCounty = s.ShowCounty;
  c.ShowAreaCode = s.ShowAreaCode;
  c.ShowTimeZone = s.ShowTimeZone;
  c.ShowCurrentTime = s.ShowCurrentTime;
  c.CitiesInCaps = s.CitiesInCaps;
  c.CountiesInCaps = s.CountiesInCaps;
  c.StatesInCaps = s.StatesInCaps;
  c.UseMouse = s.UseMouse;
  c.ShowMethod = s.ShowMethod;
  return c;
}

void ApplyPreferences(TSettings& s, const TPreferenceChoices& c, TPreferenceEffects& effects) {
  s.ShowCounty = c.ShowCounty;
  s.ShowAreaCode = c.ShowAreaCode;
  s.ShowTimeZone = c.ShowTimeZone;
  s.ShowCurrentTime = c.ShowCurrentTime;
  const int oldMethod = s.ShowMethod;
  // A choice of 0 or 4 is stored as 1.
  s.ShowMethod = (c.ShowMethod == 3 || c.ShowMethod == 2) ? c.ShowMethod : 1;
  s.CitiesInCaps = c.CitiesInCaps;
  s.CountiesInCaps = c.CountiesInCaps;
  s.StatesInCaps = c.StatesInCaps;
  const bool oldMouse = s.UseMouse;
  s.UseMouse = c.UseMouse;

  // Going from 3 to 2 only calls SetItOnTop(true), since the normal window has no effect to undo.
  if (s.ShowMethod != oldMethod) {
    if (oldMethod == 1) effects.SetTrayIconActive(false);
    if (oldMethod == 2) effects.SetItOnTop(false);
    if (s.ShowMethod == 1) effects.SetTrayIconActive(true);
    if (s.ShowMethod == 2) effects.SetItOnTop(true);
  }
  if (s.UseMouse != oldMouse) {
    if (s.UseMouse)
      effects.InstallMouseHook();
    else
      effects.RemoveMouseHook();
  }
}

}  // namespace orvex
