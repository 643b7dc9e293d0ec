#pragma once
// The program's own record of what each hot key press did (what was read and
// from where, when typing started and why it stopped, every box shown), for
// finding why one press of many went wrong. Written only where the
// environment variable ORVEX_PRESS_LOG names a file ("-": standard error);
// otherwise each call costs one test of a flag.
#include <string_view>

namespace orvex {

bool PressLogOn();
void PressLog(std::string_view what);

}  // namespace orvex
