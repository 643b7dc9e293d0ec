#pragma once
// The desktop clipboard, text only.
#include <string>

namespace orvex::platform {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The clipboard's text; empty when it holds no text.
  virtual std::string text() = 0;
  // Replaces the clipboard's contents with the text.
  virtual void setText(const std::string& text) = 0;
};

}  // namespace orvex::platform
