// Bringing our window forward on Wayland when the toolkit still counts it
// active but the compositor has already moved the focus to another program:
// the compositor's word decides, and a window it never gives the focus back
// to is mapped afresh (which compositors do focus).
#include <gtest/gtest.h>

#include <QEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "platform/wayland/wayland_focus.h"

namespace orvex::platform {
namespace {

// Counts the times the window was hidden.
class HideCount : public QObject {
 public:
  int hides = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Hide) ++hides;
    return false;
  }
};

TEST(WaylandFocus, AStaleActiveWindowIsBroughtForwardByTheCompositorsWord) {
  struct Case {
    const char* what;
    int elsewhereAnswers;  // how many times the compositor still says "another program"; -1: always
    bool compositorAsked;  // whether a compositor can be asked at all
    int hides;             // the window mapped afresh or not
  };
  for (const Case& c : {Case{"the toolkit right, the compositor agrees", 0, true, 0},
                        Case{"focus back soon after the request", 1, true, 0},
                        Case{"focus never back: mapped afresh", -1, true, 1},
                        Case{"no compositor to ask: the toolkit's word", -1, false, 0}}) {
    SCOPED_TRACE(c.what);
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.windowHandle() && window.windowHandle()->isActive(); }, 5000));
    HideCount count;
    window.installEventFilter(&count);

    WaylandFocus focus;
    int asked = 0;
    if (c.compositorAsked)
      focus.focusElsewhere = [&] {
        ++asked;
        return c.elsewhereAnswers < 0 || asked <= c.elsewhereAnswers;
      };
    EXPECT_TRUE(focus.forceForeground(static_cast<WindowId>(window.winId()), true));
    EXPECT_EQ(count.hides, c.hides);
    EXPECT_TRUE(window.isVisible());
    if (c.compositorAsked) {
      EXPECT_GE(asked, 1);
    }
    window.removeEventFilter(&count);
  }
}

}  // namespace
}  // namespace orvex::platform
