#pragma once
// Where the main thread is, for the press record: the stack of return
// addresses (with names where the executable exports them; the addresses
// resolve with addr2line against the executable otherwise).

namespace orvex::platform {

// Called on the main thread: a stuck press then has the main thread write
// its stack to the press record, and a crash (any thread) writes the
// crashing thread's stack there before the process ends as it would have.
void ReportStuckPressStacks();

}  // namespace orvex::platform
