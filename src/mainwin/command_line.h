#pragma once
// The commands that talk to the running instance instead of starting one:
//   orvex --hotkey N   acts as if hot key N had been pressed
//   orvex --show       calls the running window up
//   orvex --help
// They are what a desktop's own keyboard shortcut runs where a program cannot
// watch the keys itself (Wayland).
#include <optional>

namespace orvex {

// The exit status when the arguments name one of these commands (after
// running it), nullopt when the program is to start as usual.
std::optional<int> RunCommandLine(int argc, char** argv);

}  // namespace orvex
