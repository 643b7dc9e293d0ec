#include "platform/x11/x_display.h"

#include <X11/Xlib.h>

namespace orvex::platform {
namespace {
using Handler = int (*)(Display*, XErrorEvent*);
thread_local int trappedErrors = 0;
int recordError(Display*, XErrorEvent*) {
  ++trappedErrors;
  return 0;
}
}  // namespace

void DisplayCloser::operator()(Display* d) const {
  if (d) XCloseDisplay(d);
}

DisplayPtr openDisplay(const char* name) { return DisplayPtr(XOpenDisplay(name)); }

XErrorTrap::XErrorTrap(Display* d) : d_(d) {
  XSync(d_, False);
  trappedErrors = 0;
  previous_ = reinterpret_cast<void*>(XSetErrorHandler(&recordError));
}

XErrorTrap::~XErrorTrap() {
  XSync(d_, False);
  XSetErrorHandler(reinterpret_cast<Handler>(previous_));
}

bool XErrorTrap::failed() {
  XSync(d_, False);
  return trappedErrors != 0;
}

}  // namespace orvex::platform
