#include "platform/x11/x_display.h"

namespace orvex::platform {
namespace {
thread_local int trappedErrors = 0;
int recordError(Display*, XErrorEvent*) {
  ++trappedErrors;
  return 0;
}
}  // namespace

DisplayPtr openDisplay(const char* name) { return DisplayPtr(XOpenDisplay(name)); }

XErrorTrap::XErrorTrap(Display* d) : d_(d) {
  XSync(d_, False);
  trappedErrors = 0;
  previous_ = XSetErrorHandler(&recordError);
}

XErrorTrap::~XErrorTrap() {
  XSync(d_, False);
  XSetErrorHandler(previous_);
}

bool XErrorTrap::failed() {
  XSync(d_, False);
  return trappedErrors != 0;
}

}  // namespace orvex::platform
