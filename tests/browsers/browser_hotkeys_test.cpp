// The typing aid in the two browsers people use (Debian's firefox-esr and
// chromium), on their default profiles, on X11 (Xvfb with openbox, the
// program's own key grab) and on sway (the compositor's key binding runs
// `orvex --hotkey N`), as run_browsers.sh sets them up. A local form page
// reports its fields in its title: a ZIP input, a "City, State" input, a
// textarea and an editable section.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <memory>

#include "wayland/wayland_fixture.h"

namespace orvex::browsers {
namespace {

using desktop::HotKeySection;
using desktop::waitUntil;

constexpr int CtrlShiftA = 0, CtrlShiftZ = 25;

const char* const FormPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>loading</title></head>
<body>
<input id="zip" aria-label="ZIP" autocomplete="off">
<input id="city" aria-label="City, State" autocomplete="off">
<textarea id="area" aria-label="Notes" autocomplete="off"></textarea>
<div id="ce" contenteditable="true" aria-label="Editable"></div>
<script>
const $ = id => document.getElementById(id);
function report() {
  document.title = 'n=' + sessionStorage.n + '|zip=' + $('zip').value + '|city=' + $('city').value +
    '|area=' + $('area').value + '|ce=' + $('ce').innerText.trim() + '|';
}
sessionStorage.n = (Number(sessionStorage.n) || 0) + 1;
$('zip').value = new URLSearchParams(location.search).get('zip') || '';
for (const id of ['city', 'area']) $(id).value = '';
$('ce').textContent = '';
for (const e of document.querySelectorAll('input,textarea,[contenteditable]')) e.addEventListener('input', report);
$('zip').focus();
report();
</script>
</body></html>
)";

bool OnSway() { return !qEnvironmentVariableIsEmpty("SWAYSOCK"); }

// A key combination as the user presses it ("ctrl+shift+z").
bool Key(const QString& combination) {
  if (!OnSway()) return desktop::output("xdotool", {"key", "--clearmodifiers", combination}).has_value();
  QStringList parts = combination.split('+');
  const QString key = parts.takeLast();
  return wayland::Keys(parts, key);
}

// The titles of the desktop's windows.
QStringList Titles() {
  QStringList titles;
  if (!OnSway()) {
    if (auto ids = desktop::output("xdotool", {"search", "--onlyvisible", "--name", "."}))
      for (const QString& id : ids->split('\n', Qt::SkipEmptyParts))
        if (auto name = desktop::output("xdotool", {"getwindowname", id})) titles << name->trimmed();
    return titles;
  }
  auto out = desktop::output("swaymsg", {"-r", "-t", "get_tree"});
  if (!out) return titles;
  std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
    if (node.value("pid").toInt() > 0) titles << node.value("name").toString();
    for (const char* kids : {"nodes", "floating_nodes"})
      for (const QJsonValue& kid : node.value(kids).toArray()) walk(kid.toObject());
  };
  walk(QJsonDocument::fromJson(out->toUtf8()).object());
  return titles;
}

// The form's report in a window title, "" when no window shows the form.
QString FormTitle(const QString& zip) {
  for (const QString& t : Titles())
    if (t.startsWith("n=") && t.contains("|zip=" + zip + "|")) return t;
  return {};
}

bool BoxShown(const QString& title) { return Titles().contains(title); }

enum class Kind { Firefox, Chromium, ChromiumAccessible };

// One browser on the form page. A browser that cannot start fails the test
// with what it said.
class Browser {
 public:
  Browser(Kind kind, const QString& dir, const QString& zip) : kind_(kind), zip_(zip) {
    QFile page(dir + "/form.html");
    if (!page.exists() && page.open(QIODevice::WriteOnly)) page.write(FormPage);
    page.close();
    const QString url = QUrl::fromLocalFile(dir + "/form.html").toString() + "?zip=" + zip;
    QStringList args;
    if (kind == Kind::Firefox) {
      program_ = "firefox-esr";
      // A profile of its own (the second browser of a test may be another
      // Firefox), with Firefox's defaults except the first-run page, which
      // would open in front of the form.
      const QString profile = dir + "/firefox-" + zip;
      QDir().mkpath(profile);
      QFile prefs(profile + "/user.js");
      if (prefs.open(QIODevice::WriteOnly))
        prefs.write("user_pref(\"datareporting.policy.firstRunURL\", \"\");\n"
                    "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                    "user_pref(\"browser.aboutwelcome.enabled\", false);\n");
      args << "--no-remote" << "--profile" << profile << url;
    } else {
      program_ = "chromium";
      // The network is closed to the tests: nothing in the background.
      args << "--no-first-run" << "--no-default-browser-check" << "--disable-background-networking"
           << "--disable-component-update" << "--disable-sync" << "--password-store=basic";
      if (kind == Kind::ChromiumAccessible) args << "--force-renderer-accessibility";
      args << url;
    }
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(program_, args);
  }
  ~Browser() {
    process_.kill();
    process_.waitForFinished(10000);
  }
  // Waits for the form; false with the reason when the browser did not start.
  bool ready(std::string& why) {
    if (!process_.waitForStarted(10000)) {
      why = program_.toStdString() + " could not be started: " + process_.errorString().toStdString();
      return false;
    }
    if (waitUntil([this] { return process_.state() != QProcess::Running || !FormTitle(zip_).isEmpty(); }, 90000) &&
        process_.state() == QProcess::Running)
      return true;
    why = program_.toStdString() + (process_.state() == QProcess::Running ? " showed no form page in time" : " ended") +
          "; it said:\n" + QString::fromLocal8Bit(process_.readAll()).right(4000).toStdString();
    return false;
  }
  QString title() const { return FormTitle(zip_); }
  // Reloads the page (fields as at the start) and waits for it.
  bool reload() {
    const QString before = title();
    const int n = before.section('|', 0, 0).mid(2).toInt();
    return Key("F5") && waitUntil([&] { return title().startsWith(QString("n=%1|").arg(n + 1)); }, 30000);
  }

 private:
  Kind kind_;
  QString zip_;
  QString program_;
  QProcess process_;
};

class BrowserHotKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    QByteArray ini = HotKeySection(CtrlShiftZ, 1, 1, "<TAB>[CITY], [STATE]");
    ini += HotKeySection(CtrlShiftA, 2, 1, "<TAB>[CITY], [STATE]<TAB>[ZIP]");
    ASSERT_TRUE(orvex.start(ini, [] { return BoxShown("Orvex 2000"); }));
  }
  QString dir() const { return orvex.path(""); }

  desktop::SessionOrvex orvex;
};

constexpr int Rounds = 3;
const char* const Filled = "|zip=84101|city=Salt Lake City, UT|area=|ce=|";

// The field hot key reads "84101" from the ZIP input and types the format.
void FieldHotKeyRounds(Browser& browser) {
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE(round);
    if (round > 0) {
      ASSERT_TRUE(browser.reload()) << browser.title().toStdString();
    }
    ASSERT_TRUE(Key("ctrl+shift+z"));
    EXPECT_TRUE(waitUntil([&] { return browser.title().contains(Filled); }, 20000))
        << browser.title().toStdString() << (BoxShown("Orvex 2000 Error") ? " (error box shown)" : "");
    if (::testing::Test::HasFailure()) return;
  }
}

// The clipboard hot key, its <TAB>s going through the form. The ZIP code is
// copied from the ZIP input in the browser and pasted into the next field
// (which shows that the clipboard holds it); the hot key is pressed there.
void ClipboardHotKey(Browser& browser) {
  ASSERT_TRUE(browser.reload());
  ASSERT_TRUE(Key("ctrl+a") && Key("ctrl+c") && Key("Tab") && Key("ctrl+v"));
  ASSERT_TRUE(waitUntil([&] { return browser.title().contains("|zip=84101|city=84101|area=|"); }, 20000))
      << browser.title().toStdString();
  ASSERT_TRUE(Key("ctrl+shift+a"));
  EXPECT_TRUE(waitUntil([&] { return browser.title().contains("|zip=84101|city=84101|area=Salt Lake City, UT|ce=84101|"); }, 20000))
      << browser.title().toStdString() << (BoxShown("Orvex 2000 Error") ? " (error box shown)" : "");
}

TEST_F(BrowserHotKeys, Firefox) {
  Browser firefox(Kind::Firefox, dir(), "84101");
  std::string why;
  ASSERT_TRUE(firefox.ready(why)) << why;
  FieldHotKeyRounds(firefox);
  ClipboardHotKey(firefox);
}

TEST_F(BrowserHotKeys, ChromiumStartedForAssistiveTechnology) {
  Browser chromium(Kind::ChromiumAccessible, dir(), "84101");
  std::string why;
  ASSERT_TRUE(chromium.ready(why)) << why;
  FieldHotKeyRounds(chromium);
  ClipboardHotKey(chromium);
}

// Chromium on its defaults shows no page to an assistive technology: the
// clipboard hot key types, the field hot key says so and types nothing, even
// with a Firefox in the background whose ZIP input holds a ZIP code.
TEST_F(BrowserHotKeys, ChromiumDefaultsWithFirefoxInTheBackground) {
  Browser firefox(Kind::Firefox, dir(), "84101");
  std::string why;
  ASSERT_TRUE(firefox.ready(why)) << why;
  Browser chromium(Kind::Chromium, dir(), "none");
  ASSERT_TRUE(chromium.ready(why)) << why;
  ASSERT_TRUE(waitUntil([&] { return chromium.title().contains("|zip=none|city=|area=|ce=|"); }));

  ASSERT_TRUE(Key("ctrl+shift+z"));
  EXPECT_TRUE(waitUntil([] { return BoxShown("Orvex 2000 Error"); }, 20000));
  EXPECT_TRUE(chromium.title().contains("|zip=none|city=|area=|ce=|")) << chromium.title().toStdString();
  EXPECT_TRUE(firefox.title().contains("|zip=84101|city=|area=|ce=|")) << firefox.title().toStdString();
}

}  // namespace
}  // namespace orvex::browsers

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
