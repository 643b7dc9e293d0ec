// `orvex --hotkey N` and a second start on X11, against the real program:
// the command is what a desktop's keyboard shortcut runs, so the shortcut's
// keys may still be held when it arrives.
#include <gtest/gtest.h>

#include "desktop/desktop_support.h"
#include "desktop_hotkeys/orvex_fixture.h"

namespace orvex::desktop {
namespace {

// `orvex ARGS` with the running program's environment: exit status.
int Orvex(OrvexProgram& orvex, const QStringList& args, QString* err = nullptr) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", orvex.path("run"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(ORVEX_EXE), args);
  if (!p.waitForFinished(20000)) return -1;
  if (err) *err = QString::fromLocal8Bit(p.readAllStandardError());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(TriggerOnX11, HotKeyCommandTypesOnceTheShortcutKeysAreLetGo) {
  OrvexProgram orvex;
  orvex.writeIni(HotKeySection(3, 1, 1, "[CITY], [STATE]<TAB>[ZIP]"));
  ASSERT_TRUE(orvex.start());
  Target target("84101 ");
  ASSERT_TRUE(target.ready());

  // A desktop shortcut still held: typing waits until it is let go, so that
  // no typed letter turns into a Ctrl+Shift combination.
  ASSERT_TRUE(run("xdotool", {"keydown", "ctrl+shift"}));
  QString err;
  ASSERT_EQ(Orvex(orvex, {"--hotkey", "3"}, &err), 0) << err.toStdString();
  ASSERT_TRUE(run("xdotool", {"keyup", "ctrl+shift"}));

  EXPECT_TRUE(target.fieldIs(2, "84101", 15000)) << target.field(2).toStdString();
  EXPECT_EQ(target.field(1), "84101 Salt Lake City, UT");
  EXPECT_EQ(Orvex(orvex, {"--hotkey", "24"}, &err), 1);  // defined by nobody
  EXPECT_TRUE(err.contains("not in use")) << err.toStdString();
  // A desktop's key binding shows nobody that error: the program says it.
  EXPECT_TRUE(waitUntil([] { return visibleWindows("^Orvex 2000 Notice$").size() == 1; }, 15000));
}

TEST(TriggerOnX11, SecondStartCallsTheRunningWindowUpWithoutItsBox) {
  OrvexProgram orvex;
  orvex.writeIni("");
  ASSERT_TRUE(orvex.start());
  QString err;
  EXPECT_EQ(Orvex(orvex, {}, &err), 0) << err.toStdString();
  // Ended by itself: the "already running" box, which waits for its OK, was
  // not shown.
  EXPECT_TRUE(orvex.running());
}

TEST(TriggerOnX11, WaylandSessionWithoutTheWaylandServicesSaysWhatIsMissing) {
  // A Wayland session whose compositor cannot be reached (or lacks the
  // virtual keyboard): the program runs on Xwayland and says so, once.
  OrvexProgram orvex;
  orvex.writeIni("");
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  qunsetenv("QT_QPA_PLATFORM");  // the program chooses
  qputenv("WAYLAND_DISPLAY", "orvex-no-such-compositor");
  const bool started = orvex.start();
  qunsetenv("WAYLAND_DISPLAY");
  qputenv("QT_QPA_PLATFORM", platform);
  ASSERT_TRUE(started);
  EXPECT_TRUE(waitUntil([] { return visibleWindows("^Orvex 2000 Notice$").size() == 1; }, 15000));
}

}  // namespace
}  // namespace orvex::desktop
