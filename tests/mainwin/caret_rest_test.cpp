// The caret stops blinking once input has been still for the rest time, and
// blinks at the desktop's pace again from the next key or click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>

#include "gui/caret_rest.h"

namespace orvex {
namespace {

int FlashTime() { return QGuiApplication::styleHints()->cursorFlashTime(); }

TEST(CaretRest, RestsWhenStillAndBlinksAgainOnInput) {
  const int desktop = FlashTime();
  ASSERT_GT(desktop, 0) << "the platform gives no blinking to stop";
  QLineEdit edit;
  edit.show();
  edit.setFocus();
  {
    TCaretRest rest(100);
    EXPECT_EQ(FlashTime(), desktop) << "blinking at the start";
    ASSERT_TRUE(QTest::qWaitFor([] { return FlashTime() == 0; }, 5000)) << "never rested";
    EXPECT_TRUE(rest.Resting());

    for (const auto& wake : {+[](QLineEdit& e) { QTest::keyClick(&e, Qt::Key_A); },
                             +[](QLineEdit& e) { QTest::mouseClick(&e, Qt::LeftButton); }}) {
      wake(edit);
      EXPECT_EQ(FlashTime(), desktop) << "the input did not wake the caret";
      EXPECT_FALSE(rest.Resting());
      ASSERT_TRUE(QTest::qWaitFor([] { return FlashTime() == 0; }, 5000)) << "never rested again";
    }
  }
  EXPECT_EQ(FlashTime(), desktop) << "the desktop's blinking is given back at the end";
}

}  // namespace
}  // namespace orvex
