#pragma once
// Records what the preferences switch on or off at once.
#include <string>
#include <vector>

#include "settings/preferences_model.h"

namespace orvex::testing {

class RecordingEffects : public TPreferenceEffects {
 public:
  std::vector<std::string> calls;
  void SetTrayIconActive(bool active) override { calls.push_back(active ? "tray on" : "tray off"); }
  void SetItOnTop(bool onTop) override { calls.push_back(onTop ? "on top" : "not on top"); }
  void InstallMouseHook() override { calls.push_back("mouse on"); }
  void RemoveMouseHook() override { calls.push_back("mouse off"); }
};

}  // namespace orvex::testing
