/*
 * Talks to sway's i3-style IPC socket in two ways. SwayFocusedProcess opens a connection of its
 * own and sends one tree request. It collects the framed reply until the deadline, then searches
 * the tree for the focused node's pid. SwayBindings keeps a connection subscribed to binding
 * events. Its socket notifier calls readMessages, which appends to buffer_, cuts out each complete
 * framed message and hands it to handle; handle passes the hot key slot of a run binding to
 * pressed_. close() ends the link on error or end of file and may run from within the notifier's
 * own signal.
 */
#include "platform/wayland/sway_bindings.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/bound_commands.h"

namespace orvex::platform {
namespace {

// The IPC framing: magic, payload length and message type (host byte order).
constexpr char Magic[] = "i3-ipc";
constexpr int MagicSize = 6;
// 14 bytes: 6 of magic, then the 32-bit payload length and the 32-bit type.
constexpr int HeaderSize = MagicSize + 8;
constexpr quint32 Subscribe = 2;
constexpr quint32 GetTree = 4;
constexpr quint32 BindingEvent = 0x80000005;
// A message larger than this is not the compositor's: the link is dropped
// rather than buffered without end.
constexpr quint32 MaxPayload = 1 << 20;

// Example: Message(GetTree, {}) is 14 bytes, the magic followed by length 0 and type 4, with no
// payload after them.
QByteArray Message(quint32 type, const QByteArray& payload) {
  QByteArray m(Magic, MagicSize);
  const quint32 header[2] = {static_cast<quint32>(payload.size()), type};
  m.append(reinterpret_cast<const char*>(header), sizeof header);
  return m + payload;
}

// A connected socket to the compositor's IPC, or -1.
int Connect(const QString& socketPath) {
  const QByteArray path = socketPath.toLocal8Bit();
  sockaddr_un addr{};
  // The path and its terminating zero must fit in sun_path; the zero-initialised addr supplies
  // that zero.
  if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof addr.sun_path) return -1;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // A local connection is made or refused at once.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The pid of the focused node below node (0 for a focused node without one,
// a workspace); nullopt when none below it is focused.
std::optional<qint64> FocusedPid(const QJsonObject& node) {
  if (node.value(QStringLiteral("focused")).toBool()) return node.value(QStringLiteral("pid")).toInteger(0);
  for (const char* kids : {"nodes", "floating_nodes"})
    for (const QJsonValue& kid : node.value(QLatin1String(kids)).toArray())
      if (auto pid = FocusedPid(kid.toObject())) return pid;
  return std::nullopt;
}

}  // namespace

std::optional<qint64> SwayFocusedProcess(const QString& socketPath, int timeoutMs) {
  const int fd = Connect(socketPath);
  if (fd < 0) return std::nullopt;
  const QByteArray request = Message(GetTree, {});
  QByteArray reply;
  bool whole = false;
  if (::send(fd, request.constData(), static_cast<std::size_t>(request.size()), MSG_NOSIGNAL) == request.size()) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
      pollfd p{fd, POLLIN, 0};
      // A timeout or an interrupted poll goes round again, and the loop condition ends it once the
      // deadline has passed.
      if (::poll(&p, 1, static_cast<int>(deadline.remainingTime())) <= 0) continue;
      char chunk[16384];
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
      if (n > 0) reply.append(chunk, n);
      if (reply.size() < HeaderSize) continue;
      quint32 header[2];
      std::memcpy(header, reply.constData() + MagicSize, sizeof header);
      // Checked as soon as the header is in: a wrong magic, an oversized length or a reply of
      // another type gives up.
      if (std::memcmp(reply.constData(), Magic, MagicSize) != 0 || header[0] > MaxPayload || header[1] != GetTree) break;
      // Bytes beyond the announced length are dropped.
      if (reply.size() >= HeaderSize + static_cast<qsizetype>(header[0])) {
        reply = reply.mid(HeaderSize, header[0]);
        whole = true;
        break;
      }
    }
  }
  ::close(fd);
  if (!whole) return std::nullopt;
  const QJsonDocument tree = QJsonDocument::fromJson(reply);
  if (!tree.isObject()) return std::nullopt;
  // A tree with no focused node gives 0, the same as a focused node without a pid.
  return FocusedPid(tree.object()).value_or(0);
}

SwayBindings::SwayBindings(const QString& socketPath, std::function<void(int)> pressed, QObject* parent)
    : QObject(parent), pressed_(std::move(pressed)) {
  fd_ = Connect(socketPath);
  if (fd_ < 0) return;
  const QByteArray subscribe = Message(Subscribe, R"(["binding"])");
  if (::send(fd_, subscribe.constData(), static_cast<std::size_t>(subscribe.size()), MSG_NOSIGNAL) != subscribe.size()) {
    close();
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &SwayBindings::readMessages);
}

SwayBindings::~SwayBindings() {
  // Deleted here directly, so close() finds no notifier to hand to deleteLater.
  notifier_.reset();
  close();
}

void SwayBindings::close() {
  // Called from the notifier's own signal: it goes once that has returned.
  if (notifier_) {
    notifier_->setEnabled(false);
    notifier_.release()->deleteLater();
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
}

void SwayBindings::readMessages() {
  char chunk[4096];
  const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    // The compositor went away; the bound commands' calls still come.
    close();
    return;
  }
  if (n > 0) buffer_.append(chunk, n);
  // One chunk may hold several messages, and one message may span chunks. Every complete message
  // is handled, and a partial one stays in buffer_ for the next call.
  while (buffer_.size() >= HeaderSize) {
    quint32 header[2];
    std::memcpy(header, buffer_.constData() + MagicSize, sizeof header);
    if (std::memcmp(buffer_.constData(), Magic, MagicSize) != 0 || header[0] > MaxPayload) {
      close();
      return;
    }
    if (buffer_.size() < HeaderSize + static_cast<qsizetype>(header[0])) return;
    const QByteArray payload = buffer_.mid(HeaderSize, header[0]);
    buffer_.remove(0, HeaderSize + header[0]);
    handle(header[1], payload);
  }
}

void SwayBindings::handle(quint32 type, const QByteArray& payload) {
  const QJsonObject o = QJsonDocument::fromJson(payload).object();
  // The reply to the subscription carries the request's type, 2.
  if (type == Subscribe) {
    subscribed_ = o.value(QStringLiteral("success")).toBool();
    return;
  }
  if (type != BindingEvent || o.value(QStringLiteral("change")).toString() != QStringLiteral("run")) return;
  const QString command = o.value(QStringLiteral("binding")).toObject().value(QStringLiteral("command")).toString();
  // Only commands for which HotKeySlotOfBoundCommand gives a slot reach pressed_.
  if (const auto slot = HotKeySlotOfBoundCommand(command.toStdString())) pressed_(*slot);
}

}  // namespace orvex::platform
