#pragma once
// A private Xlib connection for the platform services, and a scope that traps
// X errors instead of letting Xlib end the process. Xlib's headers stay out of
// this one: their macros (None, Status, Bool...) would clash with our names.
#include <memory>

struct _XDisplay;
using Display = struct _XDisplay;

namespace orvex::platform {

struct DisplayCloser {
  void operator()(Display* d) const;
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
  void* previous_;  // the handler before ours
};

}  // namespace orvex::platform
