// A press must not go silent because a program on the accessibility bus is
// slow to answer.
#include "platform/atspi/atspi_common.h"  // GLib before Qt
#include "platform/atspi/atspi_control_text.h"
#include "platform/atspi/atspi_focus_text.h"
#include "platform/x11/x11_focus.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "desktop/desktop_support.h"

namespace orvex::platform {
namespace {

using desktop::Target;
using desktop::waitFor;

bool OnTheBus(qint64 pid) {
  GRef<AtspiAccessible> desktop(atspi_get_desktop(0));
  GError* err = nullptr;
  const gint apps = desktop ? atspi_accessible_get_child_count(desktop.get(), &err) : 0;
  clearError(err);
  for (gint i = 0; i < apps; ++i) {
    GRef<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, &err));
    clearError(err);
    if (app && processOf(app.get()) == static_cast<guint>(pid)) return true;
  }
  return false;
}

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

}  // namespace
}  // namespace orvex::platform
