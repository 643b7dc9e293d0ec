/*
 * Opens the ZIP entry dialog modally and drives it from a zero-delay timer that fires inside
 * exec(), recording the open flag, the geometry and the result. The tests show that the fifth
 * digit accepts the dialog and hands back the ZIP, that non-digits are removed whether typed or
 * pasted, and that the dialog is scaled and centred on a 1024 by 768 screen.
 */
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "mainwin/zip_entry.h"

namespace orvex {
namespace {

// Runs the dialog modally; drive() acts on it while it is shown.
struct ZipEntryRun {
  std::string pasteZip = "stale";
  // Passed by reference: it reads true while the dialog is shown and false after it closes.
  bool open = false;
  bool openWhileShown = false;
  int result = -1;
  QPoint pos;
  QSize size;

  void Run(double scale, const std::function<void(TMyZipEntry&)>& drive) {
    pasteZip.clear();  // the caller empties it first
    TMyZipEntry dlg(nullptr, pasteZip, open, scale, 1024, 768);
    QTimer::singleShot(0, [&] {
      openWhileShown = open;
      pos = dlg.pos();
      size = dlg.size();
      drive(dlg);
      // Without this, exec() would not return when drive leaves the dialog open.
      if (dlg.isVisible()) dlg.reject();  // the close box
    });
    result = dlg.exec();
  }
};

TEST(ZipEntry, FifthDigitClosesAtOnce) {
  ZipEntryRun r;
  bool openAfterFour = false;
  r.Run(1.0, [&](TMyZipEntry& d) {
    QTest::keyClicks(d.ZipCode, "8410");
    openAfterFour = d.isVisible();
    QTest::keyClicks(d.ZipCode, "1");
  });
  EXPECT_TRUE(openAfterFour);
  EXPECT_EQ(r.result, QDialog::Accepted);
  EXPECT_EQ(r.pasteZip, "84101");
  EXPECT_TRUE(r.openWhileShown);
  EXPECT_FALSE(r.open);
  EXPECT_EQ(r.size, QSize(170, 39));
  // Centred: (1024 - 170) / 2 = 427 and (768 - 39) / 2 = 364 after integer division.
  EXPECT_EQ(r.pos, QPoint(427, 364));
}

TEST(ZipEntry, NonDigitsAreRemovedAndTheDialogStaysOpen) {
  ZipEntryRun r;
  QString afterLetter, afterPaste;
  int caret = -1;
  r.Run(1.0, [&](TMyZipEntry& d) {
    QTest::keyClicks(d.ZipCode, "84");
    d.ZipCode->setCursorPosition(1);
    QTest::keyClicks(d.ZipCode, "x");
    afterLetter = d.ZipCode->text();
    caret = d.ZipCode->cursorPosition();
    d.ZipCode->clear();
    d.ZipCode->insert("841-1");  // five characters, one no digit
    afterPaste = d.ZipCode->text();
  });
  EXPECT_EQ(afterLetter, "84");
  EXPECT_EQ(caret, 1);
  EXPECT_EQ(afterPaste, "8411");
  EXPECT_EQ(r.result, QDialog::Rejected);
  EXPECT_EQ(r.pasteZip, "") << "closing otherwise leaves PasteZip empty";
  EXPECT_FALSE(r.open);
}

TEST(ZipEntry, ScaledAndCentred) {
  ZipEntryRun r;
  r.Run(2.0, [](TMyZipEntry& d) {
    EXPECT_EQ(d.ZipCode->geometry(), QRect(192, 8, 130, 54));
    EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(d.windowTitle(), "Zip Entry");
  });
  EXPECT_EQ(r.size, QSize(340, 78));
  // At scale 2 the size doubles to 340 by 78, centred at (1024 - 340) / 2 = 342 and (768 - 78) / 2
  // = 345.
  EXPECT_EQ(r.pos, QPoint(342, 345));
}

}  // namespace
}  // namespace orvex
