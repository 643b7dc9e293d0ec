// TTaskIcon over the recording tray: Active follows what the desktop really
// shows, the tip is cut, and mouse events reach only the icon they are for.
#include <gtest/gtest.h>

#include "platform/task_icon.h"
#include "platform/test/recording_platform.h"

namespace orvex::platform {
namespace {

using test::RecordingTray;

TEST(TTaskIcon, ActiveOnlyChangesWhenTheDesktopAgrees) {
  RecordingTray tray;
  {
    TTaskIcon icon(tray);
    icon.SetActive(true);
    icon.SetActive(true);
    EXPECT_TRUE(icon.Active());
    EXPECT_EQ(tray.log, (std::vector<std::string>{"add 0"}));  // added once

    tray.result = false;  // the desktop refuses the removal
    icon.SetActive(false);
    EXPECT_TRUE(icon.Active());
    tray.result = true;
    icon.SetActive(false);
    EXPECT_FALSE(icon.Active());
    EXPECT_TRUE(tray.shown.empty());

    tray.result = false;  // no notification area: adding fails
    icon.SetActive(true);
    EXPECT_FALSE(icon.Active());
    tray.result = true;
    icon.SetActive(true);
  }
  EXPECT_TRUE(tray.shown.empty());  // destruction removed the active icon
  EXPECT_EQ(tray.events, nullptr);
}

TEST(TTaskIcon, PropertiesAreStoredAndShownInPlace) {
  RecordingTray tray;
  TTaskIcon icon(tray);
  const std::string tip70(70, 'x');
  icon.SetToolTip(tip70);
  EXPECT_EQ(icon.ToolTip(), std::string(64, 'x'));
  EXPECT_TRUE(tray.log.empty());  // inactive: nothing reaches the desktop

  icon.SetActive(true);
  EXPECT_EQ(tray.shown.at(0).toolTip, std::string(64, 'x'));
  icon.SetToolTip(tip70);  // the same tip after cutting: no change
  EXPECT_EQ(tray.log.size(), 1u);
  icon.SetToolTip("Orvex");
  icon.SetIcon(":/orvex.png");
  EXPECT_EQ(tray.shown.at(0).toolTip, "Orvex");
  EXPECT_EQ(tray.shown.at(0).icon, ":/orvex.png");

  // A new identifier moves the shown icon instead of orphaning it.
  icon.SetTaskIconID(7);
  EXPECT_EQ(tray.shown.count(0), 0u);
  EXPECT_EQ(tray.shown.at(7).toolTip, "Orvex");
  EXPECT_TRUE(icon.Active());
}

TEST(TTaskIcon, MouseEventsGoToTheirHandlers) {
  RecordingTray tray;
  TTaskIcon icon(tray);
  icon.SetActive(true);
  std::vector<std::string> got;
  icon.OnClick = [&] { got.push_back("click"); };
  icon.OnRightClick = [&](int x, int y) { got.push_back("right " + std::to_string(x) + "," + std::to_string(y)); };
  tray.click(0);
  tray.doubleClick(0);  // no handler: skipped
  tray.rightClick(0, 12, 700);
  tray.click(3);  // another icon's event
  EXPECT_EQ(got, (std::vector<std::string>{"click", "right 12,700"}));
}

}  // namespace
}  // namespace orvex::platform
