#pragma once
// The desktop's notification area (system tray): the raw add/modify/delete
// operations and the mouse events on an icon. TTaskIcon (task_icon.h) keeps
// the icon's properties on top of it.
#include <string>

namespace orvex::platform {

struct TrayIconData {
  int id = 0;            // the icon's identifier
  std::string icon;      // image file or Qt resource path; empty: the program's icon
  std::string toolTip;   // at most 64 characters
};

class TrayEvents {
 public:
  virtual ~TrayEvents() = default;
  virtual void trayClicked(int id) = 0;        // left button released
  virtual void trayDoubleClicked(int id) = 0;  // left button double-clicked
  virtual void trayRightClicked(int id, int x, int y) = 0;  // cursor position on screen
  // A notification area appeared on the desktop or went away (a panel
  // started, ended or restarted); the icons shown went with it.
  virtual void trayAvailabilityChanged(bool available) = 0;
};

class TrayShell {
 public:
  virtual ~TrayShell() = default;
  // Whether the desktop shows a notification area at all.
  virtual bool available() = 0;
  // Each returns false when the desktop refused (no notification area, no
  // such icon).
  virtual bool add(const TrayIconData& data) = 0;
  virtual bool modify(const TrayIconData& data) = 0;
  virtual bool remove(int id) = 0;
  // Where mouse events on the icons and changes of the notification area go;
  // nullptr stops them.
  virtual void setEvents(TrayEvents* events) = 0;
};

}  // namespace orvex::platform
