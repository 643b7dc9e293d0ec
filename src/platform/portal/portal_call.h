#pragma once
// Calls to the XDG desktop portals (org.freedesktop.portal.Desktop on the
// session bus), the way GNOME and KDE Plasma let an ordinary program type
// into others and take global shortcuts.
//
// Most portal methods answer twice: at once with the path of a Request
// object, and later (after the user has been asked, say) with its Response
// signal. The path is known before the call from the handle_token we choose,
// so the signal is subscribed first and an answer cannot arrive unseen.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <optional>

namespace orvex::platform {

inline constexpr const char* PortalService = "org.freedesktop.portal.Desktop";
inline constexpr const char* PortalPath = "/org/freedesktop/portal/desktop";

// The portal's answer: 0 success, 1 the user cancelled, 2 anything else
// (also a failed call or no answer in time).
struct PortalAnswer {
  unsigned response = 2;
  QVariantMap results;
  QString error;  // why, when the call itself failed
};

// The versions the portal reports for these interfaces (nullopt: not
// offered), asked all at once. A portal the bus is still starting (it starts
// at the first call) is waited for until it answers, the event loop running;
// where none is installed the bus says so at once. timeoutMs only backs that
// up: the bus gives a service as long to start.
std::map<QString, std::optional<unsigned>> PortalVersions(QDBusConnection bus, const QStringList& interfaces,
                                                          int timeoutMs = 25000);

// The session_handle of a CreateSession answer (a string by the
// documentation; some desktops send an object path); empty when absent.
QString SessionHandleOf(const QVariantMap& results);

// A new token for handle_token or session_handle_token.
QString PortalToken();

class PortalRequest : public QObject {
  Q_OBJECT
 public:
  using Done = std::function<void(const PortalAnswer&)>;
  // Calls interface.method with args, the last of which is the options
  // (a{sv}) into which handle_token goes; done runs once, from the event
  // loop. timeoutMs bounds the wait for the Response (a question to the user
  // may take long).
  static void call(QDBusConnection bus, const QString& interface, const QString& method, QVariantList args,
                   Done done, int timeoutMs);
  // The same, waiting in a local event loop for the answer.
  static PortalAnswer callAndWait(QDBusConnection bus, const QString& interface, const QString& method,
                                  QVariantList args, int timeoutMs);

 private Q_SLOTS:
  void onResponse(uint response, const QVariantMap& results);

 private:
  PortalRequest(QDBusConnection bus, Done done);
  void finish(const PortalAnswer& answer);
  void listen(const QString& path);

  QDBusConnection bus_;
  Done done_;
  QString path_;
  bool finished_ = false;
};

// Closes a portal session (org.freedesktop.portal.Session.Close). then,
// when given, runs from the event loop once the desktop has answered, or
// has not within CloseTimeoutMs (at once without a session); it does not run
// once context is gone.
void ClosePortalSession(QDBusConnection bus, const QString& sessionPath, QObject* context = nullptr,
                        std::function<void()> then = {});
inline constexpr int CloseTimeoutMs = 5000;

}  // namespace orvex::platform
