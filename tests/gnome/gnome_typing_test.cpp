// The typing aid on a real headless GNOME desktop (run_gnome.sh): mutter
// with Xwayland, the desktop portal and GNOME's portal backend. The real
// program is started without being told its session: it must find the
// RemoteDesktop portal itself and ask for the keyboard at once, which brings
// up GNOME's "Remote desktop" question; the test answers it over the
// accessibility bus as a user would. GNOME 43 has no portal for global
// shortcuts and an X11 key grab never sees keys typed into Wayland windows,
// so hot keys come from `orvex --hotkey N`, as a desktop shortcut runs it.
// The target is a Wayland-native Qt program; contents are compared exactly.
//
// Not covered here: Caps Lock on in the calling program. The program reads
// Caps Lock from the keyboard's light or from Xwayland; a headless desktop
// has no keyboard light, and Xwayland sees Caps Lock only while one of its
// own windows has the focus, so the case cannot be staged headless.
#include <atspi/atspi.h>  // GLib before Qt

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <string>

#include "desktop/desktop_support.h"
#include "desktop_hotkeys/orvex_fixture.h"

namespace orvex::gnome {
namespace {

using desktop::HotKeySection;
using desktop::Target;
using desktop::visibleWindows;
using desktop::waitUntil;

// ---- The accessibility bus, as the test sees other programs' windows.

struct Unref {
  void operator()(AtspiAccessible* p) const {
    if (p) g_object_unref(p);
  }
};
using Accessible = std::unique_ptr<AtspiAccessible, Unref>;

std::string NameOf(AtspiAccessible* a) {
  gchar* n = atspi_accessible_get_name(a, nullptr);
  std::string s = n ? n : "";
  g_free(n);
  return s;
}

bool HasState(AtspiAccessible* a, AtspiStateType state) {
  AtspiStateSet* set = atspi_accessible_get_state_set(a);
  const bool on = set && atspi_state_set_contains(set, state);
  if (set) g_object_unref(set);
  return on;
}

bool DoAction(AtspiAccessible* a) {
  AtspiAction* action = atspi_accessible_get_action_iface(a);
  if (!action) return false;
  const bool done = atspi_action_do_action(action, 0, nullptr);
  g_object_unref(action);
  return done;
}

using Match = std::function<bool(AtspiAccessible*)>;

// Depth-first search below node; a new reference or null.
Accessible Find(AtspiAccessible* node, const Match& match, int depth = 0) {
  if (!node || depth > 15) return nullptr;
  if (match(node)) return Accessible(static_cast<AtspiAccessible*>(g_object_ref(node)));
  const int n = atspi_accessible_get_child_count(node, nullptr);
  for (int i = 0; i < n; ++i) {
    Accessible kid(atspi_accessible_get_child_at_index(node, i, nullptr));
    if (Accessible hit = Find(kid.get(), match, depth + 1)) return hit;
  }
  return nullptr;
}

// The first object matching in any application named `app` (any, if empty),
// read afresh from the bus.
Accessible FindInApps(const std::string& app, const Match& match) {
  Accessible desktop(atspi_get_desktop(0));
  atspi_accessible_clear_cache(desktop.get());
  const int n = atspi_accessible_get_child_count(desktop.get(), nullptr);
  for (int i = 0; i < n; ++i) {
    Accessible a(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
    if (!a || (!app.empty() && NameOf(a.get()) != app)) continue;
    if (Accessible hit = Find(a.get(), match)) return hit;
  }
  return nullptr;
}

Match Role(AtspiRole role, const std::string& name = {}) {
  return [role, name](AtspiAccessible* a) {
    return atspi_accessible_get_role(a, nullptr) == role && (name.empty() || NameOf(a) == name);
  };
}

// Polls cond every fifth of a second (each look is a round of bus calls).
bool Poll(const std::function<bool()>& cond, int timeoutMs) {
  QElapsedTimer since;
  since.start();
  qint64 last = -1000;
  return waitUntil(
      [&] {
        if (since.elapsed() - last < 200) return false;
        last = since.elapsed();
        return cond();
      },
      timeoutMs);
}

// ---- GNOME's "Remote desktop" question.

const std::string PortalApp = "xdg-desktop-portal-gnome";

// GTK names the button by its mnemonic and its label: "_Share Share".
Accessible ShareButton() {
  return FindInApps(PortalApp, [](AtspiAccessible* a) {
    return atspi_accessible_get_role(a, nullptr) == ATSPI_ROLE_PUSH_BUTTON && NameOf(a).ends_with("Share");
  });
}
bool ConsentAsked() { return ShareButton() != nullptr; }

// Who serves GNOME's side of the portal on the session bus (empty: nobody).
QString PortalBackend() {
  return QDBusConnection::sessionBus().interface()->serviceOwner("org.freedesktop.impl.portal.desktop.gnome").value();
}

// Waits for the question and answers it: "Share" stays insensitive until
// "Allow remote interaction" is ticked. The box is ticked once: the bus may
// go on reporting it unticked a while, and a second tick would take the
// keyboard out of the answer. backend: who asked.
bool AnswerConsent(int timeoutMs, QString& backend) {
  bool ticked = false;
  return Poll(
      [&] {
        Accessible share = ShareButton();
        if (!share) return false;
        backend = PortalBackend();
        Accessible box = FindInApps(PortalApp, Role(ATSPI_ROLE_CHECK_BOX, "Allow remote interaction"));
        if (!box) return false;
        if (!HasState(box.get(), ATSPI_STATE_CHECKED)) {
          if (!ticked) ticked = DoAction(box.get());
          return false;
        }
        return HasState(share.get(), ATSPI_STATE_SENSITIVE) && DoAction(share.get());
      },
      timeoutMs);
}

// Whether the window titled `title` is the active one (a plain Qt widget
// window is a filler, not a frame, on the bus).
bool Active(const std::string& title) {
  return FindInApps({}, [&](AtspiAccessible* a) {
           return NameOf(a) == title && HasState(a, ATSPI_STATE_ACTIVE);
         }) != nullptr;
}

// ---- The program.

// The program in the GNOME session; its windows go to Xwayland, where
// xdotool sees them, and its boxes to the accessibility bus.
class GnomeOrvex : public desktop::SessionOrvex {
 public:
  bool start(const QByteArray& ini) {
    return SessionOrvex::start(
        ini, [] { return !visibleWindows(desktop::MainWindowTitle).isEmpty(); }, true);
  }
};

constexpr int ConsentTimeoutMs = 60000;

// The program's boxes on screen with their texts, for failure messages. A
// box just shown may not be on the accessibility bus yet: its text is waited
// for (bounded), so that a failure says what the box said.
std::string Boxes() {
  auto read = [] {
    std::string out;
    for (unsigned long id : visibleWindows("^Orvex 2000 "))
      if (auto name = desktop::output("xdotool", {"getwindowname", QString::number(id)}))
        out += " [" + name->trimmed().toStdString() + "]";
    // A message box is an alert on the bus, other boxes are dialogs.
    FindInApps({}, [&](AtspiAccessible* a) {
      const AtspiRole role = atspi_accessible_get_role(a, nullptr);
      if ((role == ATSPI_ROLE_DIALOG || role == ATSPI_ROLE_ALERT) && NameOf(a).starts_with("Orvex 2000"))
        Find(a, [&](AtspiAccessible* label) {
          if (atspi_accessible_get_role(label, nullptr) == ATSPI_ROLE_LABEL && !NameOf(label).empty())
            out += " \"" + NameOf(label) + "\"";
          return false;
        });
      return false;
    });
    return out;
  };
  std::string out;
  Poll(
      [&] {
        out = read();
        return out.empty() || out.find('"') != std::string::npos;
      },
      10000);
  return out.empty() ? " (no box)" : out;
}

class TypingOnGnome : public ::testing::Test {
 protected:
  // The program, started; the desktop's question comes at once, before any
  // hot key, and is answered.
  void Start(const QByteArray& ini) {
    ASSERT_TRUE(orvex.start(ini));
    ASSERT_TRUE(AnswerConsent(ConsentTimeoutMs, backend_)) << "no \"Remote desktop\" question from the desktop";
    ASSERT_TRUE(Poll([] { return !ConsentAsked(); }, 15000));
    // The portal stands in for what the desktop lacks: nothing to tell.
    EXPECT_TRUE(visibleWindows("^Orvex 2000 Notice$").isEmpty()) << Boxes();
  }
  static bool Focused(Target& t) {
    return t.ready() && Poll([] { return Active("Orvex typing target"); }, 15000);
  }
  void TearDown() override {
    // GNOME 43's portal backend has been seen to die right after the answer
    // on a loaded machine, taking the session's keyboard with it.
    if (HasFailure() && !backend_.isEmpty() && PortalBackend() != backend_)
      ADD_FAILURE() << "GNOME's portal backend (" << backend_.toStdString()
                    << ") left the bus during the test: the desktop lost the session";
  }
  void HotKey(int slot) {
    QString err;
    ASSERT_EQ(orvex.command({"--hotkey", QString::number(slot)}, &err), 0) << err.toStdString();
  }
  GnomeOrvex orvex;
  QString backend_;
};

// What a hot key types into the two fields, starting in the first field
// holding "84101 ": the ZIP code read from it, then the format's keys.
struct TypingCase {
  const char* name;
  const char* format;  // Latin-1, as ORVEX.INI holds it
  const char* field1;  // expected, UTF-8
  const char* field2;
};

const TypingCase TypingCases[] = {
    {"city, state, tab, zip", "[CITY], [STATE]<TAB>[ZIP]", "84101 Salt Lake City, UT", "84101"},
    {"editing keys and back tab",
     "[ZIP]<LEFT ARROW><LEFT ARROW><DEL CHAR><BACKSPACE>x<RIGHT ARROW>y<TAB>z<BACKTAB><RIGHT ARROW>w",
     "84101 84x1yw", "z"},
};

TEST_F(TypingOnGnome, FromCallingFieldIntoCallingFieldAfterOneQuestionAtStart) {
  constexpr int FirstSlot = 25;
  QByteArray ini;
  for (int i = 0; i < static_cast<int>(std::size(TypingCases)); ++i)
    ini += HotKeySection(FirstSlot - i, 1, 1, TypingCases[i].format);
  ASSERT_NO_FATAL_FAILURE(Start(ini));
  for (int i = 0; i < static_cast<int>(std::size(TypingCases)); ++i) {
    const TypingCase& c = TypingCases[i];
    SCOPED_TRACE(c.name);
    Target target("84101 ");
    ASSERT_TRUE(Focused(target));
    HotKey(FirstSlot - i);
    // A field the typing never changed reports nothing: it still holds its text.
    auto shown = [&](int n) {
      return n == 1 && target.field(1).isEmpty() ? QStringLiteral("84101 ") : target.field(n);
    };
    const QString one = QString::fromUtf8(c.field1), two = QString::fromUtf8(c.field2);
    EXPECT_TRUE(waitUntil([&] { return shown(1) == one && shown(2) == two; }, 15000))
        << shown(1).toStdString() << " | " << shown(2).toStdString() << Boxes();
  }
  // Asked once, at the start: typing never asked again.
  EXPECT_FALSE(ConsentAsked());
  EXPECT_TRUE(visibleWindows("^Orvex 2000 Notice$").isEmpty()) << Boxes();
}

TEST_F(TypingOnGnome, FromClipboardIntoClipboardWhileAnotherProgramHasTheFocus) {
  ASSERT_NO_FATAL_FAILURE(Start(HotKeySection(0, 2, 2, "[CITY], [STATE] [ZIP]")));
  Target target;
  ASSERT_TRUE(Focused(target));
  ASSERT_TRUE(target.copy("84101"));
  ASSERT_TRUE(waitUntil([&] { return target.clipboard() == QString("84101"); }, 15000));

  HotKey(0);

  EXPECT_TRUE(waitUntil([&] { return target.clipboard() == QString("Salt Lake City, UT 84101"); }, 15000))
      << target.clipboard().value_or("(no answer)").toStdString() << Boxes();
  EXPECT_EQ(target.field(1), "");  // nothing typed
  EXPECT_TRUE(Active("Orvex typing target"));
}

TEST_F(TypingOnGnome, CharacterAbsentFromTheLayoutTypesNothingAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(Start(HotKeySection(25, 1, 1, "[CITY] Z\xFCrich")));  // the desktop's layout is US
  Target target("84101 ");
  ASSERT_TRUE(Focused(target));
  ASSERT_TRUE(visibleWindows("^Orvex 2000 Notice$").isEmpty()) << Boxes();

  HotKey(25);

  ASSERT_TRUE(waitUntil([] { return visibleWindows("^Orvex 2000 Notice$").size() == 1; }, 15000));
  EXPECT_TRUE(Poll(
      [] {
        return FindInApps({}, [](AtspiAccessible* a) {
                 return NameOf(a).rfind("Nothing was typed because the desktop's keyboard layout has no key", 0) == 0;
               }) != nullptr;
      },
      15000));
  // The decision comes before any key: the field never changed.
  EXPECT_EQ(target.field(1), "");
  EXPECT_EQ(target.field(2), "");
}

}  // namespace
}  // namespace orvex::gnome

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The targets are Wayland-native programs.
  qputenv("QT_QPA_PLATFORM", "wayland");
  atspi_init();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
