#pragma once
// How long ago a process started, by the kernel's account.
#include <optional>

namespace orvex::platform {

// Milliseconds since the process started; nothing when it is gone or its
// record cannot be read.
std::optional<long long> ProcessAgeMs(int pid);

}  // namespace orvex::platform
