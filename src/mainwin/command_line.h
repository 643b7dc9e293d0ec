#pragma once
// The commands that talk to the running instance instead of starting one:
//   orvex --hotkey N   acts as if hot key N had been pressed
//   orvex --show       calls the running window up
//   orvex --help
// They are what a desktop's own keyboard shortcut runs where a program cannot
// watch the keys itself (Wayland).
#include <optional>

namespace orvex {

// When the arguments name one of these commands, runs it and ends the
// process with its exit status (0 done, 1 refused or no instance, with a
// message); returns 0 after --help, 2 after a message for an unknown option,
// a stray argument or two requests, and nullopt when the program is to start
// as usual. The windowing library's own options (-platform NAME and the
// like) pass.
std::optional<int> RunCommandLine(int argc, char** argv);

}  // namespace orvex
