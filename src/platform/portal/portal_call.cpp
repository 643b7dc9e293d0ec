/*
 * Makes xdg-desktop-portal calls over D-Bus: it reads interface versions, pulls a session handle
 * out of results, makes request tokens, and closes sessions. A portal method answers twice, first
 * with a reply holding the request object's path and later with a Response signal on that path.
 * PortalRequest::call() puts a self-owned PortalRequest on the heap and listens on the predicted
 * path before sending. It then moves to whatever path the reply names. finish() takes the first of
 * Response, call error or timeout, and hands it to the callback on a later event loop turn.
 */
#include "platform/portal/portal_call.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

namespace orvex::platform {

// Sends every Get at once and runs a local event loop until all have answered. An interface that
// errors, fails to convert or reports 0 keeps nullopt.
std::map<QString, std::optional<unsigned>> PortalVersions(QDBusConnection bus, const QStringList& interfaces,
                                                          int timeoutMs) {
  std::map<QString, std::optional<unsigned>> versions;
  QEventLoop loop;
  int waiting = 0;
  for (const QString& interface : interfaces) {
    versions[interface] = std::nullopt;
    QDBusMessage m = QDBusMessage::createMethodCall(PortalService, PortalPath,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    m << interface << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(m, timeoutMs), &loop);
    ++waiting;
    // The watchers are children of loop and are destroyed when the function returns, so a late
    // reply cannot reach the captured locals.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &loop, [&, interface, watcher] {
      const QDBusPendingReply<QDBusVariant> reply = *watcher;
      if (!reply.isError()) {
        bool ok = false;
        const unsigned version = reply.value().variant().toUInt(&ok);
        if (ok && version != 0) versions[interface] = version;
      }
      if (--waiting == 0) loop.quit();
    });
  }
  // Each call ends by itself (answered, refused by the bus, or timed out);
  // the timer only guards against a call that never reports.
  QTimer::singleShot(timeoutMs + 1000, &loop, &QEventLoop::quit);
  // With no interfaces, waiting stays 0 and no loop runs.
  if (waiting > 0) loop.exec();
  return versions;
}

QString SessionHandleOf(const QVariantMap& results) {
  const QVariant v = results.value(QStringLiteral("session_handle"));
  // A handle may come as an object path or as a string; either gives its path text, and a missing
  // key gives an empty string.
  if (v.metaType() == QMetaType::fromType<QDBusObjectPath>()) return v.value<QDBusObjectPath>().path();
  return v.toString();
}

QString PortalToken() {
  static unsigned counter = 0;
  // The counter keeps tokens in one process apart, and the random number sets them apart from
  // other processes on the same connection name.
  return QStringLiteral("orvex%1_%2").arg(++counter).arg(QRandomGenerator::global()->generate());
}

PortalRequest::PortalRequest(QDBusConnection bus, Done done) : bus_(std::move(bus)), done_(std::move(done)) {}

void PortalRequest::listen(const QString& path) {
  // Listening on the same path again keeps the single existing connection.
  if (path == path_) return;
  if (!path_.isEmpty())
    bus_.disconnect(PortalService, path_, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                    this, SLOT(onResponse(uint, QVariantMap)));
  path_ = path;
  bus_.connect(PortalService, path_, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), this,
               SLOT(onResponse(uint, QVariantMap)));
}

void PortalRequest::onResponse(uint response, const QVariantMap& results) { finish({response, results, {}}); }

void PortalRequest::finish(const PortalAnswer& answer) {
  // Whichever of Response, call error or timeout comes first wins, and later ones are ignored.
  if (finished_) return;
  finished_ = true;
  bus_.disconnect(PortalService, path_, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                  this, SLOT(onResponse(uint, QVariantMap)));
  // Later, so that done may start the next call and this object goes after it.
  Done done = std::move(done_);
  QTimer::singleShot(0, this, [this, done, answer] {
    if (done) done(answer);
    deleteLater();
  });
}

void PortalRequest::call(QDBusConnection bus, const QString& interface, const QString& method, QVariantList args,
                         Done done, int timeoutMs) {
  // The request owns itself and is deleted after its callback runs.
  auto* request = new PortalRequest(bus, std::move(done));
  const QString token = PortalToken();
  QString sender = bus.baseService();
  if (sender.startsWith(u':')) sender.remove(0, 1);
  sender.replace(u'.', u'_');
  // Subscribes before sending, so a Response that outruns the reply is not missed. For example,
  // the unique name ":1.42" becomes "1_42" in the path.
  request->listen(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));
  // The last argument is taken as the options map and given handle_token; with no arguments, a new
  // map is appended.
  QVariantMap options = args.isEmpty() ? QVariantMap{} : args.takeLast().toMap();
  options.insert(QStringLiteral("handle_token"), token);
  args.append(options);

  QDBusMessage m = QDBusMessage::createMethodCall(PortalService, PortalPath, interface, method);
  m.setArguments(args);
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(m, timeoutMs), request);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, request, [request, watcher] {
    QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    watcher->deleteLater();
    if (reply.isError()) {
      // A failed call is reported as response 2 with the bus error text.
      request->finish({2, {}, reply.error().message()});
      return;
    }
    // Portals older than the handle_token rule answer on a path of their own.
    request->listen(reply.value().path());
  });
  // The timer is a child of the request, so it dies with it; if it fires after an answer,
  // finished_ makes it do nothing.
  QTimer::singleShot(timeoutMs, request, [request] { request->finish({2, {}, QStringLiteral("no answer in time")}); });
}

PortalAnswer PortalRequest::callAndWait(QDBusConnection bus, const QString& interface, const QString& method,
                                        QVariantList args, int timeoutMs) {
  PortalAnswer answer;
  bool done = false;
  QEventLoop loop;
  call(bus, interface, method, std::move(args),
       [&](const PortalAnswer& a) {
         answer = a;
         done = true;
         loop.quit();
       },
       timeoutMs);
  // Blocks in a nested event loop, where other timers and signals keep being handled.
  if (!done) loop.exec();
  return answer;
}

void ClosePortalSession(QDBusConnection bus, const QString& sessionPath, QObject* context, std::function<void()> then) {
  // With no session, the continuation still runs, on the next event loop turn and only while
  // context lives.
  if (sessionPath.isEmpty()) {
    if (then) QTimer::singleShot(0, context, std::move(then));
    return;
  }
  const QDBusMessage m = QDBusMessage::createMethodCall(PortalService, sessionPath,
                                                        QStringLiteral("org.freedesktop.portal.Session"),
                                                        QStringLiteral("Close"));
  // Without a continuation, Close is sent and its result is not awaited.
  if (!then) {
    bus.asyncCall(m);
    return;
  }
  // The watcher is a child of context, so the continuation is dropped if context goes first. It
  // runs whether Close succeeds, fails or times out.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(m, CloseTimeoutMs), context);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, then = std::move(then)] {
    watcher->deleteLater();
    then();
  });
}

}  // namespace orvex::platform
