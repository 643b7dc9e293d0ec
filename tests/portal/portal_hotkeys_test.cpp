// Whole hot key presses on a desktop that offers only the portals
// (run_desktop.sh): the desktop reports a bound shortcut (the portal service's
// Activate) or runs `orvex --hotkey N`; the program reads the calling field
// over the accessibility bus or the clipboard, looks the ZIP code up and types
// through the remote desktop portal, which hands the keys to the X server as
// a compositor would. Contents of a real Qt field are compared exactly.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <optional>

#include "desktop/desktop_support.h"
#include "portal/portal_fixture.h"
#include "support/scoped_env.h"

// After Qt: Xlib defines names that Qt uses.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace orvex::portal {
namespace {

using desktop::HotKeySection;
using desktop::Target;
using desktop::visibleWindows;

constexpr int CtrlShiftA = 0, CtrlShiftZ = 25;

QString Slot(int n) { return QStringLiteral("slot-%1").arg(n); }

// Caps Lock as the X server has it.
bool CapsLockOn() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XkbStateRec state{};
  const bool on = XkbGetState(d, XkbUseCoreKbd, &state) == Success && (state.locked_mods & LockMask);
  XCloseDisplay(d);
  return on;
}

bool XKey(const QString& key) { return desktop::run("xdotool", {"key", key}); }

// The X server's keyboard layout for a while; back to US English after.
class Layout {
 public:
  explicit Layout(const QString& name)
      : ok_(name == "us" || desktop::run("setxkbmap", {name})), changed_(name != "us") {}
  ~Layout() {
    if (changed_) desktop::run("setxkbmap", {"us"});
  }
  bool ok() const { return ok_; }

 private:
  bool ok_, changed_;
};

const char* const NoticeTitle = "^Orvex 2000 Notice$";

bool NoticeShows() {
  return waitUntil([] { return !desktop::visibleWindows(NoticeTitle).isEmpty(); }, 20000);
}

// The user reads the notice and presses Enter on it.
bool DismissNotice() {
  const auto boxes = desktop::visibleWindows(NoticeTitle);
  return !boxes.isEmpty() && desktop::run("xdotool", {"windowfocus", "--sync", QString::number(boxes.first())}) &&
         XKey("Return") && waitUntil([] { return desktop::visibleWindows(NoticeTitle).isEmpty(); }, 15000);
}

// The program's boxes on screen, for failure messages.
std::string BoxTitles() {
  std::string out;
  for (unsigned long id : visibleWindows("^Orvex 2000 "))
    out += " [" + desktop::output("xdotool", {"getwindowname", QString::number(id)}).value_or("?").trimmed().toStdString() + "]";
  return out;
}

class HotKeysThroughPortals : public ::testing::Test {
 protected:
  void TearDown() override {
    // The X server outlives the test: Caps Lock goes back off.
    if (CapsLockOn()) XKey("Caps_Lock");
  }
  bool StartPortal(QList<std::pair<QString, QString>> env = {}) {
    portal.emplace(QDir(dir.path()), std::move(env));
    return portal->start();
  }
  // The portal service, then the program on the ORVEX.INI text.
  bool Start(const QByteArray& ini, QList<std::pair<QString, QString>> env = {}) {
    if (!StartPortal(std::move(env))) return false;
    orvex.writeIni(ini);
    return orvex.start();
  }
  // The desktop reports the slot's shortcut; the program may still be
  // binding it when the test starts.
  bool Press(int slot) {
    return waitUntil([&] { return portal->activate(Slot(slot)).isEmpty(); }, 20000);
  }
  static bool Focused(Target& t) { return t.ready(); }

  QTemporaryDir dir;
  std::optional<FakePortal> portal;
  PortalOrvex orvex;
};

// What a press types into the two fields, starting in the first field
// holding "84101 ": the ZIP code read from it, then the format's keys.
struct TypingCase {
  const char* name;
  const char* format;  // Latin-1, as ORVEX.INI holds it
  const char* field1;  // expected, UTF-8
  const char* field2;
  bool byCommand;      // `orvex --hotkey N` instead of the desktop's shortcut
  const char* layout;  // the desktop's keyboard layout
};

const TypingCase TypingCases[] = {
    {"city, state, tab, zip", "[CITY], [STATE]<TAB>[ZIP]", "84101 Salt Lake City, UT", "84101", false, "us"},
    // The desktop types keysyms on its own layout: ü where the layout has it.
    {"literal with umlaut", "<TAB>[ZIP] Z\xFCrich", "84101 ", "84101 Zürich", true, "de"},
    {"editing keys and back tab",
     "[ZIP]<LEFT ARROW><LEFT ARROW><DEL CHAR><BACKSPACE>x<RIGHT ARROW>y<TAB>z<BACKTAB><RIGHT ARROW>w",
     "84101 84x1yw", "z", false, "us"},
};

TEST_F(HotKeysThroughPortals, FromCallingFieldIntoCallingField) {
  QByteArray ini;
  for (int i = 0; i < static_cast<int>(std::size(TypingCases)); ++i)
    ini += HotKeySection(CtrlShiftZ - i, 1, 1, TypingCases[i].format);
  ASSERT_TRUE(Start(ini));
  for (int i = 0; i < static_cast<int>(std::size(TypingCases)); ++i) {
    const TypingCase& c = TypingCases[i];
    SCOPED_TRACE(c.name);
    Layout layout(c.layout);
    ASSERT_TRUE(layout.ok());
    Target target("84101 ");  // started under the layout
    ASSERT_TRUE(Focused(target));
    if (c.byCommand) {
      QString err;
      ASSERT_EQ(orvex.command({"--hotkey", QString::number(CtrlShiftZ - i)}, &err), 0) << err.toStdString();
    } else {
      ASSERT_TRUE(Press(CtrlShiftZ - i));
    }
    // A field the typing never changed reports nothing: it still holds its text.
    auto shown = [&](int n) {
      return n == 1 && target.field(1).isEmpty() ? QStringLiteral("84101 ") : target.field(n);
    };
    const QString one = QString::fromUtf8(c.field1), two = QString::fromUtf8(c.field2);
    EXPECT_TRUE(waitUntil([&] { return shown(1) == one && shown(2) == two; }, 15000))
        << shown(1).toStdString() << " | " << shown(2).toStdString();
  }
  // One shortcut per slot in use: its name as description, its key as trigger.
  const QString bind = portal->first("GlobalShortcuts.BindShortcuts");
  EXPECT_TRUE(bind.contains(" slot-25=Test 25:CTRL+SHIFT+z")) << bind.toStdString();
  EXPECT_TRUE(bind.contains(" slot-23=Test 23:CTRL+SHIFT+x")) << bind.toStdString();
  EXPECT_FALSE(bind.contains(" slot-0=")) << bind.toStdString();
  EXPECT_TRUE(desktop::visibleWindows(NoticeTitle).isEmpty()) << "no shortcut was taken";
}

// A desktop drops keysyms its layout has no key for: a text with one would
// arrive with holes, so none of it is sent, and a notice says why.
TEST_F(HotKeysThroughPortals, ATextWithCharactersOffTheLayoutIsNotTyped) {
  ASSERT_TRUE(Start(HotKeySection(CtrlShiftZ, 1, 1, "[CITY] \xBD \xA7 \xE7\xC9\xDF\xFF")));
  Target target("84101 ");
  ASSERT_TRUE(Focused(target));
  // (Keys sent before the press make the desktop's keyboard ready.)
  const auto sentBefore = portal->calls().filter("Keysym").size();
  ASSERT_TRUE(Press(CtrlShiftZ));
  EXPECT_TRUE(NoticeShows());
  EXPECT_EQ(portal->calls().filter("Keysym").size(), sentBefore) << portal->calls().join('\n').toStdString();
  EXPECT_EQ(target.field(1), "");  // no change reported
}

TEST_F(HotKeysThroughPortals, CapsLockOnInTheCallingProgramDoesNotTurnTheCase) {
  ASSERT_TRUE(Start(HotKeySection(CtrlShiftZ, 1, 1, "[CITY], [STATE]<TAB>[ZIP]")));
  Target target("84101 ");
  ASSERT_TRUE(Focused(target));
  ASSERT_TRUE(XKey("Caps_Lock"));
  ASSERT_TRUE(XKey("x"));
  ASSERT_TRUE(target.fieldIs(1, "84101 X", 15000)) << target.field(1).toStdString();

  ASSERT_TRUE(Press(CtrlShiftZ));

  EXPECT_TRUE(target.fieldIs(2, "84101", 15000)) << target.field(2).toStdString();
  EXPECT_EQ(target.field(1).toStdString(), "84101 XSalt Lake City, UT");
  // The user's Caps Lock is as it was: on (switched back after the last key).
  EXPECT_TRUE(waitUntil(CapsLockOn, 15000));
  ASSERT_TRUE(XKey("y"));
  EXPECT_TRUE(target.fieldIs(2, "84101Y", 15000)) << target.field(2).toStdString();
}

TEST_F(HotKeysThroughPortals, FromClipboardIntoClipboard) {
  ASSERT_TRUE(Start(HotKeySection(CtrlShiftA, 2, 2, "[CITY], [STATE] [ZIP]")));
  Target target;
  ASSERT_TRUE(Focused(target));
  ASSERT_TRUE(target.copy("84101"));
  ASSERT_TRUE(waitUntil([&] { return target.clipboard() == QString("84101"); }));

  ASSERT_TRUE(Press(CtrlShiftA));

  EXPECT_TRUE(waitUntil([&] { return target.clipboard() == QString("Salt Lake City, UT 84101"); }, 15000))
      << target.clipboard().value_or("(no answer)").toStdString();
  EXPECT_EQ(target.field(1), "");  // nothing typed
}

// The question comes once: each later start opens the keyboard with the token
// the last start was given (each token opens one session only).
TEST_F(HotKeysThroughPortals, TypingPermissionIsAskedOnceAndKeptAcrossStarts) {
  ASSERT_TRUE(StartPortal());
  orvex.writeIni(HotKeySection(CtrlShiftZ, 1, 1, "[STATE]"));
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    QFile stored(orvex.tokenFile());
    const QString token = stored.open(QIODevice::ReadOnly) ? QString::fromUtf8(stored.readAll()).trimmed() : QString();
    ASSERT_EQ(token.isEmpty(), run == 0);
    const int selects = static_cast<int>(portal->calls().filter("RemoteDesktop.SelectDevices").size());
    ASSERT_TRUE(orvex.start());
    Target target("84101 ");
    ASSERT_TRUE(Focused(target));
    ASSERT_TRUE(Press(CtrlShiftZ));
    EXPECT_TRUE(target.fieldIs(1, "84101 UT", 15000))
        << target.field(1).toStdString() << "\n" << portal->calls().join('\n').toStdString();
    EXPECT_EQ(portal->count("consent"), 1) << portal->calls().join('\n').toStdString();
    if (run > 0) {
      const QStringList all = portal->calls().filter("RemoteDesktop.SelectDevices");
      ASSERT_GT(all.size(), selects);
      EXPECT_TRUE(all.at(selects).endsWith(" restore_token=" + token)) << all.at(selects).toStdString();
    }
    orvex.stop();
  }
}

// Whether the desktop's Closed signal reached the program before the next
// press or not, the press asks for the keyboard again and types.
TEST_F(HotKeysThroughPortals, KeyboardTakenBackIsAskedForAgainAtTheNextPress) {
  struct Case {
    const char* name;
    QString (FakePortal::*revoke)() const;
  };
  const Case cases[] = {{"the program is told", &FakePortal::revoke},
                        {"the program is not told yet", &FakePortal::revokeQuietly}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PortalOrvex program;
    QTemporaryDir logs;
    FakePortal service{QDir(logs.path())};
    ASSERT_TRUE(service.start());
    program.writeIni(HotKeySection(CtrlShiftZ, 1, 1, "[STATE]"));
    ASSERT_TRUE(program.start());
    Target target("84101 ");
    ASSERT_TRUE(Focused(target));
    auto press = [&] { return waitUntil([&] { return service.activate(Slot(CtrlShiftZ)).isEmpty(); }, 20000); };
    ASSERT_TRUE(press());
    ASSERT_TRUE(target.fieldIs(1, "84101 UT", 15000)) << target.field(1).toStdString();
    // The typing is over once its last key is let go (T, 0x54).
    ASSERT_TRUE(waitUntil([&] { return service.count("Keysym 0x54 0") == 1; }, 15000));

    ASSERT_EQ((service.*c.revoke)(), "");
    ASSERT_TRUE(target.set("84101 "));
    ASSERT_TRUE(press());

    EXPECT_TRUE(target.fieldIs(1, "84101 UT", 15000)) << target.field(1).toStdString();
    EXPECT_EQ(service.count("consent"), 2) << service.calls().join('\n').toStdString();
    EXPECT_TRUE(visibleWindows("^Orvex 2000 (Error|Notice)$").isEmpty()) << "nothing to report";
  }
}

// A desktop that does not take a key keeps neither the program nor its
// windows waiting: the program answers meanwhile, a second press does not
// type inside the first, and the typing stops with an error.
TEST_F(HotKeysThroughPortals, AStalledDesktopNeitherFreezesTheProgramNorTypesTwice) {
  ASSERT_TRUE(Start(HotKeySection(CtrlShiftZ, 1, 1, "[STATE]")));
  Target target("84101 ");
  ASSERT_TRUE(Focused(target));
  // The session's keyboard is made (its first keys answered) before the stall.
  ASSERT_TRUE(waitUntil([&] { return portal->count("Keysym 0xffe1 0") >= 1; }, 20000));
  ASSERT_EQ(portal->stall(20000), "");
  // The keys sent since the stall began.
  auto keysSinceStall = [&] {
    const QStringList calls = portal->calls();
    return calls.mid(calls.lastIndexOf("Stall 20000")).filter("Keysym").size();
  };
  ASSERT_TRUE(Press(CtrlShiftZ));
  ASSERT_TRUE(waitUntil([&] { return keysSinceStall() == 1; }, 15000)) << "a key is on its way";

  QString err;
  EXPECT_EQ(orvex.command({"--hotkey", "25"}, &err), 0) << "the program answers while a key waits: "
                                                         << err.toStdString();
  EXPECT_TRUE(waitUntil([] { return !visibleWindows("^Orvex 2000 Error$").isEmpty(); }, 30000))
      << "typing stops when the desktop does not take a key";
  // Nothing more was sent: neither by the stopped typing nor by the second press.
  EXPECT_EQ(keysSinceStall(), 1) << portal->calls().join('\n').toStdString();
  ASSERT_EQ(portal->stall(0), "");
}

// The desktop reports a shortcut let go when its last key goes up; its
// modifiers may still be down then. They must not turn the typed
// characters into shortcuts (Ctrl+Shift+U types nothing).
TEST_F(HotKeysThroughPortals, ModifiersOfTheShortcutStillDownDoNotSwallowKeys) {
  ASSERT_TRUE(Start(HotKeySection(CtrlShiftZ, 1, 1, "[CITY], [STATE]")));
  Target target("84101 ");
  ASSERT_TRUE(Focused(target));
  struct Release {
    ~Release() { desktop::run("xdotool", {"keyup", "ctrl+shift"}); }
  } release;
  ASSERT_TRUE(desktop::run("xdotool", {"keydown", "ctrl+shift"}));
  ASSERT_TRUE(Press(CtrlShiftZ));
  EXPECT_TRUE(target.fieldIs(1, "84101 Salt Lake City, UT", 15000)) << target.field(1).toStdString();
}

// A press types once the desktop reports its keys let go, however long
// they are held (here longer than a desktop that reports no release gets).
TEST_F(HotKeysThroughPortals, APressTypesOnlyOnceItsKeysAreLetGo) {
  ASSERT_TRUE(Start(HotKeySection(CtrlShiftZ, 1, 1, "[STATE]")));
  Target target("84101 ");
  ASSERT_TRUE(Focused(target));
  ASSERT_TRUE(waitUntil([&] { return portal->hold(Slot(CtrlShiftZ), 3000).isEmpty(); }, 20000));
  EXPECT_TRUE(target.fieldIs(1, "84101 UT", 20000)) << target.field(1).toStdString();
  const QStringList calls = portal->calls();
  const auto released = calls.indexOf(QStringLiteral("Deactivated slot-25"));
  const auto typed = calls.indexOf(QStringLiteral("Keysym 0x55 1"));
  EXPECT_TRUE(released >= 0 && typed > released) << calls.join('\n').toStdString();
}

// A restore token the desktop refuses is given up: the keyboard is asked for
// without it, and the new token replaces it.
TEST_F(HotKeysThroughPortals, ARefusedRestoreTokenIsReplaced) {
  QDir().mkpath(QFileInfo(orvex.tokenFile()).path());
  QFile stale(orvex.tokenFile());
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly) && stale.write("tok-old\n") > 0);
  stale.close();
  ASSERT_TRUE(Start(HotKeySection(CtrlShiftZ, 1, 1, "[STATE]"), {{"FAKE_PORTAL_REJECT_TOKENS", "1"}}));
  Target target("84101 ");
  ASSERT_TRUE(Focused(target));
  ASSERT_TRUE(Press(CtrlShiftZ));
  EXPECT_TRUE(target.fieldIs(1, "84101 UT", 15000)) << target.field(1).toStdString();
  EXPECT_EQ(portal->count("rejected tok-old"), 1) << portal->calls().join('\n').toStdString();
  QFile stored(orvex.tokenFile());
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  const QString token = QString::fromUtf8(stored.readAll()).trimmed();
  EXPECT_TRUE(token.startsWith("tok-") && token != "tok-old") << token.toStdString();
}

// Where the desktop's permission cannot be kept, the user is told (the
// desktop asks again at the next start).
TEST_F(HotKeysThroughPortals, ATokenThatCannotBeKeptIsReported) {
  // A file where the token's folder belongs.
  const QString folder = QFileInfo(orvex.tokenFile()).path();
  QDir().mkpath(QFileInfo(folder).path());
  QFile blocker(folder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  ASSERT_TRUE(Start(HotKeySection(CtrlShiftZ, 1, 1, "[STATE]")));
  EXPECT_TRUE(NoticeShows()) << portal->calls().join('\n').toStdString();
  EXPECT_EQ(portal->count("consent"), 1);
  EXPECT_TRUE(DismissNotice());
}

TEST_F(HotKeysThroughPortals, ATakenShortcutIsReportedByItsKey) {
  // No name of its own: the description is the key's name.
  ASSERT_TRUE(Start("[Hot Key 25]\nIn Use=Yes\nSource=1\nDestination=1\nFormat=[CITY]\n\n",
                    {{"FAKE_PORTAL_TAKEN", Slot(CtrlShiftZ)}}));
  EXPECT_TRUE(NoticeShows());
  const QString bind = portal->first("GlobalShortcuts.BindShortcuts");
  EXPECT_TRUE(bind.contains(" slot-25=Ctrl+Shift+Z:CTRL+SHIFT+z")) << bind.toStdString();
}

// What the desktop refuses is said in a notice; nothing is typed, and the
// keyboard is asked for again at the next hot key.
TEST_F(HotKeysThroughPortals, RefusalsAreReportedAndTypeNothing) {
  struct Case {
    const char* name;
    const char* env;
    const char* value;
    int consents;  // questions after one press by the trigger command
  };
  const Case cases[] = {
      {"keyboard refused", "FAKE_PORTAL_CONSENT", "deny", 2},
      {"desktop shared without the keyboard", "FAKE_PORTAL_CONSENT", "view-only", 2},
      {"shortcuts refused", "FAKE_PORTAL_SHORTCUTS_CONSENT", "deny", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PortalOrvex program;
    QTemporaryDir logs;
    FakePortal service(QDir(logs.path()), {{c.env, c.value}});
    ASSERT_TRUE(service.start());
    program.writeIni(HotKeySection(CtrlShiftZ, 1, 1, "[STATE]"));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(NoticeShows());
    ASSERT_TRUE(DismissNotice());
    Target target("84101 ");
    ASSERT_TRUE(Focused(target));
    QString err;
    EXPECT_EQ(program.command({"--hotkey", "25"}, &err), 0) << err.toStdString();
    EXPECT_TRUE(waitUntil([&] { return service.count("consent") == c.consents; }, 15000))
        << service.calls().join('\n').toStdString();
    if (c.consents == 1) {
      EXPECT_TRUE(target.fieldIs(1, "84101 UT", 15000)) << "the trigger command still works";
    } else {
      EXPECT_TRUE(NoticeShows()) << "refused again";
      EXPECT_EQ(service.calls().filter("Keysym").size(), 0);
      EXPECT_EQ(target.field(1), "");  // no change reported
    }
  }
}

TEST_F(HotKeysThroughPortals, WithoutGlobalShortcutsTheTriggerCommandTypes) {
  ASSERT_TRUE(Start(HotKeySection(CtrlShiftZ, 1, 1, "[CITY], [STATE]<TAB>[ZIP]"),
                    {{"FAKE_PORTAL_NO_SHORTCUTS", "1"}}));
  Target target("84101 ");
  ASSERT_TRUE(Focused(target));
  QString err;
  ASSERT_EQ(orvex.command({"--hotkey", "25"}, &err), 0) << err.toStdString();
  EXPECT_TRUE(target.fieldIs(2, "84101", 15000))
      << target.field(2).toStdString() << BoxTitles() << "\n" << portal->calls().join('\n').toStdString();
  EXPECT_EQ(target.field(1).toStdString(), "84101 Salt Lake City, UT");
  EXPECT_EQ(portal->first("GlobalShortcuts."), "");
}

// A Wayland desktop without a virtual keyboard (here: no compositor at all)
// types through the portal, which the bus starts at the program's first
// question. On a busy machine that takes seconds: the late answer is waited
// for, not taken for "no portal" (the X11 keyboard then, and a notice that the
// desktop lacks what it has).
TEST_F(HotKeysThroughPortals, APortalStillStartingIsWaitedFor) {
  {
    testing::ScopedEnv unforced("ORVEX_SESSION", nullptr);
    testing::ScopedEnv wayland("WAYLAND_DISPLAY", "orvex-no-compositor");
    testing::ScopedEnv platform("QT_QPA_PLATFORM", nullptr);
    ASSERT_TRUE(Start(HotKeySection(CtrlShiftZ, 1, 1, "[CITY], [STATE]"), {{"FAKE_PORTAL_STARTING_MS", "5000"}}));
  }
  Target target("84101 ");
  ASSERT_TRUE(Focused(target));
  ASSERT_TRUE(Press(CtrlShiftZ));
  EXPECT_TRUE(target.fieldIs(1, "84101 Salt Lake City, UT", 15000)) << target.field(1).toStdString();
  EXPECT_TRUE(visibleWindows(NoticeTitle).isEmpty());
  EXPECT_EQ(portal->count("RemoteDesktop.CreateSession"), 1);
}

}  // namespace
}  // namespace orvex::portal

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
