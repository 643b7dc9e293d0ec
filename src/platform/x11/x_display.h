#pragma once
// A private Xlib connection for the platform services, and a scope that traps
// X errors instead of letting Xlib end the process.
#include <X11/Xlib.h>

#include <memory>

namespace orvex::platform {

struct DisplayCloser {
  void operator()(Display* d) const { if (d) XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Opens $DISPLAY (or `name`); null when there is no X server.
DisplayPtr openDisplay(const char* name = nullptr);

// While alive, X errors on any connection are recorded rather than fatal.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* d);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;
  // Waits for every request so far and tells whether any failed.
  bool failed();

 private:
  Display* d_;
  int (*previous_)(Display*, XErrorEvent*);
};

}  // namespace orvex::platform
