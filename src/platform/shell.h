#pragma once
// Handing a web address to the user's browser.
#include <string>

namespace orvex::platform {

class Shell {
 public:
  virtual ~Shell() = default;
  // Returns false when no program could be started for the address.
  virtual bool openUrl(const std::string& url) = 0;
};

}  // namespace orvex::platform
