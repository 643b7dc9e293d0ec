// Whole hot key presses on a real KDE Plasma desktop (headless kwin_wayland
// with the desktop portals, run_kde.sh). The program is started as a user
// would start it and must choose the portals by itself: it binds its keys
// through GlobalShortcuts, reads the calling field over the accessibility bus
// and types through RemoteDesktop. kwin offers ordinary programs no virtual
// keyboard, so the test's keys go through a RemoteDesktop session of its own,
// the way a remote user's keys do; kwin treats them as any other keyboard's,
// its shortcuts included. The target is a Wayland-native Qt program; contents
// are compared exactly.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <initializer_list>

#include "desktop/desktop_support.h"
#include "desktop_hotkeys/orvex_fixture.h"

// After Qt: Xlib defines names that Qt uses.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace orvex::kde {
namespace {

using desktop::HotKeySection;
using desktop::Target;
using desktop::waitUntil;

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString RemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");

constexpr quint32 ControlL = 0xffe3, ShiftL = 0xffe1, CapsLock = 0xffe5, End = 0xff57;

// A keyboard of the test's own through the RemoteDesktop portal.
class PortalKeyboard : public QObject {
  Q_OBJECT
 public:
  // Creates and starts the session; KDE Plasma asks nothing for a keyboard.
  // Early in the desktop's life its portal may not know the screen yet and
  // refuses to start: asked again until it starts.
  bool open() {
    return waitUntil([this] { return tryOpen(); }, 60000);
  }
  bool tryOpen() {
    close();
    static int sessions = 0;
    const QString token = QStringLiteral("orvextest%1").arg(++sessions);
    if (!request("CreateSession", {QVariantMap{{"session_handle_token", token}}}, 0)) return false;
    const QVariant handle = results_.value("session_handle");
    session_ = QDBusObjectPath(handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                                    : handle.toString());
    return request("SelectDevices", {QVariant::fromValue(session_), QVariantMap{{"types", 1u}}}, 1) &&
           request("Start", {QVariant::fromValue(session_), QString(), QVariantMap()}, 2) &&
           (results_.value("devices").toUInt() & 1u) != 0;
  }
  ~PortalKeyboard() { close(); }
  void close() {
    if (!session_.path().isEmpty())
      bus_.call(QDBusMessage::createMethodCall(PortalService, session_.path(), "org.freedesktop.portal.Session",
                                               "Close"));
    session_ = QDBusObjectPath();
  }
  // Presses the keys in order and lets them go in the reverse order.
  bool chord(std::initializer_list<quint32> keysyms) {
    for (quint32 k : keysyms)
      if (!send(k, true)) return false;
    for (auto it = std::rbegin(keysyms); it != std::rend(keysyms); ++it)
      if (!send(*it, false)) return false;
    return true;
  }

 public slots:
  void response(uint code, const QVariantMap& results) {
    code_ = code;
    results_ = results;
    answered_ = true;
  }

 private:
  bool send(quint32 keysym, bool down) {
    QDBusMessage m = QDBusMessage::createMethodCall(PortalService, PortalPath, RemoteDesktop, "NotifyKeyboardKeysym");
    m.setArguments({QVariant::fromValue(session_), QVariantMap(), int(keysym), uint(down ? 1 : 0)});
    const QDBusMessage r = bus_.call(m, QDBus::Block, 30000);
    if (r.type() == QDBusMessage::ErrorMessage) ADD_FAILURE() << r.errorMessage().toStdString();
    return r.type() == QDBusMessage::ReplyMessage;
  }
  // A portal method answered by a Response on its request object.
  bool request(const char* method, QList<QVariant> args, int optionsAt) {
    const QString token = QStringLiteral("orvextest%1").arg(++requests_);
    const QString sender = bus_.baseService().mid(1).replace('.', '_');
    bus_.connect(PortalService, PortalPath + "/request/" + sender + "/" + token, "org.freedesktop.portal.Request",
                 "Response", this, SLOT(response(uint, QVariantMap)));
    QVariantMap options = args[optionsAt].toMap();
    options.insert("handle_token", token);
    args[optionsAt] = options;
    answered_ = false;
    QDBusMessage m = QDBusMessage::createMethodCall(PortalService, PortalPath, RemoteDesktop, method);
    m.setArguments(args);
    const QDBusMessage r = bus_.call(m, QDBus::Block, 30000);
    if (r.type() == QDBusMessage::ErrorMessage) {
      ADD_FAILURE() << method << ": " << r.errorMessage().toStdString();
      return false;
    }
    return waitUntil([this] { return answered_; }, 60000) && code_ == 0;
  }

  QDBusConnection bus_ = QDBusConnection::sessionBus();
  QDBusObjectPath session_;
  int requests_ = 0;
  bool answered_ = false;
  uint code_ = 99;
  QVariantMap results_;
};

// Caps Lock as Xwayland reports it, change by change (it follows every key
// here, run_kde.sh --xwayland-follows-keys). Xwayland may lag behind the
// desktop, so a single look would not say whether the program's typing has
// ended: the changes since the watch began are followed instead.
class CapsLockWatch {
 public:
  CapsLockWatch() : display_(XOpenDisplay(nullptr)) {
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!display_ || !XkbQueryExtension(display_, &opcode, &xkbEvent_, &error, &major, &minor)) return;
    XkbSelectEventDetails(display_, XkbUseCoreKbd, XkbStateNotify, XkbModifierLockMask, XkbModifierLockMask);
    XSync(display_, False);
  }
  ~CapsLockWatch() {
    if (display_) XCloseDisplay(display_);
  }
  // Whether Caps Lock went off and then on again since the watch began.
  bool wentOffAndOn() {
    while (display_ && XPending(display_)) {
      XEvent e;
      XNextEvent(display_, &e);
      if (e.type != xkbEvent_) continue;
      const auto& state = reinterpret_cast<const XkbEvent&>(e).state;
      if (state.xkb_type != XkbStateNotify) continue;
      const bool on = state.locked_mods & LockMask;
      if (!on) off_ = true;
      else if (off_) onAgain_ = true;
    }
    return onAgain_;
  }

 private:
  Display* display_;
  int xkbEvent_ = -1;
  bool off_ = false, onAgain_ = false;
};

// Windows of the program, which go to Xwayland.
bool Shown(const QString& title) { return !desktop::visibleWindows("^" + title + "$").isEmpty(); }

// An object on the accessibility bus.
struct Accessible {
  QString service;
  QDBusObjectPath path;
};
QDBusArgument& operator<<(QDBusArgument& a, const Accessible& r) {
  a.beginStructure();
  a << r.service << r.path;
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, Accessible& r) {
  a.beginStructure();
  a >> r.service >> r.path;
  a.endStructure();
  return a;
}

// The text of the program's box titled `title`, as the accessibility bus
// shows it (its labels, one a line); empty while no such box shows.
QString BoxText(const QString& title) {
  static const bool registered = [] {
    qDBusRegisterMetaType<Accessible>();
    qDBusRegisterMetaType<QList<Accessible>>();
    return true;
  }();
  (void)registered;
  const QDBusReply<QString> address = QDBusConnection::sessionBus().call(
      QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
  if (!address.isValid()) return {};
  QDBusConnection a11y = QDBusConnection::connectToBus(address.value(), "orvex-test-a11y");
  auto call = [&](const Accessible& r, const char* iface, const char* method, const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(r.service, r.path.path(), iface, method);
    m.setArguments(args);
    return a11y.call(m, QDBus::Block, 5000);
  };
  auto name = [&](const Accessible& r) {
    const QDBusReply<QDBusVariant> n =
        call(r, "org.freedesktop.DBus.Properties", "Get", {"org.a11y.atspi.Accessible", "Name"});
    return n.isValid() ? n.value().variant().toString() : QString();
  };
  auto children = [&](const Accessible& r) {
    const QDBusReply<QList<Accessible>> c = call(r, "org.a11y.atspi.Accessible", "GetChildren", {});
    return c.isValid() ? c.value() : QList<Accessible>();
  };
  // Applications, then their top-level windows.
  for (const Accessible& app :
       children({"org.a11y.atspi.Registry", QDBusObjectPath("/org/a11y/atspi/accessible/root")}))
    for (const Accessible& window : children(app)) {
      if (name(window) != title) continue;
      QStringList lines;
      for (const Accessible& part : children(window))
        if (const QString text = name(part); !text.isEmpty()) lines << text;
      return lines.join('\n');
    }
  return {};
}

// The program's windows that show, and the X focus, for failure messages.
std::string ProgramWindows() {
  std::string out;
  for (unsigned long id : desktop::visibleWindows("^Orvex 2000"))
    out += "\"" + desktop::output("xdotool", {"getwindowname", QString::number(id)}).value_or("?").trimmed().toStdString() + "\" ";
  return out + "focus " + desktop::output("xdotool", {"getwindowfocus"}).value_or("?").trimmed().toStdString();
}

// Whether kwin holds a key for the shortcut `id` the program asked for: the
// portal names the group after the program's fixed session token.
bool ShortcutBound(const QString& id) {
  QDBusMessage m = QDBusMessage::createMethodCall("org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel",
                                                  "shortcut");
  m.setArguments({QStringList{"orvex2000", id, "", ""}});
  QDBusReply<QList<int>> keys = QDBusConnection::sessionBus().call(m, QDBus::Block, 10000);
  return keys.isValid() && !keys.value().isEmpty() && keys.value().first() != 0;
}

// The program in the KDE session, its boxes on the accessibility bus.
class KdeOrvex : public desktop::SessionOrvex {
 public:
  bool start(const QByteArray& ini) { return SessionOrvex::start(ini, [] { return Shown("Orvex 2000"); }, true); }
};

constexpr int CtrlShiftA = 0, CtrlShiftZ = 25;

class HotKeysOnKde : public ::testing::Test {
 protected:
  void Start(const QByteArray& ini, std::initializer_list<int> bound) {
    ASSERT_TRUE(keyboard.open());
    ASSERT_TRUE(orvex.start(ini));
    for (int slot : bound) {
      const QString id = QStringLiteral("slot-%1").arg(slot);
      ASSERT_TRUE(waitUntil([&] { return ShortcutBound(id); }, 60000)) << id.toStdString() << " never bound";
    }
    // The desktop offers all the program needs: no notice at the start.
    EXPECT_FALSE(Shown("Orvex 2000 Notice"));
  }
  PortalKeyboard keyboard;
  KdeOrvex orvex;
};

// What a hot key types into the two fields, starting in the first field
// holding "84101 ": the ZIP code read from it, then the format's keys.
struct TypingCase {
  const char* name;
  int slot;
  bool byDesktopKeys;  // the desktop's shortcut; otherwise `orvex --hotkey N`
  const char* format;  // Latin-1, as ORVEX.INI holds it
  const char* field1;  // expected, UTF-8
  const char* field2;
  bool notice;  // "Orvex 2000 Notice" instead of typing
};

const TypingCase TypingCases[] = {
    {"Ctrl+Shift+Z on the desktop", CtrlShiftZ, true, "[CITY], [STATE]<TAB>[ZIP]", "84101 Salt Lake City, UT",
     "84101", false},
    {"trigger command beside the shortcuts", 24, false, "<TAB>[ZIP] [CITY]", "84101 ", "84101 Salt Lake City", false},
    // The desktop's layout is US: "ü" has no key, and KDE Plasma would drop
    // it silently.
    {"literal with umlaut", 23, false, "<TAB>[ZIP] Z\xFCrich", "84101 ", "", true},
};

TEST_F(HotKeysOnKde, FromCallingFieldIntoCallingField) {
  QByteArray ini;
  for (const TypingCase& c : TypingCases) ini += HotKeySection(c.slot, 1, 1, c.format);
  ASSERT_NO_FATAL_FAILURE(Start(ini, {CtrlShiftZ}));
  for (const TypingCase& c : TypingCases) {
    SCOPED_TRACE(c.name);
    Target target("84101 ");
    ASSERT_TRUE(target.ready());
    if (c.byDesktopKeys) {
      ASSERT_TRUE(keyboard.chord({ControlL, ShiftL, 'z'}));
    } else {
      QString err;
      ASSERT_EQ(orvex.command({"--hotkey", QString::number(c.slot)}, &err), 0) << err.toStdString();
    }
    // A field the typing never changed reports nothing: it still holds its text.
    auto shown = [&](int n) {
      return n == 1 && target.field(1).isEmpty() ? QStringLiteral("84101 ") : target.field(n);
    };
    const QString one = QString::fromUtf8(c.field1), two = QString::fromUtf8(c.field2);
    if (c.notice) {
      QString text;
      EXPECT_TRUE(waitUntil([&] { return !(text = BoxText("Orvex 2000 Notice")).isEmpty(); }, 15000))
          << ProgramWindows();
      EXPECT_TRUE(text.startsWith("Nothing was typed because the desktop's keyboard layout has no key for a "
                                  "character of the text."))
          << text.toStdString();
    } else {
      EXPECT_TRUE(waitUntil([&] { return shown(1) == one && shown(2) == two; }, 15000))
          << shown(1).toStdString() << " | " << shown(2).toStdString() << "; " << ProgramWindows();
    }
    EXPECT_EQ(shown(1).toStdString(), one.toStdString());
    EXPECT_EQ(shown(2).toStdString(), two.toStdString());
  }
}

// Run where Xwayland follows the keys (run_kde.sh --xwayland-follows-keys):
// the headless desktop has no keyboard light to read the lock from.
TEST_F(HotKeysOnKde, CapsLockOnInTheCallingProgramDoesNotTurnTheCase) {
  ASSERT_NO_FATAL_FAILURE(Start(HotKeySection(CtrlShiftZ, 1, 1, "[CITY], [STATE]<TAB>[ZIP]"), {CtrlShiftZ}));
  Target target("84101 ");
  ASSERT_TRUE(target.ready());
  // The calling program reads letters with Caps Lock from here on...
  ASSERT_TRUE(keyboard.chord({CapsLock}));
  ASSERT_TRUE(keyboard.chord({'x'}));
  ASSERT_TRUE(target.fieldIs(1, "84101 X", 15000)) << target.field(1).toStdString();
  // ...until a keyboard that says otherwise types: ours must.
  CapsLockWatch caps;
  ASSERT_TRUE(keyboard.chord({ControlL, ShiftL, 'z'}));
  EXPECT_TRUE(target.fieldIs(2, "84101", 15000)) << target.field(2).toStdString();
  EXPECT_EQ(target.field(1).toStdString(), "84101 XSalt Lake City, UT");
  // Caps Lock is left on, as the user had it. The typing turns it back on
  // after the last character has arrived: the test's key waits for that, or
  // it could overtake the program's.
  EXPECT_TRUE(waitUntil([&] { return caps.wentOffAndOn(); }, 15000)) << "Caps Lock not switched back on";
  ASSERT_TRUE(keyboard.chord({'y'}));
  EXPECT_TRUE(target.fieldIs(2, "84101Y", 15000)) << target.field(2).toStdString();
}

TEST_F(HotKeysOnKde, FromClipboardIntoClipboardWhileAnotherProgramHasTheFocus) {
  ASSERT_NO_FATAL_FAILURE(Start(HotKeySection(CtrlShiftA, 2, 2, "[CITY], [STATE] [ZIP]"), {CtrlShiftA}));
  Target target;
  ASSERT_TRUE(target.ready());
  // A Wayland program may set the clipboard only in answer to input, as a
  // user's copy is: a key it ignores first.
  ASSERT_TRUE(keyboard.chord({End}));
  ASSERT_TRUE(target.copy("84101"));
  ASSERT_TRUE(waitUntil([&] { return target.clipboard() == QString("84101"); }));

  ASSERT_TRUE(keyboard.chord({ControlL, ShiftL, 'a'}));

  EXPECT_TRUE(waitUntil([&] { return target.clipboard() == QString("Salt Lake City, UT 84101"); }, 15000))
      << target.clipboard().value_or("(no answer)").toStdString();
  EXPECT_EQ(target.field(1).toStdString(), "");  // nothing typed: the keys were the desktop's
}

}  // namespace
}  // namespace orvex::kde

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include "kde_hotkeys_test.moc"
