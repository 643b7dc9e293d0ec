#pragma once
// The size of the primary screen in pixels.
#include <cstdint>

namespace orvex::platform {

class Screen {
 public:
  virtual ~Screen() = default;
  virtual std::int32_t width() = 0;
  virtual std::int32_t height() = 0;
};

}  // namespace orvex::platform
