#pragma once
// TTaskIcon: the program's tray icon with its published properties. It keeps
// Active in step with what the desktop really shows: a refused add or delete
// leaves Active as it was. An icon asked for while the desktop has no
// notification area is added when one appears, and added again when the
// area goes away and comes back.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/tray.h"

namespace orvex::platform {

class TTaskIcon : private TrayEvents {
 public:
  static constexpr std::size_t MaxToolTip = 64;

  explicit TTaskIcon(TrayShell& shell);
  ~TTaskIcon() override;  // removes the icon if Active
  TTaskIcon(const TTaskIcon&) = delete;
  TTaskIcon& operator=(const TTaskIcon&) = delete;

  bool Active() const { return active_; }
  const std::string& Icon() const { return icon_; }
  const std::string& ToolTip() const { return toolTip_; }
  std::int32_t TaskIconID() const { return id_; }

  void SetActive(bool value);
  void SetIcon(const std::string& icon);
  void SetToolTip(const std::string& tip);  // cut to 64 characters
  void SetTaskIconID(std::int32_t id);

  std::function<void()> OnClick;
  std::function<void()> OnDblClick;
  std::function<void(int x, int y)> OnRightClick;  // right button, cursor on screen
  std::function<void()> OnActiveChange;  // Active changed with the notification area

 private:
  TrayIconData data() const;
  void trayClicked(int id) override;
  void trayDoubleClicked(int id) override;
  void trayRightClicked(int id, int x, int y) override;
  void trayAvailabilityChanged(bool available) override;

  TrayShell& shell_;
  bool active_ = false;
  bool wanted_ = false;  // the last SetActive
  std::string icon_;
  std::string toolTip_;
  std::int32_t id_ = 0;
};

}  // namespace orvex::platform
