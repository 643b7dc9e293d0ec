#pragma once
// sway (and i3) announce every key binding they run to the clients of their
// IPC socket. A binding of `orvex --hotkey N` is taken from the announcement
// at once, instead of when the process it starts has called in.
#include <QByteArray>
#include <QSocketNotifier>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvex::platform {

class SwayBindings : public QObject {
  Q_OBJECT
 public:
  // socketPath: the compositor's IPC socket ($SWAYSOCK). pressed gets the
  // hot key slot of each announced binding of ours.
  SwayBindings(const QString& socketPath, std::function<void(int)> pressed, QObject* parent = nullptr);
  ~SwayBindings() override;

  // Whether the compositor accepted our subscription.
  bool subscribed() const { return subscribed_; }

 private:
  void readMessages();
  void handle(quint32 type, const QByteArray& payload);

  void close();

  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  QByteArray buffer_;
  std::function<void(int)> pressed_;
  bool subscribed_ = false;
};

// The process whose window has the compositor's keyboard focus (0: none
// has), asked over a connection of its own; nullopt when the compositor gives
// no answer within timeoutMs. The toolkit learns that the focus left one of
// our windows only a round trip after the compositor moved it.
std::optional<qint64> SwayFocusedProcess(const QString& socketPath, int timeoutMs = 300);

}  // namespace orvex::platform
