// The Near a ZIP Code dialog on the main window's small data set with points
// added: reached from the Tools menu, its answers nearest first, the lines it
// hands to copy and print, a set without coordinates, and what keyboard and
// screen-reader users meet.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "data/zip_points.h"
#include "mainwin/near_dialog.h"
#include "main_win_fixture.h"
#include "print/copy_output.h"
#include "support/keyboard_checks.h"

namespace orvex {
namespace {

class NearDialogTest : public MainWinTest {
 protected:
  void AddPoints() {
    std::string bytes;
    // Salt Lake City's three, Sandy 16 miles south, Denver and Salida in Colorado.
    for (const ZipPoint& p : {ZipPoint{80201, 39739200, -104990300}, ZipPoint{81201, 38534400, -105998900},
                              ZipPoint{84070, 40577300, -111881900}, ZipPoint{84101, 40756100, -111899900},
                              ZipPoint{84102, 40760300, -111863300}, ZipPoint{84111, 40756500, -111884300}})
      bytes += ZipPointBytes(p);
    std::ofstream(Data() / "ZIPPOINT.DAT", std::ios::binary) << bytes;
  }
  // The window started and the dialog on the data set as it stands.
  TNearDialog& OpenDialog() {
    EXPECT_TRUE(Start());
    data_ = std::make_unique<PostalData>(Data());
    data_->LoadInData();
    dialog_ = std::make_unique<TNearDialog>(*win, *data_);
    return *dialog_;
  }
  void TearDown() override {
    dialog_.reset();  // before the window that owns it
    MainWinTest::TearDown();
  }
  std::unique_ptr<PostalData> data_;
  std::unique_ptr<TNearDialog> dialog_;

  std::vector<std::string> DialogLines(const TNearDialog& d) const {
    std::vector<std::string> out;
    for (int i = 0; i < d.AnswerList->count(); ++i) out.push_back(d.AnswerList->item(i)->text().toStdString());
    return out;
  }
};

TEST_F(NearDialogTest, ToolsMenuOpensItByKeyboard) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(win->MenuTools->actions().contains(win->MenuNear));
  EXPECT_EQ(win->MenuNear->text(), QString::fromUtf8("&Near a ZIP Code\u2026"));
  EXPECT_TRUE(win->MenuNear->isEnabled());
  EXPECT_TRUE(orvex::testing::SharedMenuLetters(win->MenuTools).empty());
}

TEST_F(NearDialogTest, AnswersNearestFirstAndTheirOutputLines) {
  AddPoints();
  TNearDialog& d = OpenDialog();
  d.ZipEdit->setText(QStringLiteral("84070"));
  d.DistanceEdit->setText(QStringLiteral("20"));
  d.FindClick();
  const auto lines = DialogLines(d);
  ASSERT_EQ(lines.size(), 4u) << d.Status->text().toStdString();
  EXPECT_EQ(lines[0].substr(0, 12), "84070 Sandy,");
  EXPECT_NE(lines[0].find("  0.0 mi"), std::string::npos);
  EXPECT_EQ(lines[1].substr(0, 5), "84111");  // due north, a little nearer than 84101 west of it
  EXPECT_EQ(d.Status->text(), QStringLiteral("4 ZIP codes within 20 mi of 84070, nearest first."));
  EXPECT_TRUE(d.CopyButton->isEnabled());

  // Copy and print write the chosen lines through a format, distances and all.
  d.AnswerList->item(1)->setSelected(true);
  const std::vector<TOutputLine> out = d.OutputLines();
  EXPECT_EQ(BuildOutputText(*data_, settings, out, false, "[ZIP] [CITY] [LATITUDE] [LONGITUDE] [DISTANCE]"),
            "84111 Salt Lake City 40.756500 -111.884300 12.4 mi\r\n");

  d.ToZipEdit->setText(QStringLiteral("80201"));
  d.MeasureClick();
  ASSERT_EQ(DialogLines(d).size(), 2u);
  EXPECT_EQ(d.Status->text().left(10), QStringLiteral("Distance: "));
  EXPECT_NE(d.Status->text().indexOf(QStringLiteral(" km).")), -1);

  d.ZipEdit->setText(QStringLiteral("99999"));
  d.FindClick();
  EXPECT_EQ(d.Status->text(), QStringLiteral("No valid entries found for zip code 99999."));
  EXPECT_EQ(d.AnswerList->count(), 0);
  EXPECT_FALSE(d.CopyButton->isEnabled());
}

TEST_F(NearDialogTest, ASetWithoutCoordinatesSaysSo) {
  TNearDialog& d = OpenDialog();
  d.ZipEdit->setText(QStringLiteral("84101"));
  d.FindClick();
  EXPECT_EQ(d.Status->text().toStdString(), NoCoordinatesText);
  EXPECT_EQ(d.AnswerList->count(), 0);
  EXPECT_FALSE(d.PrintButton->isEnabled());
}

TEST_F(NearDialogTest, KeyboardAndScreenReaders) {
  AddPoints();
  TNearDialog& d = OpenDialog();
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_EQ(orvex::testing::UnnamedControls(&d), std::vector<std::string>{});
  EXPECT_EQ(orvex::testing::SharedAltLetters(&d), std::vector<std::string>{});
  // Return in the ZIP code finds.
  QTest::keyClicks(d.ZipEdit, QStringLiteral("84101"));
  QTest::keyClick(d.ZipEdit, Qt::Key_Return);
  EXPECT_GT(d.AnswerList->count(), 0);
  d.close();
}

}  // namespace
}  // namespace orvex
