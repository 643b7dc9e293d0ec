#pragma once
// The clipboard through the compositor's data control protocol
// (zwlr_data_control_manager_v1): unlike the ordinary clipboard of a Wayland
// program, it can be read and written while another program has the focus,
// which is always the case when a hot key is pressed.
#include <map>
#include <string>
#include <vector>

#include "platform/clipboard.h"

struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

namespace orvex::platform {

class WaylandConnection;

class DataControlClipboard : public Clipboard {
 public:
  explicit DataControlClipboard(WaylandConnection& connection);
  ~DataControlClipboard() override;

  std::string text() override;
  void setText(const std::string& text) override;

  // The primary selection (the text selected last), where the compositor
  // offers it: whether it does, its text, and a count that advances with
  // every change the compositor has announced so far.
  bool hasPrimary() const;
  std::string primaryText();
  unsigned primaryChanges() const { return primaryChanges_; }

  // Milliseconds a clipboard owner gets to hand its text over.
  int timeoutMs = 2000;

  struct Listeners;

 private:
  void dropOffer(zwlr_data_control_offer_v1* offer);
  std::string read(zwlr_data_control_offer_v1* offer);
  void dropSource();

  WaylandConnection& connection_;
  zwlr_data_control_device_v1* device_ = nullptr;
  std::map<zwlr_data_control_offer_v1*, std::vector<std::string>> offers_;  // offered mime types
  zwlr_data_control_offer_v1* selection_ = nullptr;
  zwlr_data_control_offer_v1* primary_ = nullptr;
  unsigned primaryChanges_ = 0;
  zwlr_data_control_source_v1* source_ = nullptr;  // ours, while it is the clipboard
  std::string sourceText_;                         // UTF-8
};

}  // namespace orvex::platform
