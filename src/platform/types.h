#pragma once
// Plain types shared by the platform interfaces.
//
// Text conventions: every std::string that crosses these interfaces is 8-bit
// Latin-1, like the program's data files, formats and settings. Characters
// that other programs hand us and that Latin-1 cannot hold arrive as '?'.
#include <cstdint>

namespace orvex::platform {

// A window of any program on the desktop (an X11 window id); 0 means none.
using WindowId = std::uint64_t;

}  // namespace orvex::platform
