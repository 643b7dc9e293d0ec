#pragma once
// A connection of our own to the Wayland compositor, apart from the one the
// GUI toolkit keeps, for the services a toolkit does not offer: typing
// through a virtual keyboard and the clipboard while another program has the
// focus. It lists the compositor's globals once and, after watch(), reads
// the compositor's events from the Qt event loop.
#include <memory>
#include <string>
#include <vector>

#include <QSocketNotifier>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwlr_data_control_manager_v1;

namespace orvex::platform {

class WaylandConnection {
 public:
  // Null when there is no compositor to connect to.
  static std::unique_ptr<WaylandConnection> connect();
  ~WaylandConnection();
  WaylandConnection(const WaylandConnection&) = delete;
  WaylandConnection& operator=(const WaylandConnection&) = delete;

  wl_display* display() const { return display_; }
  wl_seat* seat() const { return seat_; }
  zwp_virtual_keyboard_manager_v1* keyboardManager() const { return keyboards_; }
  zwlr_data_control_manager_v1* dataControl() const { return dataControl_; }

  // The protocols of the typing aid the compositor lacks, by name.
  std::vector<std::string> missing() const;

  // Dispatches the compositor's events from the Qt event loop from now on.
  void watch();
  // Sends what is queued and waits until the compositor has handled it, at
  // most timeoutMs: false when it did not answer in time or the connection
  // failed. A compositor that stops answering must not hang the program.
  bool roundtrip(int timeoutMs = RoundtripTimeoutMs);
  static constexpr int RoundtripTimeoutMs = 5000;
  // Whether the connection still works.
  bool alive() const;

  // Registry events.
  static void global(void* data, wl_registry* registry, unsigned name, const char* interface, unsigned version);
  static void globalRemove(void* data, wl_registry* registry, unsigned name);

 private:
  WaylandConnection() = default;

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboards_ = nullptr;
  zwlr_data_control_manager_v1* dataControl_ = nullptr;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace orvex::platform
