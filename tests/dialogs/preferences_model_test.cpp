/*
 * Checks ApplyPreferences, which copies a TPreferenceChoices into TSettings and tells a
 * TPreferenceEffects about the changes that take effect at once. RecordingEffects logs each call
 * as a short string, so each test compares that log with the expected calls and their order. From
 * the table below, ShowMethod 1 leaves the tray icon on, 2 keeps the window on top, and 3 does
 * neither. Leaving a mode is always undone before the new mode is set up. The mouse hook changes
 * last, and only when UseMouse really changes.
 */
#include "settings/preferences_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/recording_effects.h"

namespace orvex {
namespace {

using testing::RecordingEffects;

TEST(Preferences, OkStoresEveryChoice) {
  TSettings s;
  TPreferenceChoices c = PreferencesFromSettings(s);
  c.ShowCounty = false;
  c.ShowAreaCode = false;
  c.ShowTimeZone = true;
  c.ShowCurrentTime = false;
  c.CitiesInCaps = true;
  c.CountiesInCaps = true;
  c.StatesInCaps = true;
  RecordingEffects fx;
  ApplyPreferences(s, c, fx);
  // This round trip holds only if every display and caps field that was set is written back into
  // the settings.
  EXPECT_EQ(PreferencesFromSettings(s), c);
  EXPECT_TRUE(fx.calls.empty());  // none of these takes effect before the next search
}

TEST(Preferences, ChangingTheWayTheWindowLivesUndoesTheOldWayFirst) {
  struct Case {
    int from, to;
    std::vector<std::string> calls;
  };
  // Each case lists only the calls that differ from the old mode. Staying in the same mode makes
  // no calls, and going from 3 to another mode only switches the new one on.
  const Case cases[] = {
      {1, 2, {"tray off", "on top"}},
      {2, 1, {"not on top", "tray on"}},
      {3, 1, {"tray on"}},
      {3, 2, {"on top"}},
      {1, 3, {"tray off"}},
      {2, 3, {"not on top"}},
      {1, 1, {}},
      {2, 2, {}},
      {3, 3, {}},
      {2, 0, {"not on top", "tray on"}},  // no button selected stores tray mode
  };
  for (const auto& c : cases) {
    TSettings s;
    s.ShowMethod = c.from;
    TPreferenceChoices choice = PreferencesFromSettings(s);
    choice.ShowMethod = c.to;
    RecordingEffects fx;
    ApplyPreferences(s, choice, fx);
    EXPECT_EQ(fx.calls, c.calls) << c.from << " -> " << c.to;
    // A target of 0 is stored as 1, the tray mode.
    EXPECT_EQ(s.ShowMethod, c.to == 0 ? 1 : c.to);
  }
}

TEST(Preferences, MouseHookFollowsTheChoiceOnlyWhenItChanges) {
  for (bool before : {false, true}) {
    for (bool after : {false, true}) {
      TSettings s;
      s.UseMouse = before;
      TPreferenceChoices c = PreferencesFromSettings(s);
      c.UseMouse = after;
      RecordingEffects fx;
      ApplyPreferences(s, c, fx);
      std::vector<std::string> expected;
      if (before != after) expected.push_back(after ? "mouse on" : "mouse off");
      EXPECT_EQ(fx.calls, expected) << before << after;
      EXPECT_EQ(s.UseMouse, after);
    }
  }
  // The window's way changes before the mouse hook does, and by then the
  // setting already holds the new choice (the on-top switch reinstalls hooks).
  TSettings s;
  TPreferenceChoices c = PreferencesFromSettings(s);
  c.ShowMethod = 2;
  c.UseMouse = true;
  // The probe reads the settings at the moment SetItOnTop runs, so it catches whether UseMouse was
  // stored before the window effects began.
  struct Probe : RecordingEffects {
    TSettings* s = nullptr;
    bool mouseSeenBySetItOnTop = false;
    void SetItOnTop(bool onTop) override {
      mouseSeenBySetItOnTop = s->UseMouse;
      RecordingEffects::SetItOnTop(onTop);
    }
  } fx;
  fx.s = &s;
  ApplyPreferences(s, c, fx);
  EXPECT_EQ(fx.calls, (std::vector<std::string>{"on top", "mouse on"}));
  EXPECT_TRUE(fx.mouseSeenBySetItOnTop);
}

}  // namespace
}  // namespace orvex
