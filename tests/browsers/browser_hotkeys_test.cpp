// The typing aid in the two browsers people use (Debian's firefox-esr and
// chromium), on their default profiles, on X11 (Xvfb with openbox, the
// program's own key grab) and on sway (the compositor's key binding runs
// `orvex --hotkey N`), as run_browsers.sh sets them up.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdio>
#include <utility>

#include "browsers/browser_fixture.h"
#include "desktop/desktop_support.h"

namespace orvex::browsers {
namespace {

using desktop::HotKeySection;
using desktop::waitUntil;

constexpr int CtrlShiftA = 0, CtrlShiftX = 23, CtrlShiftZ = 25;

class BrowserHotKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    QByteArray ini = HotKeySection(CtrlShiftZ, 1, 1, "<TAB>[CITY], [STATE]");
    ini += HotKeySection(CtrlShiftA, 2, 1, "<TAB>[CITY], [STATE]<TAB>[ZIP]");
    ini += HotKeySection(CtrlShiftX, 1, 1, "; [CITY], [STATE]");
    ASSERT_TRUE(orvex.start(ini, [] { return BoxShown("Orvex 2000"); }));
  }
  QString dir() const { return orvex.path(""); }

  desktop::SessionOrvex orvex;
};

constexpr int Rounds = 3;
const char* const Filled = "|zip=84101|city=Salt Lake City, UT|area=|ce=|";

// The field hot key reads "84101" from the ZIP input and types the format.
void FieldHotKeyRounds(Browser& browser, const desktop::SessionOrvex& orvex) {
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE(round);
    if (round > 0) {
      ASSERT_TRUE(browser.reload()) << browser.title().toStdString();
    }
    ASSERT_TRUE(Key("ctrl+shift+z"));
    // A browser just started exposes its page on the accessibility bus only
    // a while after it is asked (slower on a loaded machine), and a press
    // before that rightly gets the notice: the first round may press once
    // more after closing it. Later rounds may not.
    if (round == 0 && waitUntil([&] { return browser.title().contains(Filled) || BoxShown("Orvex 2000 Error"); },
                                20000) &&
        BoxShown("Orvex 2000 Error")) {
      ASSERT_TRUE(Key("Return"));
      ASSERT_TRUE(waitUntil([] { return !BoxShown("Orvex 2000 Error"); }, 10000));
      ASSERT_TRUE(Key("ctrl+shift+z"));
    }
    EXPECT_TRUE(waitUntil([&] { return browser.title().contains(Filled); }, 20000))
        << browser.title().toStdString() << (BoxShown("Orvex 2000 Error") ? " (error box shown)" : "") << orvex.ended();
    if (::testing::Test::HasFailure()) return;
  }
}

// The clipboard hot key, its <TAB>s going through the form. The ZIP code is
// copied from the ZIP input in the browser and pasted into the next field
// (which shows that the clipboard holds it); the hot key is pressed there.
void ClipboardHotKey(Browser& browser, const desktop::SessionOrvex& orvex) {
  // A loaded browser on sway sometimes takes the paste before the Tab: the
  // user's part is tried again on a fresh page (the hot key is pressed once).
  const auto pasted = [&] { return browser.title().contains("|zip=84101|city=84101|area=|"); };
  for (int attempt = 0; attempt < 3 && !pasted(); ++attempt) {
    ASSERT_TRUE(browser.reload());
    ASSERT_TRUE(Key("ctrl+a") && Key("ctrl+c") && Key("Tab") && Key("ctrl+v"));
    waitUntil(pasted, 10000);
  }
  ASSERT_TRUE(pasted()) << browser.title().toStdString();
  ASSERT_TRUE(Key("ctrl+shift+a"));
  EXPECT_TRUE(waitUntil([&] { return browser.title().contains("|zip=84101|city=84101|area=Salt Lake City, UT|ce=84101|"); }, 20000))
      << browser.title().toStdString() << (BoxShown("Orvex 2000 Error") ? " (error box shown)" : "") << orvex.ended();
}

TEST_F(BrowserHotKeys, Firefox) {
  Browser firefox(Kind::Firefox, dir(), "84101");
  std::string why;
  ASSERT_TRUE(firefox.ready(why)) << why;
  FieldHotKeyRounds(firefox, orvex);
  ClipboardHotKey(firefox, orvex);
}

TEST_F(BrowserHotKeys, ChromiumStartedForAssistiveTechnology) {
  Browser chromium(Kind::ChromiumAccessible, dir(), "84101");
  std::string why;
  ASSERT_TRUE(chromium.ready(why)) << why;
  FieldHotKeyRounds(chromium, orvex);
  ClipboardHotKey(chromium, orvex);
}

// Chromium on its defaults shows no page to an assistive technology: the field
// is read through the keyboard (its text up to the caret selected, taken from
// the primary selection, the caret put back), and the place is typed after
// the ZIP code; what the user had on the clipboard stays there. The field was
// tabbed into just before the first press, so on sway that selection's offer
// may still be on its way when the keys' own comes.
TEST_F(BrowserHotKeys, ChromiumOnItsDefaultsIsReadThroughTheKeyboard) {
  constexpr int Presses = 5;
  Browser chromium(Kind::Chromium, dir(), "84101", "&city=kept");
  std::string why;
  ASSERT_TRUE(chromium.ready(why)) << why;
  // The user's clipboard: the city input's text, copied (Tab selects it all);
  // then the caret back at the end of the ZIP code.
  ASSERT_TRUE(Key("Tab") && Key("ctrl+c") && Key("shift+Tab") && Key("End"));
  int right = 0;
  for (int press = 0; press < Presses; ++press) {
    SCOPED_TRACE(press);
    if (press > 0) {
      ASSERT_TRUE(chromium.reload()) << chromium.title().toStdString();
    }
    ASSERT_TRUE(Key("ctrl+shift+x"));
    const bool typed = waitUntil([&] { return chromium.title().contains("|zip=84101; Salt Lake City, UT|city=kept|"); }, 20000);
    EXPECT_TRUE(typed) << chromium.title().toStdString() << (BoxShown("Orvex 2000 Error") ? " (error box shown)" : "")
                       << orvex.ended();
    right += typed;
    if (!typed && BoxShown("Orvex 2000 Error")) {
      ASSERT_TRUE(Key("Return"));
      ASSERT_TRUE(waitUntil([] { return !BoxShown("Orvex 2000 Error"); }, 10000));
    }
  }
  std::printf("Chromium on its defaults: %d/%d presses right\n", right, Presses);
  // The clipboard still holds the user's text: pasted into the editable section.
  ASSERT_TRUE(Key("Tab") && Key("Tab") && Key("Tab") && Key("ctrl+v"));
  EXPECT_TRUE(waitUntil([&] { return chromium.title().contains("|ce=kept|"); }, 10000)) << chromium.title().toStdString();
}

// A textarea whose text goes on after the caret: the place goes in at the
// caret and the rest stays as it was.
TEST_F(BrowserHotKeys, ChromiumOnItsDefaultsTypesAtTheCaretOfATextarea) {
  Browser chromium(Kind::Chromium, dir(), "area", "&area=Ship%20to%2084101%20today&focus=area&caret=13");
  std::string why;
  ASSERT_TRUE(chromium.ready(why)) << why;
  ASSERT_TRUE(Key("ctrl+shift+x"));
  EXPECT_TRUE(waitUntil([&] { return chromium.title().contains("|area=Ship to 84101; Salt Lake City, UT today|"); }, 20000))
      << chromium.title().toStdString() << (BoxShown("Orvex 2000 Error") ? " (error box shown)" : "") << orvex.ended();
}

// A program off the accessibility bus (as a terminal is) in front of a
// Chromium on its defaults, the window the bus saw active last: the keys that
// read a Chromium field are not pressed there, the notice says the field
// could not be read, and the field keeps its text with nothing selected (a
// key typed afterwards goes after it).
TEST_F(BrowserHotKeys, AProgramOffTheBusInFrontOfChromiumGetsNoKeys) {
  Browser chromium(Kind::Chromium, dir(), "84101");
  std::string why;
  ASSERT_TRUE(chromium.ready(why)) << why;
  desktop::Target target("84101", /*accessible=*/false);
  ASSERT_TRUE(target.ready());
  const auto targetFocused = [&] {
    if (OnSway()) return waitUntil([] { return wayland::SwayWindow("Orvex typing target", true); }, 15000);
    return desktop::run("xdotool", {"windowfocus", "--sync", QString::number(target.window())});
  };
  ASSERT_TRUE(targetFocused());

  ASSERT_TRUE(Key("ctrl+shift+x"));
  ASSERT_TRUE(waitUntil([] { return BoxShown("Orvex 2000 Error"); }, 20000)) << orvex.ended();
  ASSERT_TRUE(Key("Return"));
  ASSERT_TRUE(waitUntil([] { return !BoxShown("Orvex 2000 Error"); }, 10000));
  ASSERT_TRUE(targetFocused());
  ASSERT_TRUE(Key("x"));
  EXPECT_TRUE(target.fieldIs(1, "84101x", 10000)) << target.field(1).toStdString();
  EXPECT_TRUE(chromium.title().contains("|zip=84101|city=|")) << chromium.title().toStdString();
}

// Where the read finds no ZIP code (Chromium on its defaults, a field
// without one), the error says so and nothing is typed, even with a Firefox
// in the background whose ZIP input holds a ZIP code.
TEST_F(BrowserHotKeys, ChromiumDefaultsWithFirefoxInTheBackground) {
  Browser firefox(Kind::Firefox, dir(), "84101");
  std::string why;
  ASSERT_TRUE(firefox.ready(why, false)) << why;
  Browser chromium(Kind::Chromium, dir(), "none");
  ASSERT_TRUE(chromium.ready(why, false)) << why;
  ASSERT_TRUE(waitUntil([&] { return chromium.title().contains("|zip=none|city=|area=|ce=|"); }));

  ASSERT_TRUE(Key("ctrl+shift+z"));
  EXPECT_TRUE(waitUntil([] { return BoxShown("Orvex 2000 Error"); }, 20000)) << orvex.ended();
  EXPECT_TRUE(chromium.title().contains("|zip=none|city=|area=|ce=|")) << chromium.title().toStdString();
  EXPECT_TRUE(firefox.title().contains("|zip=84101|city=|area=|ce=|")) << firefox.title().toStdString();
}

// Whether the program's ZIP entry box has the keyboard.
bool EntryBoxFocused() {
  if (OnSway()) return wayland::SwayWindow("Zip Entry", true);
  const auto name = desktop::output("xdotool", {"getwindowfocus", "getwindowname"});
  return name && name->trimmed() == "Zip Entry";
}

// Key It In (the ZIP code typed into the program's entry box) from Firefox, a
// GTK program and Wayland-native on sway, in the show methods that keep a
// window. The box goes and Firefox takes the keyboard back some time later:
// a format starting with <TAB> lands whole in the next field only if the
// typing waited for that.
TEST(BrowserKeyItIn, FirefoxGetsTheWholeExpansionInEveryShowMethod) {
  constexpr int CtrlShiftK = 10;
  for (const auto& [method, name] : {std::pair{3, "normal window"}, std::pair{2, "always on top"}}) {
    SCOPED_TRACE(name);
    desktop::SessionOrvex orvex;
    const QByteArray ini = QStringLiteral("[Preferences]\nShow Method=%1\n\n").arg(method).toLatin1() +
                           HotKeySection(CtrlShiftK, 3, 1, "<TAB>[CITY], [STATE]");
    ASSERT_TRUE(orvex.start(ini, [] { return BoxShown("Orvex 2000"); }));
    // Its own ZIP input text, so that its profile is its own too.
    const QString mark = QStringLiteral("keyed%1").arg(method);
    Browser firefox(Kind::Firefox, orvex.path(""), mark);
    std::string why;
    ASSERT_TRUE(firefox.ready(why)) << why;
    for (int round = 0; round < Rounds; ++round) {
      SCOPED_TRACE(round);
      if (round > 0) {
        ASSERT_TRUE(firefox.reload()) << firefox.title().toStdString();
      }
      ASSERT_TRUE(Key("ctrl+shift+k"));
      ASSERT_TRUE(waitUntil(EntryBoxFocused, 20000)) << "no ZIP entry box with the keyboard";
      for (const char* key : {"8", "4", "1", "0", "1", "Return"}) ASSERT_TRUE(Key(key));
      EXPECT_TRUE(waitUntil([&] { return firefox.title().contains("|zip=" + mark + "|city=Salt Lake City, UT|"); },
                            20000))
          << firefox.title().toStdString() << (BoxShown("Orvex 2000 Notice") ? " (notice shown)" : "") << orvex.ended();
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace orvex::browsers

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
