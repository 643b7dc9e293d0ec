/*
 * Checks the help and about features of the main window started by MainWinTest. The menus send
 * help requests with the ORVEX.HLP beside the program to the recording help service. The shipped
 * help file, opened in the real QtHelp viewer, must place each keyword on its own topic, and a
 * missing file must be reported in a box. Other tests cover the modal About box, the home-page
 * link through the recording shell, and the data-version message read from ZIPVER.DAT.
 */
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <set>

#include "help/about_box.h"
#include "help/help_file.h"
#include "mainwin/main_win_fixture.h"
#include "platform/qt/qt_services.h"

namespace orvex {
namespace {

using HelpAndAbout = MainWinTest;

TEST_F(HelpAndAbout, MenusOpenTheHelpFileBesideTheProgram) {
  ASSERT_TRUE(Start());
  const std::string file = (Data() / "ORVEX.HLP").string();
  win->MenuContents->trigger();
  win->PopHelp->trigger();
  win->MenuUpdates->trigger();
  ASSERT_EQ(rp.help.calls.size(), 3u);
  for (const auto& c : rp.help.calls) EXPECT_EQ(c.helpFile, file);
  // Contents from the menu and the tray both open the file without a keyword. Only Updates opens a
  // named topic.
  EXPECT_FALSE(rp.help.calls[0].keyword.has_value());
  EXPECT_FALSE(rp.help.calls[1].keyword.has_value());
  EXPECT_EQ(rp.help.calls[2].keyword, "Zip Code Updates");
}

// The help file as shipped, in the real help viewer: each keyword the
// program asks for has its own topic, away from the contents.
TEST_F(HelpAndAbout, EveryKeywordHasItsTopicInTheHelpFile) {
  platform::QtHelp help(rp.boxes);
  help.openContents(ORVEX_HELP_FILE);
  ASSERT_NE(help.viewer(), nullptr);
  // A small viewer is needed so the topics lie below the visible area. The contents are opened
  // again after resizing, so the baseline scroll position matches the new size.
  help.viewer()->resize(400, 200);
  help.openContents(ORVEX_HELP_FILE);
  const int contents = help.viewer()->verticalScrollBar()->value();
  const QString html = help.viewer()->toHtml();
  std::set<int> topics;
  for (const char* keyword : {HelpKeywordUpdates, HelpKeywordPreferences, HelpKeywordPastingFormats,
                              HelpKeywordModifyingHotKeys}) {
    help.openContents(ORVEX_HELP_FILE);
    help.openKeyword(ORVEX_HELP_FILE, keyword);
    const int at = help.viewer()->verticalScrollBar()->value();
    // Each keyword must scroll more than 50 pixels past the contents position. A keyword the
    // viewer failed to find would stay at the contents.
    EXPECT_GT(at, contents + 50) << keyword << " opens at the contents";
    topics.insert(at);
    EXPECT_TRUE(html.contains(QString::fromLatin1(keyword))) << keyword << " has no heading";
  }
  // Four different scroll positions prove that no two keywords land on the same place.
  EXPECT_EQ(topics.size(), 4u) << "each keyword has a topic of its own";
  EXPECT_TRUE(rp.boxes.shown.empty());

  // A missing help file is reported, not shown empty.
  help.openContents((Data() / "missing" / "ORVEX.HLP").string());
  ASSERT_EQ(rp.boxes.shown.size(), 1u);
  EXPECT_NE(rp.boxes.shown[0].text.find("ORVEX.HLP"), std::string::npos) << rp.boxes.shown[0].text;
}

TEST_F(HelpAndAbout, AboutBoxAtSixteenTenthsCentredAndOnlyOnce) {
  WriteIni("[Misc]\r\nWindow Size=1024\r\n");
  ASSERT_TRUE(Start());  // 1024 x 768 screen
  bool checked = false;
  // The About menu action blocks while its modal box is open. This queued lambda runs inside that
  // event loop to check the box and then close it, which lets the trigger return.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(win->AboutOpen);
    EXPECT_EQ(box->windowTitle(), "About");
    EXPECT_EQ(box->ProductName->text(), "Orvex 2000");
    EXPECT_EQ(box->Version->text(), "Version 1.3b");
    EXPECT_EQ(box->size(), QSize(477, 336));
    // On the 1024 x 768 screen the box is centred: (1024 - 477) / 2 = 273.5 gives 273, and (768 -
    // 336) / 2 = 216.
    EXPECT_EQ(box->pos(), QPoint(273, 216));
    // About from the tray menu while the box is open opens no second one.
    win->PopAbout->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), box);
    checked = true;
    box->Button1->click();
  });
  win->MenuAbout->trigger();
  EXPECT_TRUE(checked);
  EXPECT_FALSE(win->AboutOpen);
  // The box must also be destroyed when it closes, not just hidden, so no child of that type
  // remains on the window.
  EXPECT_EQ(win->findChildren<TAboutBox*>().size(), 0) << "the box is destroyed when it closes";
}

TEST_F(HelpAndAbout, HomePageAndDataVersion) {
  ASSERT_TRUE(Start());
  win->PopHomePage->trigger();
  ASSERT_EQ(rp.shell.urls.size(), 1u);
  // The home-page item opens the help file as a file URL through the shell service.
  EXPECT_EQ(rp.shell.urls[0], "file://" + (Data() / "ORVEX.HLP").string());
  EXPECT_TRUE(rp.boxes.shown.empty());
  // Making the shell report failure must lead to an Error box instead of silence.
  rp.shell.result = false;
  win->PopHomePage->trigger();
  ASSERT_EQ(rp.boxes.shown.size(), 1u);
  EXPECT_EQ(rp.boxes.shown[0].caption, "Error");

  win->MenuZipVersion->trigger();
  ASSERT_EQ(rp.boxes.shown.size(), 2u);
  EXPECT_EQ(rp.boxes.shown[1].caption, "Version");
  EXPECT_EQ(rp.boxes.shown[1].text, "This version of the Zip Code Data was updated in June 1999.");
  // With the version file gone, the same menu item shows the not-found message instead of a date.
  std::filesystem::remove(Data() / "ZIPVER.DAT");
  win->MenuZipVersion->trigger();
  EXPECT_EQ(rp.boxes.shown[2].text, "Unable to locate file containing version date of Zip Code Data.");
}

}  // namespace
}  // namespace orvex
