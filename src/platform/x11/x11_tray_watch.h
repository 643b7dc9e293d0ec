#pragma once
// Follows the X11 tray selection (_NET_SYSTEM_TRAY_S<screen>) on a connection
// of its own, whose event masks on the root window are apart from the
// toolkit's: a new tray announces itself with a MANAGER message on the root
// window, and a tray ends with the window that owns the selection. The caller
// waits for fd() to become readable and then calls readEvents().
#include "platform/x11/x_display.h"

namespace orvex::platform {

class X11TrayWatch {
 public:
  X11TrayWatch();
  // False when there is no X server to watch.
  bool ok() const { return d_ != nullptr; }
  int fd() const;
  // Takes in what has arrived; true when a tray came or went.
  bool readEvents();
  // A tray owns the selection, as of the last events taken in. The toolkit's
  // own answer lags behind until it has read its events too.
  bool hasTray() const { return owner_ != 0; }

 private:
  // Watches the current owner's window for its end; an owner gone before the
  // watch took hold is looked up again.
  void followOwner();

  DisplayPtr d_;
  unsigned long selection_ = 0, manager_ = 0;  // Atoms
  unsigned long owner_ = 0;                    // the owner's Window, 0 for none
};

}  // namespace orvex::platform
