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
// The record's file descriptor (-1 when off), for writers that may not take
// locks (a signal handler).
int PressLogFd();

// A hot key press begins and ends. With the record on, a press still running
// after StuckPressMs is noted once, and the reporter (when one is set) writes
// where the program is to the record's file descriptor: a press that never
// ends then says where it hangs.
constexpr int StuckPressMs = 8000;
void PressBegins();
void PressEnds();
void SetStuckPressReporter(void (*report)(int fd));

}  // namespace orvex
