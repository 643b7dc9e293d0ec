// The portal service of the tests, driven as a client drives a desktop's
// portal: the program's test is only as strict as this service, so what it
// must refuse and where its keys land are checked here.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTemporaryDir>
#include <optional>

#include "desktop/desktop_support.h"
#include "portal/portal_fixture.h"

// After Qt: Xlib defines names that Qt uses.
#include <X11/Xlib.h>

// One global shortcut as sent and received over D-Bus: the operators below marshal it as a
// structure of a string and a dictionary, so a Shortcuts list travels as a(sa{sv}).
struct Shortcut {
  QString id;
  QVariantMap options;
};
using Shortcuts = QList<Shortcut>;
// These declarations let QVariant::fromValue and qdbus_cast handle the types; main registers them
// with D-Bus before any test runs.
Q_DECLARE_METATYPE(Shortcut)
Q_DECLARE_METATYPE(Shortcuts)

QDBusArgument& operator<<(QDBusArgument& arg, const Shortcut& s) {
  // The write order here must match the read order in operator>>, or ids and options would swap.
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

namespace orvex::portal {
namespace {

// The X server's keyboard as a client of its own sees it: whether any key is
// down, and whether a key types the keysym.
struct XKeyboardState {
  // Both default to true so that when no display opens, the final checks of the keysym test fail
  // instead of passing.
  bool anyDown = true;
  bool typable = true;
};
XKeyboardState XState(unsigned long keysym) {
  XKeyboardState out;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return out;
  // XQueryKeymap fills 32 bytes, one bit per keycode, so any nonzero byte means at least one key
  // is held.
  char keys[32] = {};
  XQueryKeymap(d, keys);
  out.anyDown = false;
  for (char k : keys) out.anyDown = out.anyDown || k;
  // XKeysymToKeycode gives 0 when no keycode in the current keymap produces the keysym.
  out.typable = XKeysymToKeycode(d, keysym) != 0;
  XCloseDisplay(d);
  return out;
}

const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString Path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString Remote = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString Keys = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

struct Answer {
  // Holds 99 until a Response fills it, a value none of the tests expect (they check 0 for success
  // and 1 for refusal), so a missing answer shows up as a failure.
  uint code = 99;
  QVariantMap results;
};

// A dictionary read from a D-Bus message arrives wrapped as QDBusArgument and needs qdbus_cast; a
// QVariantMap built locally by a test converts directly.
QVariantMap toMap(const QVariant& v) {
  if (v.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(v.value<QDBusArgument>());
  return v.toMap();
}

// A portal client on a bus connection of its own, so that a test can also
// leave the bus as a client that ends does.
class Client : public QObject {
  Q_OBJECT
 public:
  // Each client gets its own named connection, and Activated is subscribed at once so that signals
  // sent before any call still land in activated.
  explicit Client(const QString& name) : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)) {
    bus_.connect(Service, Path, Keys, "Activated", this, SLOT(onActivated(QDBusMessage)));
  }
  // Dropping the connection makes the service see this client's unique name leave the bus, which
  // the last check of the shortcut test relies on.
  ~Client() override { QDBusConnection::disconnectFromBus(bus_.name()); }

  // The unique name in request-path form: ":1.42" becomes "1_42".
  QString sender() const { return bus_.baseService().mid(1).replace('.', '_'); }

  // A method that answers through a request: the request's path and answer.
  std::optional<Answer> request(const QString& iface, const QString& method, QVariantList args,
                                QString* handle = nullptr) {
    // Tokens count up per client, so a fresh client's first request uses "t1".
    const QString token = QStringLiteral("t%1").arg(++counter_);
    const QString expected = Path + "/request/" + sender() + "/" + token;
    // The subscription is made before the call so that a Response sent right after the reply is
    // not missed.
    bus_.connect(Service, expected, "org.freedesktop.portal.Request", "Response", this,
                 SLOT(onResponse(QDBusMessage)));
    // The options dictionary must be the last argument; every caller passes one, and handle_token
    // is put into it.
    QVariantMap options = toMap(args.last());
    options["handle_token"] = token;
    args.last() = options;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, iface, method);
    call.setArguments(args);
    QDBusMessage reply = bus_.call(call, QDBus::Block, 20000);
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    // The handle is written as soon as the call replies, even if no Response follows.
    if (handle) *handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
    // take removes the answer, so a later request on the same path cannot pick up a stale one.
    if (!desktop::waitUntil([&] { return answers_.contains(expected); }, 20000)) return std::nullopt;
    return answers_.take(expected);
  }
  // A method without a request; the error name, empty when it succeeded.
  QString call(const QString& iface, const QString& method, const QVariantList& args,
               const QString& path = Path) {
    QDBusMessage call = QDBusMessage::createMethodCall(Service, path, iface, method);
    call.setArguments(args);
    QDBusMessage reply = bus_.call(call, QDBus::Block, 20000);
    return reply.type() == QDBusMessage::ReplyMessage ? QString() : reply.errorName();
  }

  // A started remote desktop session with the keyboard; its session path.
  QString remoteSession(uint persistMode = 0, const QString& token = {}, Answer* started = nullptr,
                        uint types = 1) {
    // CreateSession, SelectDevices and Start, in that order; types is the RemoteDesktop device
    // mask, 1 for keyboard and 2 for pointer.
    const QString session = remoteSessionCreated();
    if (session.isEmpty()) return {};
    QVariantMap select{{"types", types}, {"persist_mode", persistMode}};
    if (!token.isEmpty()) select["restore_token"] = token;
    auto selected = request(Remote, "SelectDevices", {QVariant::fromValue(QDBusObjectPath(session)), select});
    auto start = request(Remote, "Start", {QVariant::fromValue(QDBusObjectPath(session)), "", QVariantMap()});
    // Both requests must have answered; only Start's code decides whether the session is returned.
    if (!selected || !start) return {};
    // Copied even when Start refused, so the denial test can read code 1.
    if (started) *started = *start;
    return start->code == 0 ? session : QString();
  }

  QString remoteSessionCreated() {
    // Uses counter_ before request increments it: on a fresh client the session token is "s0" and
    // the request token "t1".
    const QVariantMap options{{"session_handle_token", QString("s%1").arg(counter_)}};
    auto created = request(Remote, "CreateSession", {options});
    return created && created->code == 0 ? created->results.value("session_handle").toString() : QString();
  }

  // State 1 presses the key and 0 releases it.
  QString keysym(const QString& session, int sym, uint state) {
    return call(Remote, "NotifyKeyboardKeysym",
                {QVariant::fromValue(QDBusObjectPath(session)), QVariantMap(), sym, state});
  }

  QStringList activated;  // "SESSION ID" for each Activated signal received

 public slots:
  void onResponse(const QDBusMessage& m) {
    // Answers are keyed by the request path; a second Response on the same path replaces the
    // first.
    answers_[m.path()] = Answer{m.arguments().value(0).toUInt(), toMap(m.arguments().value(1))};
  }
  void onActivated(const QDBusMessage& m) {
    activated << m.arguments().value(0).value<QDBusObjectPath>().path() + " " + m.arguments().value(1).toString();
  }

 private:
  QDBusConnection bus_;
  QMap<QString, Answer> answers_;
  int counter_ = 0;
};

class FakePortalService : public ::testing::Test {
 protected:
  bool Start(QList<std::pair<QString, QString>> env = {}) {
    // emplace destroys any earlier FakePortal before building the new one; dir stays, so a state
    // file inside it outlives restarts.
    portal.emplace(QDir(dir.path()), std::move(env));
    return portal->start();
  }
  QTemporaryDir dir;
  std::optional<FakePortal> portal;
};

TEST_F(FakePortalService, RequestsAnswerOnThePathNamedForTheCallerAndToken) {
  ASSERT_TRUE(Start());
  Client client("one");
  QString handle;
  auto created = client.request(Remote, "CreateSession", {QVariantMap{{"session_handle_token", "s1"}}}, &handle);
  ASSERT_TRUE(created);
  // The handle follows the portal's naming: Path/request/SENDER/TOKEN.
  EXPECT_EQ(handle, Path + "/request/" + client.sender() + "/t1");
  EXPECT_EQ(created->code, 0u);
  EXPECT_EQ(created->results.value("session_handle").toString(), Path + "/session/" + client.sender() + "/s1");
}

// Keys typed through the portal into a real field: levels come from the X
// keymap, keysyms outside it get a key of their own, Caps Lock is left as it is.
TEST_F(FakePortalService, KeysymsReachTheFocusedFieldAsTheXKeymapTypesThem) {
  ASSERT_TRUE(Start());
  Client client("one");
  const QString session = client.remoteSession();
  ASSERT_FALSE(session.isEmpty());
  struct Case {
    const char* name;
    QList<int> keysyms;
    const char* expected;  // UTF-8
  };
  // 0xfc and 0xe7 are the Latin-1 keysyms for ü and ç; 0xffe5 is Caps Lock.
  const Case cases[] = {
      {"first and second level", {'a', 'B', '1', '!', ' '}, "aB1! "},
      {"outside the layout", {0xfc, 'x', 0xe7, 0xfc}, "üxçü"},
      // The service does not turn the case back: the client must.
      {"caps lock on", {0xffe5, 'a', 'B', 0xffe5, 'c'}, "Abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own target field.
    desktop::Target target;
    ASSERT_TRUE(target.ready());
    for (int sym : c.keysyms) {
      // Each keysym is pressed, then released, and both calls must succeed.
      ASSERT_EQ(client.keysym(session, sym, 1), "");
      ASSERT_EQ(client.keysym(session, sym, 0), "");
    }
    // With Caps Lock on, 'a' types "A" and 'B' types "b"; the second Caps Lock turns it off, so
    // 'c' stays "c".
    EXPECT_TRUE(target.fieldIs(1, QString::fromUtf8(c.expected), 15000)) << target.field(1).toStdString();
  }
  // Ended, the service leaves no key down and no borrowed key bound.
  portal->stop();
  // After stop, ü should have no keycode, meaning the key bound for it was unbound.
  const XKeyboardState after = XState(0xfc);
  EXPECT_FALSE(after.anyDown);
  EXPECT_FALSE(after.typable) << "ü still bound";
}

TEST_F(FakePortalService, KeyboardIsRefusedUnlessTheCallersSessionWasGrantedOne) {
  ASSERT_TRUE(Start());
  Client client("one"), other("two");
  // A session that was created but never started is refused.
  EXPECT_NE(client.keysym(client.remoteSessionCreated(), 'a', 1), "") << "not started";
  EXPECT_NE(client.keysym(client.remoteSession(0, {}, nullptr, 2), 'a', 1), "") << "pointer only";
  const QString session = client.remoteSession();
  ASSERT_NE(session, "");
  EXPECT_NE(other.keysym(session, 'a', 1), "") << "another client's session";
  // Shift on a granted session is accepted, as a baseline for the refusals around it.
  EXPECT_EQ(client.keysym(session, 0xffe1, 1), "");
  EXPECT_EQ(client.keysym(session, 0xffe1, 0), "");
  ASSERT_EQ(portal->revoke(), "");
  EXPECT_NE(client.keysym(session, 'a', 1), "") << "taken back";

  portal->stop();
  // With consent set to deny, Start answers code 1, so remoteSession returns an empty path.
  ASSERT_TRUE(Start({{"FAKE_PORTAL_CONSENT", "deny"}}));
  Answer start;
  EXPECT_EQ(client.remoteSession(0, {}, &start), "");
  EXPECT_EQ(start.code, 1u) << "the user said no";
}

TEST_F(FakePortalService, RestoreTokenSkipsTheQuestionOnceAndOutlivesARestartInPersistModeTwo) {
  const QString state = dir.filePath("state");
  // The same state file is given to both runs, so the token survives the restart.
  ASSERT_TRUE(Start({{"FAKE_PORTAL_STATE", state}}));
  QString token;
  {
    Client client("one");
    Answer start;
    ASSERT_NE(client.remoteSession(2, {}, &start), "");
    token = start.results.value("restore_token").toString();
    ASSERT_FALSE(token.isEmpty());
    // One consent entry is recorded for the first session, which had no token.
    EXPECT_EQ(portal->count("consent"), 1);
  }
  portal->stop();
  ASSERT_TRUE(Start({{"FAKE_PORTAL_STATE", state}}));
  Client client("two");
  Answer again;
  ASSERT_NE(client.remoteSession(2, token, &again), "");
  EXPECT_EQ(portal->count("consent"), 1) << "a stored token opens without asking";
  const QString next = again.results.value("restore_token").toString();
  EXPECT_FALSE(next.isEmpty());
  // Using a token returns a fresh one that differs from it.
  EXPECT_NE(next, token);
  // The spent token still opens a session, but only after asking again.
  ASSERT_NE(client.remoteSession(2, token), "");
  EXPECT_EQ(portal->count("consent"), 2) << "a spent token asks again";
  // Persist mode 1 with the fresh token opens without asking, so the count stays 2.
  ASSERT_NE(client.remoteSession(1, next), "");
  EXPECT_EQ(portal->count("consent"), 2);
}

TEST_F(FakePortalService, ShortcutsReportTakenTriggersAndActivateOnlyLiveSessions) {
  // slot-3 is marked as already taken, so it is bound without a trigger.
  ASSERT_TRUE(Start({{"FAKE_PORTAL_TAKEN", "slot-3"}}));
  QString session;
  {
    Client client("one");
    auto created = client.request(Keys, "CreateSession", {QVariantMap{{"session_handle_token", "gs"}}});
    ASSERT_TRUE(created);
    session = created->results.value("session_handle").toString();
    const Shortcuts wanted{{"slot-25", {{"description", "Ctrl+Shift+Z"}, {"preferred_trigger", "CTRL+SHIFT+z"}}},
                           {"slot-3", {{"description", "Test 3"}, {"preferred_trigger", "ALT+SHIFT+q"}}}};
    auto bound = client.request(
        Keys, "BindShortcuts",
        {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(wanted), "", QVariantMap()});
    ASSERT_TRUE(bound);
    ASSERT_EQ(bound->code, 0u);
    const auto given = qdbus_cast<Shortcuts>(bound->results.value("shortcuts").value<QDBusArgument>());
    ASSERT_EQ(given.size(), 2);
    EXPECT_EQ(given[0].options.value("trigger_description").toString(), "CTRL+SHIFT+z");
    // The taken slot comes back with an empty trigger_description; slot-25 keeps its preferred
    // trigger.
    EXPECT_EQ(given[1].options.value("trigger_description").toString(), "");
    // The service logs each shortcut as id=description:trigger.
    EXPECT_EQ(portal->first("GlobalShortcuts.BindShortcuts"),
              "GlobalShortcuts.BindShortcuts slot-25=Ctrl+Shift+Z:CTRL+SHIFT+z slot-3=Test 3:ALT+SHIFT+q");

    EXPECT_EQ(portal->activate("slot-25"), "");
    EXPECT_TRUE(desktop::waitUntil([&] { return client.activated.size() == 1; }, 15000));
    EXPECT_EQ(client.activated.value(0), session + " slot-25");
    // Activating a slot nobody bound is an error.
    EXPECT_NE(portal->activate("slot-7"), "") << "bound by nobody";

    // A session's name is taken until the session is closed.
    EXPECT_FALSE(client.request(Keys, "CreateSession", {QVariantMap{{"session_handle_token", "gs"}}}));
    EXPECT_EQ(client.call("org.freedesktop.portal.Session", "Close", {}, session), "");
    EXPECT_EQ(portal->count("Session.Close " + session), 1);
    // Shortcuts may come with the session already.
    auto again = client.request(
        Keys, "CreateSession",
        {QVariantMap{{"session_handle_token", "gs"}, {"shortcuts", QVariant::fromValue(wanted.mid(0, 1))}}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->code, 0u);
    EXPECT_EQ(portal->first("GlobalShortcuts.CreateSession slot"),
              "GlobalShortcuts.CreateSession slot-25=Ctrl+Shift+Z:CTRL+SHIFT+z");
    EXPECT_EQ(portal->activate("slot-25"), "");
    // The reopened session under the same token receives the second activation.
    EXPECT_TRUE(desktop::waitUntil([&] { return client.activated.size() == 2; }, 15000));
  }
  // The client has left the bus: its session is gone with it.
  EXPECT_TRUE(desktop::waitUntil([&] { return !portal->activate("slot-25").isEmpty(); }, 15000));
}

TEST_F(FakePortalService, WithoutShortcutsTheInterfaceIsAbsent) {
  ASSERT_TRUE(Start({{"FAKE_PORTAL_NO_SHORTCUTS", "1"}}));
  Client client("one");
  // The Properties calls show whether the service exports each interface: GlobalShortcuts is
  // missing and RemoteDesktop is present.
  EXPECT_NE(client.call("org.freedesktop.DBus.Properties", "Get", {Keys, "version"}), "");
  EXPECT_EQ(client.call("org.freedesktop.DBus.Properties", "Get", {Remote, "version"}), "");
  EXPECT_FALSE(client.request(Keys, "CreateSession", {QVariantMap()}));
}

}  // namespace
}  // namespace orvex::portal

int main(int argc, char** argv) {
  // The application object has to exist before any bus connection or event wait.
  QCoreApplication app(argc, argv);
  // Registration is done before the tests so that Shortcut lists can be marshaled and read back.
  qDBusRegisterMetaType<Shortcut>();
  qDBusRegisterMetaType<Shortcuts>();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include "fake_portal_test.moc"
