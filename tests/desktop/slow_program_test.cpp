// A press must not go silent because a program on the accessibility bus is
// slow to answer.
#include "platform/atspi/atspi_common.h"  // GLib before Qt
#include "platform/atspi/atspi_control_text.h"
#include "platform/atspi/atspi_focus_text.h"
#include "platform/x11/x11_focus.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include "desktop/desktop_support.h"

namespace orvex::platform {
namespace {

using desktop::Target;
using desktop::waitFor;

// The program's application object on the bus, or null.
GRef<AtspiAccessible> AppOf(qint64 pid) {
  GRef<AtspiAccessible> desktop(atspi_get_desktop(0));
  GError* err = nullptr;
  const gint apps = desktop ? atspi_accessible_get_child_count(desktop.get(), &err) : 0;
  clearError(err);
  for (gint i = 0; i < apps; ++i) {
    GRef<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, &err));
    clearError(err);
    if (app && processOf(app.get()) == static_cast<guint>(pid)) return app;
  }
  return nullptr;
}

bool OnTheBus(qint64 pid) { return AppOf(pid) != nullptr; }

// A busy program with a large window and no focused field answers each call
// late but within the bus timeout: searching its hundreds of objects one late
// answer after another took tens of seconds, with nothing on the screen. The
// read now gives up within its bound of the searches.
// The reader of Wayland desktops and the one of X11.
TEST(SlowProgram, CannotHoldTheReadUp) {
  X11Focus focus;
  AtspiFocusText focusText;
  AtspiControlText controlText(&focus);
  controlText.usePrimarySelection = false;
  ASSERT_TRUE(waitFor([&] { return focusText.busAvailable() && controlText.busAvailable(); }));
  qputenv("ORVEX_TARGET_BUSY", "1");
  Target target;
  qunsetenv("ORVEX_TARGET_BUSY");
  ASSERT_TRUE(target.ready());
  ASSERT_TRUE(waitFor([&] { return OnTheBus(target.pid()); }, 15000));
  for (ControlTextReader* reader : {static_cast<ControlTextReader*>(&focusText), static_cast<ControlTextReader*>(&controlText)}) {
    SCOPED_TRACE(reader == &focusText ? "Wayland's reader" : "X11's reader");
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(reader->read(target.window()));
    // The searches' bound, and one call's timeout beyond it at most for each
    // of the few steps that follow (the program's kind, its name).
    EXPECT_LT(took.elapsed(), std::chrono::milliseconds(MaxSearchTime).count() + 3000);
  }
}

// The target's window on the bus (its program's first window).
GRef<AtspiAccessible> WindowOf(qint64 pid) {
  GRef<AtspiAccessible> app = AppOf(pid);
  GError* err = nullptr;
  GRef<AtspiAccessible> window(app ? atspi_accessible_get_child_at_index(app.get(), 0, &err) : nullptr);
  clearError(err);
  return window;
}

// Waits for the window announcement `member` on the accessibility bus's
// connection, handing what comes before it to libatspi (which holds it back
// until its next call, none being made here). `dropped`: the announcement
// itself is taken off the connection and never handed on; otherwise it is
// handed on too.
bool HandOnUntil(const char* member, bool dropped) {
  DBusConnection* bus = atspi_get_a11y_bus();
  QDeadlineTimer deadline(5000);
  while (!deadline.hasExpired()) {
    dbus_connection_read_write(bus, 20);
    while (DBusMessage* m = dbus_connection_borrow_message(bus)) {
      const bool it = dbus_message_is_signal(m, "org.a11y.atspi.Event.Window", member);
      dbus_connection_return_message(bus, m);
      if (it && dropped) {
        dbus_message_unref(dbus_connection_pop_message(bus));
        return true;
      }
      dbus_connection_dispatch(bus);
      if (it) return true;
    }
  }
  return false;
}

// A read asks the bus about the windows it heard of, and each call on the
// bus also hands the announcements libatspi held back to the reader, which
// drops the windows they say are gone. One press into Chromium on sway
// crashed the program that way: the active window, asked whether it still
// was, answered yes, the deactivation handed over with the answer dropped
// it, and the search went on with no window. Here the window of a program
// that shows nothing focused turns away and back, and the read starts with
// the deactivation held back and the activation that followed it not heard.
TEST(SlowProgram, WindowDroppedWhileAskedDoesNotEndTheRead) {
  AtspiFocusText focusText;
  ASSERT_TRUE(waitFor([&] { return focusText.busAvailable(); }));
  Target away(QString(), false);  // off the bus: the turn to it is announced only as a deactivation
  ASSERT_TRUE(away.ready());
  qputenv("ORVEX_TARGET_UNFOCUSED", "1");
  Target target;
  qunsetenv("ORVEX_TARGET_UNFOCUSED");
  ASSERT_TRUE(target.ready());
  ASSERT_TRUE(waitFor([&] { return OnTheBus(target.pid()); }, 15000));
  GRef<AtspiAccessible> window = WindowOf(target.pid());
  ASSERT_TRUE(window);
  int activations = 0;
  struct Listening {
    AtspiEventListener* listener;
    ~Listening() { stopListening(listener); }
  } counting{listenToFocus(
      [](AtspiEvent* event, void* count) {
        bool activated = false;
        if (event->source && isWindowEvent(event, activated) && activated) ++*static_cast<int*>(count);
        g_boxed_free(ATSPI_TYPE_EVENT, event);
      },
      &activations)};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // The reader hears of the window's activation.
    const int before = activations;
    ASSERT_TRUE(desktop::run("xdotool", {"windowfocus", QString::number(away.window())}));
    ASSERT_TRUE(waitFor([&] { return !hasState(window.get(), ATSPI_STATE_ACTIVE); }));
    ASSERT_TRUE(desktop::run("xdotool", {"windowfocus", QString::number(target.window())}));
    ASSERT_TRUE(waitFor([&] { return activations > before; }));
    // The window turns away, and back before the reader hears of it: the
    // deactivation is held back, the activation still to come.
    ASSERT_TRUE(desktop::run("xdotool", {"windowfocus", QString::number(away.window())}));
    ASSERT_TRUE(HandOnUntil("Deactivate", false));
    ASSERT_TRUE(desktop::run("xdotool", {"windowfocus", QString::number(target.window())}));
    ASSERT_TRUE(HandOnUntil("Activate", true));
    EXPECT_FALSE(focusText.read(target.window()));
  }
}

}  // namespace
}  // namespace orvex::platform
