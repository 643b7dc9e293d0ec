#include "platform/wayland/sway_bindings.h"

#include <QJsonDocument>
#include <QJsonObject>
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
constexpr int HeaderSize = MagicSize + 8;
constexpr quint32 Subscribe = 2;
constexpr quint32 BindingEvent = 0x80000005;
// A message larger than this is not the compositor's: the link is dropped
// rather than buffered without end.
constexpr quint32 MaxPayload = 1 << 20;

QByteArray Message(quint32 type, const QByteArray& payload) {
  QByteArray m(Magic, MagicSize);
  const quint32 header[2] = {static_cast<quint32>(payload.size()), type};
  m.append(reinterpret_cast<const char*>(header), sizeof header);
  return m + payload;
}

}  // namespace

SwayBindings::SwayBindings(const QString& socketPath, std::function<void(int)> pressed, QObject* parent)
    : QObject(parent), pressed_(std::move(pressed)) {
  const QByteArray path = socketPath.toLocal8Bit();
  sockaddr_un addr{};
  if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof addr.sun_path) return;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  // A local connection is made or refused at once.
  const QByteArray subscribe = Message(Subscribe, R"(["binding"])");
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::send(fd_, subscribe.constData(), static_cast<std::size_t>(subscribe.size()), MSG_NOSIGNAL) != subscribe.size()) {
    close();
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &SwayBindings::readMessages);
}

SwayBindings::~SwayBindings() {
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
  if (type == Subscribe) {
    subscribed_ = o.value(QStringLiteral("success")).toBool();
    return;
  }
  if (type != BindingEvent || o.value(QStringLiteral("change")).toString() != QStringLiteral("run")) return;
  const QString command = o.value(QStringLiteral("binding")).toObject().value(QStringLiteral("command")).toString();
  if (const auto slot = HotKeySlotOfBoundCommand(command.toStdString())) pressed_(*slot);
}

}  // namespace orvex::platform
