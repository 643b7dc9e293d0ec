/*
 * Owns the client's connection to the compositor and binds the first seat, the virtual keyboard
 * manager and the data control manager as the registry announces them. connect() needs one round
 * trip to collect those globals, and missing() names the ones still absent. Events are read either
 * by watch(), which lets the Qt event loop read the socket, or by roundtrip(), which blocks until
 * a sync callback comes back. Both follow libwayland's prepare, read or cancel, then dispatch
 * sequence, so they can take turns on the same display.
 */
#include "platform/wayland/wayland_connection.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace orvex::platform {

namespace {
const wl_registry_listener RegistryListener = {&WaylandConnection::global, &WaylandConnection::globalRemove};
}  // namespace

std::unique_ptr<WaylandConnection> WaylandConnection::connect() {
  wl_display* d = wl_display_connect(nullptr);
  if (!d) return nullptr;
  std::unique_ptr<WaylandConnection> c(new WaylandConnection);
  c->display_ = d;
  c->registry_ = wl_display_get_registry(d);
  wl_registry_add_listener(c->registry_, &RegistryListener, c.get());
  // A failed first round trip gives nullptr, and the unique_ptr then destroys the half-made
  // connection.
  if (!c->roundtrip()) return nullptr;
  return c;
}

void WaylandConnection::global(void* data, wl_registry* registry, unsigned name, const char* interface,
                               unsigned version) {
  auto* self = static_cast<WaylandConnection*>(data);
  const std::string_view i(interface);
  // The first seat: the one the user types on.
  if (i == wl_seat_interface.name && !self->seat_) {
    self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (i == zwp_virtual_keyboard_manager_v1_interface.name && !self->keyboards_) {
    self->keyboards_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  } else if (i == zwlr_data_control_manager_v1_interface.name && !self->dataControl_) {
    // Bound at version 2 at most, whatever newer version the compositor offers.
    self->dataControl_ = static_cast<zwlr_data_control_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, std::min(version, 2u)));
  }
}

// Removals are ignored, and the bound objects stay as they are.
void WaylandConnection::globalRemove(void*, wl_registry*, unsigned) {}

WaylandConnection::~WaylandConnection() {
  notifier_.reset();
  if (keyboards_) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(keyboards_));
  if (dataControl_) zwlr_data_control_manager_v1_destroy(dataControl_);
  if (seat_) wl_seat_destroy(seat_);
  if (registry_) wl_registry_destroy(registry_);
  if (display_) wl_display_disconnect(display_);
}

std::vector<std::string> WaylandConnection::missing() const {
  std::vector<std::string> out;
  if (!seat_) out.emplace_back("wl_seat (a keyboard seat)");
  if (!keyboards_) out.emplace_back("zwp_virtual_keyboard_manager_v1 (virtual keyboard, for typing)");
  if (!dataControl_) out.emplace_back("zwlr_data_control_manager_v1 (clipboard control, for the clipboard hot keys)");
  return out;
}

void WaylandConnection::watch() {
  if (notifier_) return;
  notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    if (wl_display_prepare_read(display_) == 0) {
      // A read error disables the notifier, so a broken connection does not wake the loop again
      // and again.
      if (wl_display_read_events(display_) < 0) notifier_->setEnabled(false);
    }
    wl_display_dispatch_pending(display_);
    wl_display_flush(display_);
  });
  // Requests made from event handlers go out before the loop sleeps.
  if (auto* dispatcher = QCoreApplication::eventDispatcher())
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, notifier_.get(),
                     [this] { wl_display_flush(display_); });
}

namespace {

// Sets the flag that roundtrip() waits on and destroys the callback, so roundtrip() destroys the
// callback itself only when this never ran.
void SyncDone(void* data, wl_callback* callback, unsigned) {
  *static_cast<bool*>(data) = true;
  wl_callback_destroy(callback);
}
const wl_callback_listener SyncListener = {&SyncDone};

}  // namespace

bool WaylandConnection::roundtrip(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool done = false;
  wl_callback* sync = wl_display_sync(display_);
  if (!sync) return false;
  wl_callback_add_listener(sync, &SyncListener, &done);
  const int fd = wl_display_get_fd(display_);
  bool failed = false;
  while (!done && !failed) {
    // The reading protocol of libwayland, so that the Qt event loop's reader
    // of the same connection (watch()) stays in step.
    while (!done && wl_display_prepare_read(display_) != 0)
      if (wl_display_dispatch_pending(display_) < 0) failed = true;
    if (done || failed) break;  // no read was prepared
    pollfd p{fd, POLLIN, 0};
    // When the outgoing buffer could not be written out in full, poll also waits for the socket to
    // accept more.
    if (wl_display_flush(display_) < 0 && errno == EAGAIN) p.events |= POLLOUT;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // With no time left, poll is skipped, r is 0 and the wait ends as a timeout.
    const int r = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
    if (r > 0 && (p.revents & (POLLIN | POLLERR | POLLHUP))) {
      if (wl_display_read_events(display_) < 0) failed = true;
    } else {
      wl_display_cancel_read(display_);
      if (r == 0) break;  // no answer in time
      // EINTR just goes round again with the remaining time.
      if (r < 0 && errno != EINTR) failed = true;
      continue;
    }
    if (!failed && wl_display_dispatch_pending(display_) < 0) failed = true;
  }
  // A late answer must not write to this stack frame: the callback goes (a
  // destroyed proxy's events are dropped).
  if (!done) wl_callback_destroy(sync);
  return done && !failed;
}

// Any protocol or connection error recorded on the display counts as dead, and the display stays
// in that state.
bool WaylandConnection::alive() const { return wl_display_get_error(display_) == 0; }

}  // namespace orvex::platform
