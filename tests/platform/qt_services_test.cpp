// The Qt services on the offscreen platform: boxes and their answers, the help
// viewer, the clipboard's 8-bit text, and the X11 services failing cleanly
// where there is no X display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QScreen>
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
  // The zero timer lets the caller enter the box's own event loop first; the polling timer then
  // looks for a visible box among the top-level widgets every 5 ms. It lives on the heap and is
  // deleted later from its own slot, so it outlives this lambda.
  QTimer::singleShot(0, [act] {
    std::function<void()> poll;
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          // Stopped before act runs, since act may process events and a further tick would call
          // act again on the same box.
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
  // Caption, text and owner are read before the click closes the box; the 0xFC byte in the 8-bit
  // text must show as the u-umlaut, so the text is expected to be read as Latin-1.
  EXPECT_EQ(boxes.show("Continue with Z\xFCrich?", "Warning", BoxButtons::YesNo, BoxOwner::MainWindow),
            BoxAnswer::Yes);
  EXPECT_EQ(caption, "Warning");
  EXPECT_EQ(text, QString::fromUtf8("Continue with Zürich?"));
  EXPECT_EQ(parent, &main);

  // Closing a Yes/No box without choosing answers No.
  whenBoxOpens([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
  // Escape gives No, not a third answer.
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
  // BoxOwner::None yields a box without a parent widget, which must still carry the stay-on-top
  // flag.
  EXPECT_EQ(parent, nullptr);
  EXPECT_TRUE(onTop);

  // Hostile text (a huge clipboard, markup) is shown cut and as plain text.
  whenBoxOpens([&](QMessageBox* box) {
    text = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  boxes.show("\"<b>" + std::string(100000, '9') + "\" is not a valid zipcode.", "Orvex 2000 Error",
             BoxButtons::Ok, BoxOwner::None);
  // 100000 digits are cut to MaxBoxText characters plus three, and the start shows the quote and
  // tag literally.
  EXPECT_EQ(text.size(), QtMessageBoxes::MaxBoxText + 3);
  EXPECT_TRUE(text.startsWith("\"<b>999"));
}

// A notice that stopped being true is closed by its text; another text, or
// a Yes/No box, is left for the user.
TEST(QtMessageBoxes, DismissClosesTheOkBoxShowingThatText) {
  QtMessageBoxes boxes;
  bool stayedForOtherText = false, questionStayed = false;
  // dismiss runs inside the box's loop: another text leaves the box open, and processEvents gives
  // any close the chance to happen before visibility is read. Dismissing the box's own text then
  // ends show with Ok.
  whenBoxOpens([&](QMessageBox* box) {
    boxes.dismiss("Another notice.");
    QCoreApplication::processEvents();
    stayedForOtherText = box->isVisible();
    boxes.dismiss("No tray here.");
  });
  EXPECT_EQ(boxes.show("No tray here.", "Orvex 2000 Notice", BoxButtons::Ok, BoxOwner::None), BoxAnswer::Ok);
  EXPECT_TRUE(stayedForOtherText);

  whenBoxOpens([&](QMessageBox* box) {
    // A Yes/No box is not closed even when its text matches.
    boxes.dismiss("Abort?");
    QCoreApplication::processEvents();
    questionStayed = box->isVisible();
    box->button(QMessageBox::Yes)->click();
  });
  EXPECT_EQ(boxes.show("Abort?", "Warning", BoxButtons::YesNo, BoxOwner::None), BoxAnswer::Yes);
  EXPECT_TRUE(questionStayed);
  boxes.dismiss("No tray here.");  // nothing open: nothing happens
}

TEST(QtMessageBoxes, OkBoxesCarryTheIconOfTheirCaption) {
  QtMessageBoxes boxes;
  const struct {
    const char* caption;
    BoxButtons buttons;
    QMessageBox::Icon icon;
  } cases[] = {
      {"Error", BoxButtons::Ok, QMessageBox::Critical},
      {"FATAL ERROR", BoxButtons::Ok, QMessageBox::Critical},
      {"System Error", BoxButtons::Ok, QMessageBox::Critical},
      {"Orvex 2000 Error", BoxButtons::Ok, QMessageBox::Critical},
      {"Warning", BoxButtons::Ok, QMessageBox::Warning},
      {"Orvex 2000 Notice", BoxButtons::Ok, QMessageBox::Information},
      {"Sorry", BoxButtons::Ok, QMessageBox::Information},
      {"Version", BoxButtons::Ok, QMessageBox::Information},
      {"Orvex 2000", BoxButtons::Ok, QMessageBox::Information},
      {"Confirm", BoxButtons::YesNo, QMessageBox::Question},
      {"Warning", BoxButtons::YesNo, QMessageBox::Question},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Each box is closed with Ok, or No for Yes/No boxes; only its icon is checked.
    whenBoxOpens([&](QMessageBox* box) {
      icon = box->icon();
      box->button(c.buttons == BoxButtons::Ok ? QMessageBox::Ok : QMessageBox::No)->click();
    });
    boxes.show("Text.", c.caption, c.buttons, BoxOwner::None);
    EXPECT_EQ(icon, c.icon);
  }
}

// The main window is moved to its stored place before the data is read; a
// fatal error there is shown before it is ever on the screen.
TEST(QtMessageBoxes, BoxOfAnOwnerNotShownIsCentredOnTheScreen) {
  QtMessageBoxes boxes;
  QWidget main;
  // main is given a place but never shown, so the box cannot be centred on it.
  main.setGeometry(560, 600, 481, 69);
  boxes.setMainWindow(&main);
  for (BoxOwner owner : {BoxOwner::MainWindow, BoxOwner::ActiveDialog}) {
    QPoint centre;
    bool modal = false;
    whenBoxOpens([&](QMessageBox* box) {
      centre = box->frameGeometry().center();
      modal = box->isModal();
      box->button(QMessageBox::Ok)->click();
    });
    boxes.show("Seek in City File failed.", "FATAL ERROR", BoxButtons::Ok, owner);
    const QPoint screen = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Allows up to 4 pixels, summed over both axes, between the box's centre and the screen's.
    EXPECT_LE((centre - screen).manhattanLength(), 4) << centre.x() << "," << centre.y();
    EXPECT_TRUE(modal);
  }
}

// A long help file, its topic far down.
QByteArray LongHelp() {
  // Anchors for the contents and the topic, with 300 lines between so that reaching the topic
  // needs a large scroll.
  QByteArray html = "<html><body><a name=\"contents\"></a><h1>Contents</h1>";
  for (int i = 0; i < 300; ++i) html += "<p>filler line</p>";
  html += "<h2><a name=\"Modifying-Hot-Keys\"></a>Modifying Hot Keys</h2>";
  for (int i = 0; i < 300; ++i) html += "<p>more</p>";
  html += "</body></html>";
  return html;
}

// Whether the viewer takes a key: the space bar scrolls it.
bool TakesKeys(QTextBrowser* viewer) {
  // Resets the scroll first, so a true result means this key press moved it.
  QScrollBar* bar = viewer->verticalScrollBar();
  bar->setValue(0);
  // Sent to the viewer's window so that a modal dialog can block the key, which is what the
  // failure messages name.
  QTest::keyClick(viewer->windowHandle(), Qt::Key_Space);
  return bar->value() > 0;
}

TEST(QtHelp, FromAModalDialogOpensOnScreenAndTakesInputWhileTheDialogStays) {
  test::RecordingMessageBoxes boxes;
  QtHelp help(boxes);
  QTemporaryDir dir;
  const std::string path = (dir.path() + "/ORVEX.HLP").toStdString();
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(LongHelp());
  file.close();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

  // A list dialog and, over it, the editor of one of its lines, low on the screen.
  QDialog list;
  list.setGeometry(screen.left() + 40, screen.bottom() - 300, 400, 260);
  QDialog editor(&list);
  editor.setGeometry(screen.left() + 60, screen.bottom() - 200, 300, 150);
  bool checked = false;
  // Two nested zero timers run the check inside the editor's exec, itself inside the list's exec,
  // so both modal dialogs are open at once.
  QTimer::singleShot(0, &list, [&] {
    QTimer::singleShot(0, &editor, [&] {
      help.openKeyword(path, "Modifying Hot Keys");
      QTextBrowser* viewer = help.viewer();
      // Rejecting both dialogs ends both exec loops, so the test cannot hang.
      if (!viewer) {
        ADD_FAILURE() << "no viewer";
        editor.reject();
        list.reject();
        return;
      }
      EXPECT_TRUE(QTest::qWaitForWindowExposed(viewer));
      EXPECT_TRUE(screen.contains(viewer->frameGeometry()))
          << viewer->frameGeometry().x() << "," << viewer->frameGeometry().y();
      EXPECT_TRUE(TakesKeys(viewer)) << "blocked by the dialog";
      EXPECT_TRUE(editor.isVisible());
      // The editor closes while the list is still modal, so the viewer must stay visible and take
      // keys above the list alone.
      editor.accept();
      // The editor gone, the viewer stays and still takes input over the list.
      EXPECT_TRUE(viewer->isVisible());
      EXPECT_TRUE(TakesKeys(viewer)) << "blocked by the list";
      list.accept();
      checked = true;
    });
    editor.exec();
  });
  list.exec();
  EXPECT_TRUE(checked);
  ASSERT_NE(help.viewer(), nullptr);
  EXPECT_TRUE(help.viewer()->isVisible());
  EXPECT_TRUE(TakesKeys(help.viewer()));
  // Opening help from behind modal dialogs must show no box.
  EXPECT_TRUE(boxes.shown.empty());
}

TEST(QtHelp, OpensAtContentsOrTopicAndReportsAMissingFile) {
  test::RecordingMessageBoxes boxes;
  QtHelp help(boxes);
  QTemporaryDir dir;
  const std::string missing = (dir.path() + "/ORVEX.HLP").toStdString();
  // A missing file yields one box naming the file and no viewer.
  help.openContents(missing);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("ORVEX.HLP"), std::string::npos);
  EXPECT_EQ(help.viewer(), nullptr);

  // The file is now written at the same path, so the same path opens.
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
  // With 300 filler lines above the topic its scroll position passes 1000.
  const int topic = help.viewer()->verticalScrollBar()->value();
  EXPECT_GT(topic, 1000);
  help.openContents(missing);
  EXPECT_LT(help.viewer()->verticalScrollBar()->value(), 50);
  // Keyword lookup ignores case and lands on the same position.
  help.openKeyword(missing, "modifying hot keys");
  EXPECT_EQ(help.viewer()->verticalScrollBar()->value(), topic);
  help.openKeyword(missing, "No Such Topic");  // falls back to the contents
  EXPECT_LT(help.viewer()->verticalScrollBar()->value(), 50);
  // Only the first missing-file box was shown.
  EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST(QtClipboard, CarriesEightBitText) {
  QtClipboard clip;
  // 8-bit text goes in as Latin-1, so the byte 0xFC reads back as the u-umlaut.
  clip.setText("Z\xFCrich, CH");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Zürich, CH"));
  EXPECT_EQ(clip.text(), "Z\xFCrich, CH");
  QGuiApplication::clipboard()->setText(QString::fromUtf8("84101 → Salt Lake"));
  // A character beyond Latin-1 comes back as '?'.
  EXPECT_EQ(clip.text(), "84101 ? Salt Lake");  // beyond Latin-1
}

TEST(QtPlatform, WithoutAnXDisplayTheX11ServicesFailCleanly) {
  QtPlatform real{HookKeysOfSlots()};
  Platform p = real.platform();
  struct : HookListener {
    void showProgramMessage() override {}
    void hotKeyMessage(std::uint32_t, WindowId) override {}
  } listener;
  // Without an X display initKey gives 0, and the other hook calls must simply return.
  EXPECT_EQ(p.hooks.initKey(&listener), 0);
  p.hooks.initMouse(&listener);
  p.hooks.setKeys({});
  p.hooks.termMouse();
  p.hooks.termKey();
  EXPECT_EQ(p.keys.typeKeys("84101", false, 0), TypeOutcome::Failed);
  EXPECT_FALSE(p.keys.capsLockOn());
  EXPECT_EQ(p.focus.focusedWindow(), 0u);
  EXPECT_FALSE(p.focus.forceForeground(42, true));
  // The screen size still comes from the offscreen platform, so it is positive.
  EXPECT_GT(p.screen.width(), 0);
  EXPECT_GT(p.screen.height(), 0);

  // No notification area here: the tray icon stays inactive.
  TTaskIcon icon(p.tray);
  icon.SetActive(true);
  // Active follows the tray's availability rather than the request.
  EXPECT_EQ(icon.Active(), p.tray.available());
}

}  // namespace
}  // namespace orvex::platform
