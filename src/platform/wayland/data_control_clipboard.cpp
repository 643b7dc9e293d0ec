/*
 * Keeps a view of the compositor's clipboard and primary selection through a data control device,
 * and can also own the clipboard. The listeners record each announced offer with its mime types in
 * offers_. The selection and primary events point selection_ and primary_ at the latest offer,
 * destroying the one they replace unless the other pointer still uses it. read() picks the first
 * preferred text type of an offer, has the owner write the text into a pipe, and drains the pipe
 * while still dispatching Wayland events, so a request to send from this program's own source is
 * answered meanwhile. setText() makes a source whose Send listener writes sourceText_ to each
 * reader.
 */
#include "platform/wayland/data_control_clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QDeadlineTimer>
#include <QString>
#include <algorithm>
#include <csignal>

#include "platform/wayland/wayland_connection.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace orvex::platform {
namespace {

// Preferred first.
const char* const TextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "STRING", "TEXT"};
// 4 MiB (4 << 20 = 4194304 bytes). read() stops taking chunks once it holds this much, so a result
// can exceed it by up to one 4096-byte chunk.
constexpr std::size_t MaxClipboardBytes = 4 << 20;

bool IsUtf8Type(const std::string& t) { return t == TextTypes[0] || t == TextTypes[1]; }

}  // namespace

struct DataControlClipboard::Listeners {
  static void Offer(void* data, zwlr_data_control_offer_v1* offer, const char* mime) {
    static_cast<DataControlClipboard*>(data)->offers_[offer].emplace_back(mime);
  }
  static void DataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    static const zwlr_data_control_offer_v1_listener listener = {&Listeners::Offer};
    auto* self = static_cast<DataControlClipboard*>(data);
    // Creates an empty type list at once, so an offer that announces no type is still recorded and
    // is destroyed with the rest.
    self->offers_[offer];
    zwlr_data_control_offer_v1_add_listener(offer, &listener, self);
  }
  static void Selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    auto* self = static_cast<DataControlClipboard*>(data);
    // The previous offer is destroyed unless it is the new one or primary_ still points at it,
    // since one offer may back both selections.
    if (self->selection_ && self->selection_ != offer && self->selection_ != self->primary_)
      self->dropOffer(self->selection_);
    self->selection_ = offer;
  }
  static void Primary(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    auto* self = static_cast<DataControlClipboard*>(data);
    if (self->primary_ && self->primary_ != offer && self->primary_ != self->selection_)
      self->dropOffer(self->primary_);
    self->primary_ = offer;
    // Counts every primary event, including ones that clear it with a null offer, so a caller can
    // tell whether anything arrived between two looks.
    ++self->primaryChanges_;
  }
  static void Finished(void* data, zwlr_data_control_device_v1* device) {
    auto* self = static_cast<DataControlClipboard*>(data);
    zwlr_data_control_device_v1_destroy(device);
    self->device_ = nullptr;
  }
  static void Send(void* data, zwlr_data_control_source_v1*, const char* mime, int32_t fd) {
    auto* self = static_cast<DataControlClipboard*>(data);
    std::string bytes = self->sourceText_;
    if (!IsUtf8Type(mime)) bytes = QString::fromUtf8(bytes.c_str()).toLatin1().toStdString();
    // The reader may be slow or gone: a blocking write of a short text, and
    // no SIGPIPE (the program ignores it) when the reader closed early.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  static void Cancelled(void* data, zwlr_data_control_source_v1* source) {
    auto* self = static_cast<DataControlClipboard*>(data);
    if (self->source_ == source) self->dropSource();
  }
};

DataControlClipboard::DataControlClipboard(WaylandConnection& connection) : connection_(connection) {
  static const zwlr_data_control_device_v1_listener listener = {&Listeners::DataOffer, &Listeners::Selection,
                                                                 &Listeners::Finished, &Listeners::Primary};
  // A reader that goes away must not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  // Without the manager or a seat no device is made, and every method then returns empty or false.
  if (!connection.dataControl() || !connection.seat()) return;
  device_ = zwlr_data_control_manager_v1_get_data_device(connection.dataControl(), connection.seat());
  zwlr_data_control_device_v1_add_listener(device_, &listener, this);
  connection.roundtrip();
}

DataControlClipboard::~DataControlClipboard() {
  dropSource();
  for (auto& [offer, types] : offers_) zwlr_data_control_offer_v1_destroy(offer);
  offers_.clear();
  if (device_) zwlr_data_control_device_v1_destroy(device_);
  wl_display_flush(connection_.display());
}

void DataControlClipboard::dropOffer(zwlr_data_control_offer_v1* offer) {
  offers_.erase(offer);
  zwlr_data_control_offer_v1_destroy(offer);
}

void DataControlClipboard::dropSource() {
  if (!source_) return;
  zwlr_data_control_source_v1_destroy(source_);
  source_ = nullptr;
  sourceText_.clear();
}

std::string DataControlClipboard::text() {
  // The latest selection: whatever changed it has been announced by now.
  if (!device_ || !connection_.roundtrip()) return {};
  return read(selection_);
}

bool DataControlClipboard::hasPrimary() const {
  // The primary selection events exist from protocol version 2 on. The device takes its version
  // from the manager, which the connection binds at version 2 at most.
  return device_ && zwlr_data_control_device_v1_get_version(device_) >= ZWLR_DATA_CONTROL_DEVICE_V1_PRIMARY_SELECTION_SINCE_VERSION;
}

std::string DataControlClipboard::primaryText() {
  if (!hasPrimary()) return {};
  return read(primary_);
}

std::string DataControlClipboard::read(zwlr_data_control_offer_v1* offer) {
  if (!offer) return {};
  const auto& types = offers_[offer];
  const char* type = nullptr;
  // TextTypes order decides, not the offer's. Example: an offer listing "text/plain" and then
  // "UTF8_STRING" is read as UTF8_STRING.
  for (const char* t : TextTypes)
    if (std::find(types.begin(), types.end(), t) != types.end()) {
      type = t;
      break;
    }
  if (!type) return {};
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  // The owner gets the write end. Closing our copy right after the flush leaves the owner's copy
  // as the only writer, so the read end reaches end of file when the owner is done.
  zwlr_data_control_offer_v1_receive(offer, type, fds[1]);
  wl_display_flush(connection_.display());
  ::close(fds[1]);

  // Read until the owner closes its end. The owner may be this program (its
  // own source): the compositor's request to send is handled meanwhile.
  std::string bytes;
  QDeadlineTimer deadline(timeoutMs);
  wl_display* d = connection_.display();
  bool done = false;
  while (!done && !deadline.hasExpired() && bytes.size() < MaxClipboardBytes) {
    while (wl_display_prepare_read(d) != 0) wl_display_dispatch_pending(d);
    wl_display_flush(d);
    pollfd p[2] = {{fds[0], POLLIN, 0}, {wl_display_get_fd(d), POLLIN, 0}};
    // At least 1 ms, so a deadline just running out polls once more instead of passing 0 or a
    // negative (endless) timeout.
    const int n = ::poll(p, 2, static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    if (n > 0 && (p[1].revents & POLLIN)) {
      wl_display_read_events(d);
    } else {
      wl_display_cancel_read(d);
    }
    wl_display_dispatch_pending(d);
    if (n > 0 && (p[0].revents & (POLLIN | POLLHUP))) {
      char buf[4096];
      const ssize_t got = ::read(fds[0], buf, sizeof buf);
      if (got <= 0) done = true;
      else bytes.append(buf, static_cast<std::size_t>(got));
    }
  }
  ::close(fds[0]);
  // Decoded according to the chosen type and returned as Latin-1, the form setText() takes.
  const QString s = IsUtf8Type(type) ? QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
                                     : QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return s.toLatin1().toStdString();
}

void DataControlClipboard::setText(const std::string& text) {
  static const zwlr_data_control_source_v1_listener listener = {&Listeners::Send, &Listeners::Cancelled};
  if (!device_) return;
  dropSource();
  source_ = zwlr_data_control_manager_v1_create_data_source(connection_.dataControl());
  zwlr_data_control_source_v1_add_listener(source_, &listener, this);
  // The caller's Latin-1 text is kept as UTF-8, the form Send converts from.
  sourceText_ = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).toUtf8().toStdString();
  for (const char* t : TextTypes) zwlr_data_control_source_v1_offer(source_, t);
  zwlr_data_control_device_v1_set_selection(device_, source_);
  connection_.roundtrip();
}

}  // namespace orvex::platform
