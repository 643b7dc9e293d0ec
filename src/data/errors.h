#pragma once
// The two kinds of failure the core reports upward. The GUI catches both in one
// place: a FatalDataError is shown in a "FATAL ERROR" box (one box per message,
// in order) and then closes the main window; an IoError shows the system's text
// and the program goes on.
#include <stdexcept>
#include <string>
#include <vector>

namespace orvex {

class FatalDataError : public std::runtime_error {
 public:
  explicit FatalDataError(std::string message)
      : std::runtime_error(message), messages_{std::move(message)} {}
  explicit FatalDataError(std::vector<std::string> messages)
      : std::runtime_error(messages.empty() ? std::string() : messages.front()),
        messages_(std::move(messages)) {}
  // Every fatal message of the operation, in the order they arose.
  const std::vector<std::string>& messages() const noexcept { return messages_; }

 private:
  std::vector<std::string> messages_;
};

class IoError : public std::runtime_error {
 public:
  // systemText: what the system says about the failure (strerror and the like).
  explicit IoError(std::string systemText) : std::runtime_error(std::move(systemText)) {}
  std::string systemText() const { return what(); }
};

}  // namespace orvex
