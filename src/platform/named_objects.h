#pragma once
// Named objects shared between processes (the running-instance mark, the block
// and the mutex kept for the hook library). Whatever a process holds is
// released when its handle is destroyed or when the process ends in any way,
// a crash or kill included, so a name is never left taken by a dead process.
#include <cstddef>
#include <memory>
#include <span>
#include <string>

namespace orvex::platform {

// The names the program uses.
inline constexpr const char* InstanceMarkName = "ORVEX321Z";  // 10 bytes
inline constexpr const char* HookBlockName = "IFCO9ZTW";      // 107 bytes
inline constexpr const char* HookMutexName = "AG48xMwC";      // no memory

class NamedObject {
 public:
  virtual ~NamedObject() = default;  // releases this process's hold
  // True when a live process already held the name when this handle was made.
  virtual bool alreadyExisted() const = 0;
  // The shared memory (empty for an object created with size 0). A new
  // object's memory is zeroed.
  virtual std::span<std::byte> memory() = 0;
};

class NamedObjects {
 public:
  virtual ~NamedObjects() = default;
  // Opens the object of that name if a live process holds it; nullptr when
  // none does.
  virtual std::unique_ptr<NamedObject> open(const std::string& name) = 0;
  // Creates the object, or joins it when a live process already holds it
  // (then alreadyExisted() is true and the memory is the existing one).
  // Checking and creating are one step, so of two processes starting at once
  // exactly one sees alreadyExisted() false. size 0 makes a memoryless object
  // (a mutex that nobody waits on). nullptr on failure.
  virtual std::unique_ptr<NamedObject> create(const std::string& name, std::size_t size) = 0;
};

}  // namespace orvex::platform
