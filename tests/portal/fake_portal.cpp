// A desktop portal service for the tests: the remote desktop (keyboard only)
// and global shortcuts interfaces on a private session bus, answered without
// asking anyone, with every call recorded. It acts as the compositor would by
// forwarding the keys it is given into the X server of $DISPLAY through XTest,
// so that a real program's field receives them. Like KWin it keeps one
// keyboard state for all keyboards: a modifier let go through the portal is
// let go whichever keyboard pressed it.
//
// Environment:
//   FAKE_PORTAL_NO_SHORTCUTS=1          no global shortcuts interface at all
//   FAKE_PORTAL_CONSENT=deny            the user refuses the remote desktop
//   FAKE_PORTAL_CONSENT=view-only       the user accepts it without the keyboard
//   FAKE_PORTAL_SHORTCUTS_CONSENT=deny  the user refuses the shortcuts
//   FAKE_PORTAL_TAKEN=id1,id2           these shortcuts get no trigger
//   FAKE_PORTAL_REJECT_TOKENS=1         a restore token that is not fresh fails
//                                       SelectDevices (Response 2), as some
//                                       desktops answer it
//   FAKE_PORTAL_STATE=FILE              restore tokens kept across restarts
//   FAKE_PORTAL_LOG=FILE                every call, one line each
//   FAKE_PORTAL_STARTING_MS=N           the interfaces' versions are answered
//                                       only N ms after the start, as by a
//                                       portal still starting on a busy machine
// Prints "ready" once the portal's bus name is owned.
//
// The test control interface org.orvex.FakePortal on the portal object:
//   Activate(s id)  a press and release of every live session's shortcut id
//   Hold(s id, u ms) the same, with the release ms after the press
//   Calls() -> as   the log so far
//   Revoke()        the user takes the keyboard back: remote desktop sessions
//                   close (with the Closed signal) and every token is spent
//   RevokeQuietly() the same, with the Closed signals still on their way (never
//                   sent): the next key finds no session
//   Stall(u ms)     keys are taken and answered ms late from now on (0: at once)
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSaveFile>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>

// After Qt: Xlib defines names that Qt uses.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

struct Shortcut {
  QString id;
  QVariantMap options;
};
using Shortcuts = QList<Shortcut>;

QDBusArgument& operator<<(QDBusArgument& arg, const Shortcut& s) {
  arg.beginStructure();
  arg << s.id << s.options;
  arg.endStructure();
  return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, Shortcut& s) {
  arg.beginStructure();
  arg >> s.id >> s.options;
  arg.endStructure();
  return arg;
}

}  // namespace

Q_DECLARE_METATYPE(Shortcut)
Q_DECLARE_METATYPE(Shortcuts)

namespace {

const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString RemoteDesktopIface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString ShortcutsIface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString RequestIface = QStringLiteral("org.freedesktop.portal.Request");
const QString SessionIface = QStringLiteral("org.freedesktop.portal.Session");
const QString ControlIface = QStringLiteral("org.orvex.FakePortal");
const QString PropertiesIface = QStringLiteral("org.freedesktop.DBus.Properties");

constexpr uint KeyboardDevice = 1;
constexpr uint ResponseSuccess = 0, ResponseCancelled = 1;

QVariantMap toMap(const QVariant& v) {
  if (v.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(v.value<QDBusArgument>());
  return v.toMap();
}

// A bus name as a path element: ":1.42" -> "1_42".
QString senderElement(const QString& sender) {
  QString s = sender.startsWith(':') ? sender.mid(1) : sender;
  return s.replace('.', '_');
}

// Keys into the X server, as a compositor turns the keys of its virtual
// devices into input.
class XKeyboard {
 public:
  XKeyboard() : display_(XOpenDisplay(nullptr)) {
    int ev, err, major, minor;
    if (display_ && !XTestQueryExtension(display_, &ev, &err, &major, &minor)) {
      XCloseDisplay(display_);
      display_ = nullptr;
    }
  }
  ~XKeyboard() {
    if (!display_) return;
    restore();
    XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  // Evdev codes, as the portal takes them: the X server's are 8 higher.
  void keycode(int evdev, bool down) {
    fake(static_cast<KeyCode>(evdev + 8), down);
    XSync(display_, False);
  }

  // The keysym's key in the current keymap, with Shift held for the second
  // level. Caps Lock stays as it is: a client that wants the case it sends
  // switches it off itself. A keysym the keymap lacks goes onto a spare key,
  // which keeps it until the session ends, so that no program reads the key
  // after the keymap has changed back.
  void keysym(KeySym sym, bool down) {
    if (!down) {
      auto it = pressed_.find(sym);
      if (it == pressed_.end()) {
        // One keyboard state for every keyboard, as KWin keeps it: a modifier
        // let go here is let go whichever keyboard pressed it.
        if (IsModifierKey(sym)) fake(XKeysymToKeycode(display_, sym), false);
        XSync(display_, False);
        return;
      }
      fake(it->second.code, false);
      if (it->second.shifted) fake(XKeysymToKeycode(display_, XK_Shift_L), false);
      pressed_.erase(it);
      XSync(display_, False);
      return;
    }
    Press p;
    if (!lookup(sym, p) && !bindSpare(sym, p)) return;
    if (p.shifted) fake(XKeysymToKeycode(display_, XK_Shift_L), true);
    fake(p.code, true);
    pressed_[sym] = p;
    XSync(display_, False);
  }

  // Lets go of every key still held and gives borrowed keys back.
  void restore() {
    for (auto& [sym, p] : pressed_) {
      fake(p.code, false);
      if (p.shifted) fake(XKeysymToKeycode(display_, XK_Shift_L), false);
    }
    pressed_.clear();
    KeySym none[2] = {NoSymbol, NoSymbol};
    for (auto& [sym, code] : borrowed_) XChangeKeyboardMapping(display_, code, 2, none, 1);
    borrowed_.clear();
    XSync(display_, False);
  }

 private:
  struct Press {
    KeyCode code = 0;
    bool shifted = false;
  };

  void fake(KeyCode code, bool down) {
    if (code) XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
  }

  // Group 1 only, first level before the second.
  bool lookup(KeySym sym, Press& out) {
    int min = 0, max = 0, per = 0;
    XDisplayKeycodes(display_, &min, &max);
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(min), max - min + 1, &per);
    if (!map) return false;
    bool found = false;
    for (int level = 0; level < std::min(per, 2) && !found; ++level)
      for (int code = min; code <= max && !found; ++code)
        if (map[(code - min) * per + level] == sym) {
          out = Press{static_cast<KeyCode>(code), level == 1};
          found = true;
        }
    XFree(map);
    return found;
  }

  bool bindSpare(KeySym sym, Press& out) {
    if (auto it = borrowed_.find(sym); it != borrowed_.end()) {
      out = Press{it->second, false};
      return true;
    }
    int min = 0, max = 0, per = 0;
    XDisplayKeycodes(display_, &min, &max);
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(min), max - min + 1, &per);
    XModifierKeymap* mods = XGetModifierMapping(display_);
    KeyCode spare = 0;
    for (int code = max; code >= min && !spare; --code) {
      bool empty = true;
      for (int i = 0; i < per; ++i) empty = empty && map[(code - min) * per + i] == NoSymbol;
      for (int i = 0; mods && i < 8 * mods->max_keypermod; ++i) empty = empty && mods->modifiermap[i] != code;
      bool taken = false;
      for (auto& [s, c] : borrowed_) taken = taken || c == code;
      if (empty && !taken) spare = static_cast<KeyCode>(code);
    }
    if (map) XFree(map);
    if (mods) XFreeModifiermap(mods);
    if (!spare) return false;
    KeySym syms[2] = {sym, sym};
    XChangeKeyboardMapping(display_, spare, 2, syms, 1);
    XSync(display_, False);
    borrowed_[sym] = spare;
    out = Press{spare, false};
    return true;
  }

  Display* display_;
  std::map<KeySym, Press> pressed_;
  std::map<KeySym, KeyCode> borrowed_;
};

// Restore tokens: each one opens a single session without asking, after which
// it is spent. Tokens of persist mode 2 are kept in the state file.
class Tokens {
 public:
  explicit Tokens(QString file) : file_(std::move(file)) {
    QFile f(file_);
    if (file_.isEmpty() || !f.open(QIODevice::ReadOnly)) return;
    for (const QByteArray& line : f.readAll().split('\n')) {
      const QList<QByteArray> parts = line.split(' ');
      if (parts.size() != 2) continue;
      if (parts[0] == "issued")
        issued_ = parts[1].toLongLong();
      else
        lasting_[QString::fromUtf8(parts[0])] = parts[1] == "unused";
    }
  }
  QString issue(uint persistMode) {
    QString token = QStringLiteral("tok-%1").arg(++issued_);
    (persistMode == 2 ? lasting_ : running_)[token] = true;
    save();
    return token;
  }
  void spendAll() {
    for (auto* set : {&running_, &lasting_})
      for (auto it = set->begin(); it != set->end(); ++it) *it = false;
    save();
  }
  // Whether the token was issued here and never used; it is used from now on.
  bool redeem(const QString& token) {
    for (auto* set : {&running_, &lasting_})
      if (auto it = set->find(token); it != set->end()) {
        bool fresh = *it;
        *it = false;
        save();
        return fresh;
      }
    return false;
  }

 private:
  void save() {
    if (file_.isEmpty()) return;
    QSaveFile f(file_);
    if (!f.open(QIODevice::WriteOnly)) return;
    // The count too: a token of a session that ended with the last run is
    // never issued again.
    f.write("issued " + QByteArray::number(issued_) + "\n");
    for (auto it = lasting_.cbegin(); it != lasting_.cend(); ++it)
      f.write(it.key().toUtf8() + (it.value() ? " unused\n" : " used\n"));
    f.commit();
  }
  QString file_;
  QMap<QString, bool> lasting_, running_;  // token -> still unused
  qsizetype issued_ = 0;
};

struct Session {
  QString sender;
  bool remote = false;  // a remote desktop session, else one for shortcuts
  // Remote desktop.
  uint types = 0;
  uint persistMode = 0;
  bool restored = false;  // opened with a valid restore token
  bool started = false;
  uint devices = 0;
  // Shortcuts.
  Shortcuts bound;
};

class FakePortal : public QDBusVirtualObject {
 public:
  FakePortal()
      : watcher_(QString(), QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForUnregistration),
        shortcuts_(qgetenv("FAKE_PORTAL_NO_SHORTCUTS") != "1"),
        tokens_(qEnvironmentVariable("FAKE_PORTAL_STATE")),
        log_(qEnvironmentVariable("FAKE_PORTAL_LOG")) {
    for (const QString& id : qEnvironmentVariable("FAKE_PORTAL_TAKEN").split(',', Qt::SkipEmptyParts))
      taken_.insert(id.trimmed());
    if (!log_.fileName().isEmpty()) log_.open(QIODevice::WriteOnly | QIODevice::Append);
    // A client that leaves the bus loses its sessions, as with the real portal.
    QObject::connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, [this](const QString& name) {
      QDBusConnection bus = QDBusConnection::sessionBus();
      for (const QString& path : sessions_.keys())
        if (sessions_[path].sender == name) closeSession(path, bus, false);
      watcher_.removeWatchedService(name);
    });
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString path = message.path(), iface = message.interface(), member = message.member();
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    QDBusConnection bus = connection;
    if (iface == QLatin1String("org.freedesktop.DBus.Introspectable")) return false;
    if (path == PortalPath) {
      if (iface == PropertiesIface) return properties(message, bus);
      if (iface == RemoteDesktopIface) return remoteDesktop(message, bus);
      if (iface == ShortcutsIface && shortcuts_) return globalShortcuts(message, bus);
      if (iface == ControlIface) return control(message, bus);
    } else if (path.startsWith(PortalPath + "/session/") && iface == SessionIface && member == "Close") {
      auto it = sessions_.find(path);
      if (it == sessions_.end() || it->sender != message.service()) {
        bus.send(message.createErrorReply(QDBusError::AccessDenied, "No such session"));
        return true;
      }
      record("Session.Close " + path);
      closeSession(path, bus);
      bus.send(message.createReply());
      return true;
    } else if (path.startsWith(PortalPath + "/request/") && iface == RequestIface && member == "Close") {
      bus.send(message.createReply());
      return true;
    }
    bus.send(message.createErrorReply(QDBusError::UnknownMethod,
                                      QStringLiteral("No method %1.%2 on %3").arg(iface, member, path)));
    return true;
  }

  QString introspect(const QString& path) const override {
    if (path.startsWith(PortalPath + "/request/"))
      return "<interface name=\"org.freedesktop.portal.Request\"><method name=\"Close\"/>"
             "<signal name=\"Response\"><arg type=\"u\" name=\"response\"/>"
             "<arg type=\"a{sv}\" name=\"results\"/></signal></interface>";
    if (path.startsWith(PortalPath + "/session/"))
      return "<interface name=\"org.freedesktop.portal.Session\"><method name=\"Close\"/>"
             "<signal name=\"Closed\"><arg type=\"a{sv}\" name=\"details\"/></signal>"
             "<property name=\"version\" type=\"u\" access=\"read\"/></interface>";
    if (path != PortalPath) return {};
    QString xml =
        "<interface name=\"org.freedesktop.portal.RemoteDesktop\">"
        "<method name=\"CreateSession\"><arg type=\"a{sv}\" name=\"options\" direction=\"in\"/>"
        "<arg type=\"o\" name=\"handle\" direction=\"out\"/></method>"
        "<method name=\"SelectDevices\"><arg type=\"o\" name=\"session_handle\" direction=\"in\"/>"
        "<arg type=\"a{sv}\" name=\"options\" direction=\"in\"/><arg type=\"o\" name=\"handle\" direction=\"out\"/>"
        "</method>"
        "<method name=\"Start\"><arg type=\"o\" name=\"session_handle\" direction=\"in\"/>"
        "<arg type=\"s\" name=\"parent_window\" direction=\"in\"/>"
        "<arg type=\"a{sv}\" name=\"options\" direction=\"in\"/><arg type=\"o\" name=\"handle\" direction=\"out\"/>"
        "</method>"
        "<method name=\"NotifyKeyboardKeycode\"><arg type=\"o\" name=\"session_handle\" direction=\"in\"/>"
        "<arg type=\"a{sv}\" name=\"options\" direction=\"in\"/><arg type=\"i\" name=\"keycode\" direction=\"in\"/>"
        "<arg type=\"u\" name=\"state\" direction=\"in\"/></method>"
        "<method name=\"NotifyKeyboardKeysym\"><arg type=\"o\" name=\"session_handle\" direction=\"in\"/>"
        "<arg type=\"a{sv}\" name=\"options\" direction=\"in\"/><arg type=\"i\" name=\"keysym\" direction=\"in\"/>"
        "<arg type=\"u\" name=\"state\" direction=\"in\"/></method>"
        "<property name=\"AvailableDeviceTypes\" type=\"u\" access=\"read\"/>"
        "<property name=\"version\" type=\"u\" access=\"read\"/></interface>"
        "<interface name=\"org.orvex.FakePortal\">"
        "<method name=\"Activate\"><arg type=\"s\" name=\"shortcut_id\" direction=\"in\"/></method>"
        "<method name=\"Hold\"><arg type=\"s\" name=\"shortcut_id\" direction=\"in\"/>"
        "<arg type=\"u\" name=\"ms\" direction=\"in\"/></method>"
        "<method name=\"Calls\"><arg type=\"as\" name=\"calls\" direction=\"out\"/></method>"
        "<method name=\"Revoke\"/><method name=\"RevokeQuietly\"/>"
        "<method name=\"Stall\"><arg type=\"u\" name=\"ms\" direction=\"in\"/></method></interface>";
    if (shortcuts_)
      xml +=
          "<interface name=\"org.freedesktop.portal.GlobalShortcuts\">"
          "<method name=\"CreateSession\"><arg type=\"a{sv}\" name=\"options\" direction=\"in\"/>"
          "<arg type=\"o\" name=\"handle\" direction=\"out\"/></method>"
          "<method name=\"BindShortcuts\"><arg type=\"o\" name=\"session_handle\" direction=\"in\"/>"
          "<arg type=\"a(sa{sv})\" name=\"shortcuts\" direction=\"in\"/>"
          "<arg type=\"s\" name=\"parent_window\" direction=\"in\"/>"
          "<arg type=\"a{sv}\" name=\"options\" direction=\"in\"/>"
          "<arg type=\"o\" name=\"request_handle\" direction=\"out\"/></method>"
          "<method name=\"ListShortcuts\"><arg type=\"o\" name=\"session_handle\" direction=\"in\"/>"
          "<arg type=\"a{sv}\" name=\"options\" direction=\"in\"/>"
          "<arg type=\"o\" name=\"request_handle\" direction=\"out\"/></method>"
          "<signal name=\"Activated\"><arg type=\"o\" name=\"session_handle\"/><arg type=\"s\" name=\"shortcut_id\"/>"
          "<arg type=\"t\" name=\"timestamp\"/><arg type=\"a{sv}\" name=\"options\"/></signal>"
          "<signal name=\"Deactivated\"><arg type=\"o\" name=\"session_handle\"/>"
          "<arg type=\"s\" name=\"shortcut_id\"/><arg type=\"t\" name=\"timestamp\"/>"
          "<arg type=\"a{sv}\" name=\"options\"/></signal>"
          "<signal name=\"ShortcutsChanged\"><arg type=\"o\" name=\"session_handle\"/>"
          "<arg type=\"a(sa{sv})\" name=\"shortcuts\"/></signal>"
          "<property name=\"version\" type=\"u\" access=\"read\"/></interface>";
    return xml;
  }

 private:
  bool properties(const QDBusMessage& m, QDBusConnection& bus) {
    if (const qint64 left = startingMs_ - sinceStart_.elapsed(); left > 0) {
      QTimer::singleShot(left, [this, m, bus]() mutable { properties(m, bus); });
      return true;
    }
    const QVariantList args = m.arguments();
    const QString iface = args.value(0).toString();
    QVariantMap props;
    if (iface == RemoteDesktopIface) {
      props["version"] = uint(2);
      props["AvailableDeviceTypes"] = uint(KeyboardDevice);
    } else if (iface == ShortcutsIface && shortcuts_) {
      props["version"] = uint(1);
    } else {
      bus.send(m.createErrorReply(QDBusError::UnknownInterface, "No such interface: " + iface));
      return true;
    }
    if (m.member() == "GetAll") {
      bus.send(m.createReply(QVariant::fromValue(props)));
    } else if (m.member() == "Get" && props.contains(args.value(1).toString())) {
      bus.send(m.createReply(QVariant::fromValue(QDBusVariant(props[args.value(1).toString()]))));
    } else {
      bus.send(m.createErrorReply(QDBusError::InvalidArgs, "No such property"));
    }
    return true;
  }

  bool remoteDesktop(const QDBusMessage& m, QDBusConnection& bus) {
    const QVariantList args = m.arguments();
    const QString member = m.member();
    if (member == "CreateSession") {
      const QVariantMap options = toMap(args.value(0));
      record("RemoteDesktop.CreateSession");
      Session s;
      s.sender = m.service();
      s.remote = true;
      const QString session = newSession(m, options, s, bus);
      if (!session.isEmpty()) respond(m, bus, options, ResponseSuccess, {{"session_handle", session}});
      return true;
    }
    Session* s = session(m, bus, true);
    if (!s) return true;
    if (member == "SelectDevices") {
      const QVariantMap options = toMap(args.value(1));
      s->types = options.value("types", uint(7)).toUInt();
      s->persistMode = options.value("persist_mode", uint(0)).toUInt();
      const QString token = options.value("restore_token").toString();
      QString line =
          QStringLiteral("RemoteDesktop.SelectDevices types=%1 persist_mode=%2").arg(s->types).arg(s->persistMode);
      if (options.contains("restore_token")) line += " restore_token=" + token;
      record(line);
      s->restored = !token.isEmpty() && tokens_.redeem(token);
      if (!token.isEmpty() && !s->restored && qgetenv("FAKE_PORTAL_REJECT_TOKENS") == "1") {
        record("rejected " + token);
        respond(m, bus, options, 2, {});
        return true;
      }
      respond(m, bus, options, ResponseSuccess, {});
    } else if (member == "Start") {
      const QVariantMap options = toMap(args.value(2));
      record(QStringLiteral("RemoteDesktop.Start"));
      bool granted = true, keyboard = true;
      if (!s->restored) {
        record(QStringLiteral("consent"));
        granted = qgetenv("FAKE_PORTAL_CONSENT") != "deny";
        keyboard = qgetenv("FAKE_PORTAL_CONSENT") != "view-only";
      }
      if (!granted || s->started) {
        respond(m, bus, options, ResponseCancelled, {});
        return true;
      }
      s->started = true;
      s->devices = keyboard ? s->types & KeyboardDevice : 0;
      QVariantMap results{{"devices", s->devices}};
      if (s->persistMode == 1 || s->persistMode == 2) results["restore_token"] = tokens_.issue(s->persistMode);
      respond(m, bus, options, ResponseSuccess, results);
    } else if (member == "NotifyKeyboardKeysym" || member == "NotifyKeyboardKeycode") {
      const bool sym = member == "NotifyKeyboardKeysym";
      const int key = args.value(2).toInt();
      const uint state = args.value(3).toUInt();
      record(QStringLiteral("%1 0x%2 %3").arg(sym ? "Keysym" : "Keycode").arg(key, 0, 16).arg(state));
      if (!s->started || !(s->devices & KeyboardDevice)) {
        bus.send(m.createErrorReply(QDBusError::AccessDenied, "The session was not granted a keyboard"));
        return true;
      }
      if (!keyboard_.ok()) {
        bus.send(m.createErrorReply(QDBusError::Failed, "No X display to type into"));
        return true;
      }
      auto apply = [this, m, bus, sym, key, state]() mutable {
        if (sym)
          keyboard_.keysym(static_cast<KeySym>(static_cast<uint>(key)), state != 0);
        else
          keyboard_.keycode(key, state != 0);
        bus.send(m.createReply());
      };
      // Equal delays fire in the order they were set: keys stay in order.
      if (stallMs_ > 0)
        QTimer::singleShot(stallMs_, this, apply);
      else
        apply();
    } else {
      bus.send(m.createErrorReply(QDBusError::UnknownMethod, "No method " + member));
    }
    return true;
  }

  bool globalShortcuts(const QDBusMessage& m, QDBusConnection& bus) {
    const QVariantList args = m.arguments();
    const QString member = m.member();
    if (member == "CreateSession") {
      const QVariantMap options = toMap(args.value(0));
      Session s;
      s.sender = m.service();
      QString line = QStringLiteral("GlobalShortcuts.CreateSession");
      // Some desktops take the shortcuts here already.
      if (options.contains("shortcuts")) {
        s.bound = given(qdbus_cast<Shortcuts>(options.value("shortcuts").value<QDBusArgument>()), line);
      }
      record(line);
      const QString session = newSession(m, options, s, bus);
      if (!session.isEmpty()) respond(m, bus, options, ResponseSuccess, {{"session_handle", session}});
      return true;
    }
    Session* s = session(m, bus, false);
    if (!s) return true;
    if (member == "BindShortcuts") {
      const QVariantMap options = toMap(args.value(3));
      QString line = QStringLiteral("GlobalShortcuts.BindShortcuts");
      const Shortcuts result = given(qdbus_cast<Shortcuts>(args.value(1).value<QDBusArgument>()), line);
      record(line);
      if (qgetenv("FAKE_PORTAL_SHORTCUTS_CONSENT") == "deny") {
        respond(m, bus, options, ResponseCancelled, {});
        return true;
      }
      s->bound = result;
      respond(m, bus, options, ResponseSuccess, {{"shortcuts", QVariant::fromValue(result)}});
    } else if (member == "ListShortcuts") {
      record("GlobalShortcuts.ListShortcuts");
      respond(m, bus, toMap(args.value(1)), ResponseSuccess, {{"shortcuts", QVariant::fromValue(s->bound)}});
    } else {
      bus.send(m.createErrorReply(QDBusError::UnknownMethod, "No method " + member));
    }
    return true;
  }

  // What the desktop gives for the shortcuts asked for: the preferred trigger,
  // or none for a taken one. Each is added to the log line as ID=DESCRIPTION:TRIGGER.
  Shortcuts given(const Shortcuts& wanted, QString& line) const {
    Shortcuts out;
    for (const Shortcut& w : wanted) {
      const QString description = w.options.value("description").toString();
      const QString trigger = w.options.value("preferred_trigger").toString();
      line += QStringLiteral(" %1=%2:%3").arg(w.id, description, trigger);
      out << Shortcut{w.id, {{"description", description},
                             {"trigger_description", taken_.contains(w.id) ? QString() : trigger}}};
    }
    return out;
  }

  bool control(const QDBusMessage& m, QDBusConnection& bus) {
    if (m.member() == "Calls") {
      bus.send(m.createReply(calls_));
    } else if (m.member() == "Revoke" || m.member() == "RevokeQuietly") {
      record(m.member());
      tokens_.spendAll();
      for (const QString& path : sessions_.keys())
        if (sessions_[path].remote) closeSession(path, bus, m.member() == "Revoke");
      bus.send(m.createReply());
    } else if (m.member() == "Stall") {
      stallMs_ = m.arguments().value(0).toUInt();
      record(QStringLiteral("Stall %1").arg(stallMs_));
      bus.send(m.createReply());
    } else if (m.member() == "Activate" || m.member() == "Hold") {
      // Hold: the keys are let go (Deactivated) only ms later.
      const QString id = m.arguments().value(0).toString();
      const uint holdMs = m.member() == "Hold" ? m.arguments().value(1).toUInt() : 0;
      QList<std::pair<QString, QString>> targets;  // sender, session
      for (auto it = sessions_.cbegin(); it != sessions_.cend(); ++it) {
        if (it->remote) continue;
        bool has = false;
        for (const Shortcut& b : it->bound) has = has || b.id == id;
        if (has) targets.append({it->sender, it.key()});
      }
      if (targets.isEmpty()) {
        bus.send(m.createErrorReply(QDBusError::InvalidArgs, "No live session has bound " + id));
        return true;
      }
      auto signal = [bus, targets, id](const char* name) mutable {
        const qulonglong now = static_cast<qulonglong>(QDateTime::currentMSecsSinceEpoch());
        for (const auto& [sender, session] : targets) {
          QDBusMessage signal = QDBusMessage::createTargetedSignal(sender, PortalPath, ShortcutsIface, name);
          signal << QVariant::fromValue(QDBusObjectPath(session)) << id << now << QVariantMap();
          bus.send(signal);
        }
      };
      signal("Activated");
      if (holdMs == 0) {
        signal("Deactivated");
        record("Activate " + id);
      } else {
        record("Activated " + id);
        QTimer::singleShot(holdMs, this, [this, signal, id]() mutable {
          record("Deactivated " + id);
          signal("Deactivated");
        });
      }
      bus.send(m.createReply());
    } else {
      bus.send(m.createErrorReply(QDBusError::UnknownMethod, "No method " + m.member()));
    }
    return true;
  }

  QString requestPath(const QDBusMessage& m, const QVariantMap& options) {
    QString token = options.value("handle_token").toString();
    if (token.isEmpty()) token = QStringLiteral("fake%1").arg(++counter_);
    return PortalPath + "/request/" + senderElement(m.service()) + "/" + token;
  }

  // The new session's path; empty, with the call answered by an error, when
  // a live session has that path already.
  QString newSession(const QDBusMessage& m, const QVariantMap& options, Session s, QDBusConnection& bus) {
    QString token = options.value("session_handle_token").toString();
    if (token.isEmpty()) token = QStringLiteral("fake%1").arg(++counter_);
    const QString path = PortalPath + "/session/" + senderElement(m.service()) + "/" + token;
    if (sessions_.contains(path)) {
      bus.send(m.createErrorReply(QDBusError::InvalidArgs, "A session exists already at " + path));
      return {};
    }
    watcher_.addWatchedService(m.service());
    sessions_[path] = std::move(s);
    return path;
  }

  // The session of the call's first argument; answers the call with an error
  // when it is not the caller's or not of the interface's kind.
  Session* session(const QDBusMessage& m, QDBusConnection& bus, bool remote) {
    const QString path = m.arguments().value(0).value<QDBusObjectPath>().path();
    auto it = sessions_.find(path);
    if (it == sessions_.end() || it->sender != m.service() || it->remote != remote) {
      bus.send(m.createErrorReply(QDBusError::AccessDenied, "No such session: " + path));
      return nullptr;
    }
    return &*it;
  }

  // The method's reply (the request handle), and once it has gone, the
  // request's answer.
  void respond(const QDBusMessage& m, QDBusConnection& bus, const QVariantMap& options, uint code,
               const QVariantMap& results) {
    const QString request = requestPath(m, options);
    bus.send(m.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    const QString sender = m.service();
    QTimer::singleShot(0, [bus, request, sender, code, results]() mutable {
      QDBusMessage signal = QDBusMessage::createTargetedSignal(sender, request, RequestIface, "Response");
      signal << code << results;
      bus.send(signal);
    });
  }

  void closeSession(const QString& path, QDBusConnection& bus, bool tell = true) {
    auto it = sessions_.find(path);
    if (it == sessions_.end()) return;
    if (tell) {
      QDBusMessage signal = QDBusMessage::createTargetedSignal(it->sender, path, SessionIface, "Closed");
      signal << QVariantMap();
      bus.send(signal);
    }
    const bool typed = it->remote && it->started;
    sessions_.erase(it);
    bool anyTyping = false;
    for (const Session& s : sessions_) anyTyping = anyTyping || (s.remote && s.started);
    if (typed && !anyTyping && keyboard_.ok()) keyboard_.restore();
  }

  void record(const QString& line) {
    calls_ << line;
    if (log_.isOpen()) {
      log_.write(line.toUtf8() + '\n');
      log_.flush();
    }
  }

  QDBusServiceWatcher watcher_;
  const bool shortcuts_;
  Tokens tokens_;
  QFile log_;
  QSet<QString> taken_;
  QStringList calls_;
  QMap<QString, Session> sessions_;
  XKeyboard keyboard_;
  int counter_ = 0;
  uint stallMs_ = 0;
  const qint64 startingMs_ = qEnvironmentVariableIntValue("FAKE_PORTAL_STARTING_MS");
  QElapsedTimer sinceStart_ = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
};

}  // namespace

namespace {

int quitPipe[2] = {-1, -1};

void onTerminate(int) {
  const char c = 0;
  [[maybe_unused]] ssize_t n = ::write(quitPipe[1], &c, 1);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Ended by SIGTERM from the test, the service still lets go of held keys
  // and gives borrowed keycodes back: the X server outlives it.
  if (::pipe(quitPipe) != 0) return 1;
  QSocketNotifier quit(quitPipe[0], QSocketNotifier::Read);
  QObject::connect(&quit, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
  std::signal(SIGTERM, onTerminate);
  qDBusRegisterMetaType<Shortcut>();
  qDBusRegisterMetaType<Shortcuts>();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::fprintf(stderr, "fake portal: no session bus\n");
    return 1;
  }
  FakePortal portal;
  if (!bus.registerVirtualObject(PortalPath, &portal, QDBusConnection::SubPath) ||
      !bus.registerService("org.freedesktop.portal.Desktop")) {
    std::fprintf(stderr, "fake portal: cannot own org.freedesktop.portal.Desktop: %s\n",
                 qPrintable(bus.lastError().message()));
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  return app.exec();
}
