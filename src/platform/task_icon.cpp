#include "platform/task_icon.h"

namespace orvex::platform {

TTaskIcon::TTaskIcon(TrayShell& shell) : shell_(shell) { shell_.setEvents(this); }

TTaskIcon::~TTaskIcon() {
  if (active_) shell_.remove(id_);
  shell_.setEvents(nullptr);
}

TrayIconData TTaskIcon::data() const { return TrayIconData{id_, icon_, toolTip_}; }

void TTaskIcon::SetActive(bool value) {
  wanted_ = value;
  if (value == active_) return;
  if (value) {
    if (shell_.add(data())) active_ = true;
  } else {
    if (shell_.remove(id_)) active_ = false;
  }
}

void TTaskIcon::SetIcon(const std::string& icon) {
  icon_ = icon;
  if (active_) shell_.modify(data());
}

void TTaskIcon::SetToolTip(const std::string& tip) {
  std::string cut = tip.substr(0, MaxToolTip);
  if (cut == toolTip_) return;
  toolTip_ = std::move(cut);
  if (active_) shell_.modify(data());
}

void TTaskIcon::SetTaskIconID(std::int32_t id) {
  if (id == id_) return;
  if (!active_) {
    id_ = id;
    return;
  }
  // The desktop knows the icon by its old identifier: modifying under the new
  // one would leave the old icon behind, so move it instead.
  shell_.remove(id_);
  id_ = id;
  if (!shell_.add(data())) active_ = false;
}

void TTaskIcon::trayClicked(int id) {
  if (id == id_ && OnClick) OnClick();
}

void TTaskIcon::trayDoubleClicked(int id) {
  if (id == id_ && OnDblClick) OnDblClick();
}

void TTaskIcon::trayRightClicked(int id, int x, int y) {
  if (id == id_ && OnRightClick) OnRightClick(x, y);
}

void TTaskIcon::trayAvailabilityChanged(bool available) {
  const bool was = active_;
  if (available && wanted_ && !active_) {
    active_ = shell_.add(data());
  } else if (!available && active_) {
    shell_.remove(id_);  // what is left of it, if anything
    active_ = false;
  }
  if (active_ != was && OnActiveChange) OnActiveChange();
}

}  // namespace orvex::platform
