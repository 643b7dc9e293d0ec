// The Qt services on the offscreen platform: boxes and their answers, the help
// viewer, the clipboard's 8-bit text, and the X11 services failing cleanly
// where there is no X display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <functional>

#include "paste/hotkey_table.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_services.h"
#include "platform/task_icon.h"
#include "platform/test/recording_platform.h"

namespace orvex::platform {
namespace {

// Runs `act` on the message box once it is open.
void whenBoxOpens(std::function<void(QMessageBox*)> act) {
  QTimer::singleShot(0, [act] {
    std::function<void()> poll;
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          timer->stop();
          timer->deleteLater();
          act(box);
          return;
        }
    });
    timer->start(5);
  });
}

TEST(QtMessageBoxes, AnswersAndOwners) {
  QtMessageBoxes boxes;
  QWidget main;
  main.show();
  boxes.setMainWindow(&main);

  QString caption, text;
  QWidget* parent = nullptr;
  bool onTop = false;
  whenBoxOpens([&](QMessageBox* box) {
    caption = box->windowTitle();
    text = box->text();
    parent = box->parentWidget();
    box->button(QMessageBox::Yes)->click();
  });
  EXPECT_EQ(boxes.show("Continue with Z\xFCrich?", "Warning", BoxButtons::YesNo, BoxOwner::MainWindow),
            BoxAnswer::Yes);
  EXPECT_EQ(caption, "Warning");
  EXPECT_EQ(text, QString::fromUtf8("Continue with Zürich?"));
  EXPECT_EQ(parent, &main);

  // Closing a Yes/No box without choosing answers No.
  whenBoxOpens([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
  EXPECT_EQ(boxes.show("Abort?", "Warning", BoxButtons::YesNo, BoxOwner::MainWindow), BoxAnswer::No);

  // A notice for the hot key path has no owner and stays above other programs.
  whenBoxOpens([&](QMessageBox* box) {
    parent = box->parentWidget();
    onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(boxes.show("No valid entries found for zip code 00000.", "Orvex 2000 Notice",
                       BoxButtons::Ok, BoxOwner::None),
            BoxAnswer::Ok);
  EXPECT_EQ(parent, nullptr);
  EXPECT_TRUE(onTop);

  // Hostile text (a huge clipboard, markup) is shown cut and as plain text.
  whenBoxOpens([&](QMessageBox* box) {
    text = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  boxes.show("\"<b>" + std::string(100000, '9') + "\" is not a valid zipcode.", "Orvex 2000 Error",
             BoxButtons::Ok, BoxOwner::None);
  EXPECT_EQ(text.size(), QtMessageBoxes::MaxBoxText + 3);
  EXPECT_TRUE(text.startsWith("\"<b>999"));
}

TEST(QtHelp, OpensAtContentsOrTopicAndReportsAMissingFile) {
  test::RecordingMessageBoxes boxes;
  QtHelp help(boxes);
  QTemporaryDir dir;
  const std::string missing = (dir.path() + "/ORVEX.HLP").toStdString();
  help.openContents(missing);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("ORVEX.HLP"), std::string::npos);
  EXPECT_EQ(help.viewer(), nullptr);

  QFile file(dir.path() + "/ORVEX.HLP");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  QByteArray html = "<html><body><a name=\"contents\"></a><h1>Contents</h1>";
  for (int i = 0; i < 300; ++i) html += "<p>filler line</p>";
  html += "<h2><a name=\"Modifying-Hot-Keys\"></a>Modifying Hot Keys</h2>";
  for (int i = 0; i < 300; ++i) html += "<p>more</p>";
  html += "</body></html>";
  file.write(html);
  file.close();

  help.openKeyword(missing, "Modifying Hot Keys");
  ASSERT_NE(help.viewer(), nullptr);
  EXPECT_TRUE(help.viewer()->isVisible());
  const int topic = help.viewer()->verticalScrollBar()->value();
  EXPECT_GT(topic, 1000);
  help.openContents(missing);
  EXPECT_LT(help.viewer()->verticalScrollBar()->value(), 50);
  help.openKeyword(missing, "modifying hot keys");
  EXPECT_EQ(help.viewer()->verticalScrollBar()->value(), topic);
  help.openKeyword(missing, "No Such Topic");  // falls back to the contents
  EXPECT_LT(help.viewer()->verticalScrollBar()->value(), 50);
  EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST(QtClipboard, CarriesEightBitText) {
  QtClipboard clip;
  clip.setText("Z\xFCrich, CH");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Zürich, CH"));
  EXPECT_EQ(clip.text(), "Z\xFCrich, CH");
  QGuiApplication::clipboard()->setText(QString::fromUtf8("84101 → Salt Lake"));
  EXPECT_EQ(clip.text(), "84101 ? Salt Lake");  // beyond Latin-1
}

TEST(QtPlatform, WithoutAnXDisplayTheX11ServicesFailCleanly) {
  QtPlatform real{HookKeysOfSlots()};
  Platform p = real.platform();
  struct : HookListener {
    void showProgramMessage() override {}
    void hotKeyMessage(std::uint32_t, WindowId) override {}
  } listener;
  EXPECT_EQ(p.hooks.initKey(&listener), 0);
  p.hooks.initMouse(&listener);
  p.hooks.setKeys({});
  p.hooks.termMouse();
  p.hooks.termKey();
  EXPECT_EQ(p.keys.typeKeys("84101", false, 0), TypeOutcome::Failed);
  EXPECT_FALSE(p.keys.capsLockOn());
  EXPECT_EQ(p.focus.focusedWindow(), 0u);
  EXPECT_FALSE(p.focus.forceForeground(42, true));
  EXPECT_GT(p.screen.width(), 0);
  EXPECT_GT(p.screen.height(), 0);

  // No notification area here: the tray icon stays inactive.
  TTaskIcon icon(p.tray);
  icon.SetActive(true);
  EXPECT_EQ(icon.Active(), p.tray.available());
}

}  // namespace
}  // namespace orvex::platform

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
