#pragma once
// The help viewer over the program's help file.
#include <string>

namespace orvex::platform {

class Help {
 public:
  virtual ~Help() = default;
  // Opens the help file at its contents page. A missing or unreadable file is
  // reported to the user by the help service itself.
  virtual void openContents(const std::string& helpFile) = 0;
  // Opens the help file at the topic named by keyword, or at its contents
  // when it has no such topic.
  virtual void openKeyword(const std::string& helpFile, const std::string& keyword) = 0;
};

}  // namespace orvex::platform
