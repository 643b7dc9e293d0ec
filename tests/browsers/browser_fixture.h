#pragma once
// The two browsers on a local form page that reports its fields in its window
// title (a ZIP input, a "City, State" input, a textarea and an editable
// section), and the user's keys, on X11 (xdotool) or sway (wtype), as
// run_browsers.sh sets the session up. The page's address gives the ZIP
// input's text, and may give the city input's and the textarea's, the field
// to start in (focus) and the caret's place there (caret).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <string>

#include "wayland/wayland_fixture.h"

namespace orvex::browsers {

using desktop::waitUntil;

inline const char* const FormPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>loading</title></head>
<body>
<input id="zip" aria-label="ZIP" autocomplete="off">
<input id="city" aria-label="City, State" autocomplete="off">
<textarea id="area" aria-label="Notes" autocomplete="off"></textarea>
<div id="ce" contenteditable="true" aria-label="Editable"></div>
<script>
const $ = id => document.getElementById(id);
function report() {
  document.title = 'n=' + loaded + '|zip=' + $('zip').value + '|city=' + $('city').value +
    '|area=' + $('area').value + '|ce=' + $('ce').innerText.trim() + '|t=' + last + '|s=' + shown + '|k=' + keyed + '|';
}
// Set once the page has been painted, and once a key has reached it: a
// browser that has just loaded the page may still pass the first keys to
// its own window rather than to the page.
let shown = 0, keyed = 0;
addEventListener('keydown', e => { if (e.key === 'Shift' && !keyed) { keyed = 1; report(); } });
// When the page took in its last character (ms since the epoch): browsers
// pass title changes on to the desktop late and in batches.
let last = 0;
// Tells one load of the page from the next (a count in session storage
// did not always survive a reload in Chromium).
const loaded = Math.round(performance.timeOrigin);
const q = new URLSearchParams(location.search);
for (const id of ['zip', 'city', 'area']) $(id).value = q.get(id) || '';
$('ce').textContent = '';
for (const e of document.querySelectorAll('input,textarea,[contenteditable]'))
  e.addEventListener('input', () => { last = Date.now(); report(); });
const start = $(q.get('focus') || 'zip');
start.focus();
if (q.has('caret')) start.setSelectionRange(+q.get('caret'), +q.get('caret'));
report();
requestAnimationFrame(() => setTimeout(() => { shown = 1; report(); }, 0));
</script>
</body></html>
)";

inline bool OnSway() { return !qEnvironmentVariableIsEmpty("SWAYSOCK"); }

// A key combination as the user presses it ("ctrl+shift+z").
inline bool Key(const QString& combination) {
  if (!OnSway()) return desktop::output("xdotool", {"key", "--clearmodifiers", combination}).has_value();
  QStringList parts = combination.split('+');
  const QString key = parts.takeLast();
  return wayland::Keys(parts, key);
}

// The titles of the desktop's windows.
inline QStringList Titles() {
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

// The form's report in a window title, "" when no window shows the form:
// the one whose ZIP input starts with zip.
inline QString FormTitle(const QString& zip) {
  for (const QString& t : Titles())
    if (t.startsWith("n=") && t.contains("|zip=" + zip)) return t;
  return {};
}

inline bool BoxShown(const QString& title) { return Titles().contains(title); }

enum class Kind { Firefox, Chromium, ChromiumAccessible };

// One browser on the form page. A browser that cannot start fails the test
// with what it said.
class Browser {
 public:
  // query: more of the page's address ("&area=...").
  Browser(Kind kind, const QString& dir, const QString& zip, const QString& query = {}) : kind_(kind), zip_(zip) {
    QFile page(dir + "/form.html");
    if (!page.exists() && page.open(QIODevice::WriteOnly)) page.write(FormPage);
    page.close();
    const QString url = QUrl::fromLocalFile(dir + "/form.html").toString() + "?zip=" + zip + query;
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
      // A new profile for each start, on Chromium's defaults: the processes
      // of one killed a moment ago may still hold the last one, and a start
      // on a profile in use hands its page over and ends.
      static int starts = 0;
      args << "--user-data-dir=" + dir + "/chromium-" + zip + "-" + QString::number(++starts);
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
  // typedInto: the test types into the page, which must then take keys.
  // (Chromium started on sway right after such a check, with the checking
  // key's one-key keymap the seat's last, ended at times.)
  bool ready(std::string& why, bool typedInto = true) {
    if (!process_.waitForStarted(10000)) {
      why = program_.toStdString() + " could not be started: " + process_.errorString().toStdString();
      return false;
    }
    if (waitUntil([this] { return process_.state() != QProcess::Running || FormTitle(zip_).contains("|s=1|"); }, 90000) &&
        process_.state() == QProcess::Running) {
      if (!typedInto || keysReachThePage()) return true;
      why = program_.toStdString() + " did not pass a key to its page";
      return false;
    }
    why = program_.toStdString() + (process_.state() == QProcess::Running ? " showed no form page in time" : " ended") +
          "; it said:\n" + QString::fromLocal8Bit(process_.readAll()).right(4000).toStdString();
    return false;
  }
  QString title() const { return FormTitle(zip_); }
  // Reloads the page (fields as at the start) and waits for it.
  bool reload() {
    // The title can be missing for a moment (sway's tree read while the
    // browser renames its window): a missing one would be taken for the
    // page before the reload, and the press made into a page about to go.
    QString load;
    if (!waitUntil([&] { return !(load = title().section('|', 0, 0)).isEmpty(); }, 10000)) return false;
    return Key("F5") && waitUntil([&] {
             const QString now = title();
             return !now.isEmpty() && now.section('|', 0, 0) != load && now.contains("|s=1|");
           }, 30000) && keysReachThePage();
  }

 private:
  // Shift, pressed until the page has seen it (each press once it had time
  // to arrive: a press the browser dropped is not waited for forever).
  bool keysReachThePage() {
    for (int i = 0; i < 20; ++i) {
      if (!Key("Shift_L")) return false;
      if (waitUntil([&] { return title().contains("|k=1|"); }, 500)) return true;
    }
    return false;
  }
  Kind kind_;
  QString zip_;
  QString program_;
  QProcess process_;
};

}  // namespace orvex::browsers
