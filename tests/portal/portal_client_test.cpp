// The global shortcuts client on its own, against the portal service of the
// tests: what it binds when the hot key table changes, and which presses it
// delivers. (The whole program through the portals is portal_hotkeys_test.)
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "paste/hotkey_table.h"
#include "platform/portal/global_shortcut_hooks.h"
#include "platform/test/recording_platform.h"
#include "portal/portal_fixture.h"

namespace orvex::portal {
namespace {

using platform::GlobalShortcutHooks;
using platform::HookSlotCount;

struct Listener : platform::HookListener {
  void showProgramMessage() override {}
  void hotKeyMessage(std::uint32_t wParam, platform::WindowId) override { presses.push_back(wParam); }
  std::vector<std::uint32_t> presses;
};

class ShortcutsClient : public ::testing::Test {
 protected:
  // The client comes after the service, as in the program (which looks for it first).
  void SetUp() override {
    ASSERT_TRUE(portal.start());
    client = std::make_unique<GlobalShortcutHooks>(QDBusConnection::sessionBus(), boxes, keys);
  }

  // The slots in use, by number, with their names.
  void Use(std::initializer_list<std::pair<int, const char*>> used) {
    std::array<std::uint8_t, HookSlotCount> inUse{};
    std::array<std::string, HookSlotCount> names{};
    for (const auto& [slot, name] : used) {
      inUse[slot] = 1;
      names[slot] = name;
    }
    client->nameKeys(names);
    client->setKeys(inUse);
  }
  int Calls(const QString& prefix) const {
    int n = 0;
    for (const QString& c : portal.calls()) n += c.startsWith(prefix);
    return n;
  }
  QStringList Since(int from) const { return portal.calls().mid(from); }

  QTemporaryDir dir;
  FakePortal portal{QDir(dir.path())};
  platform::test::RecordingMessageBoxes boxes;
  std::array<platform::HookKey, HookSlotCount> keys = HookKeysOfSlots();
  std::unique_ptr<GlobalShortcutHooks> client;
  Listener listener;
};

TEST_F(ShortcutsClient, AChangedTableIsBoundAnewInANewSessionAndAnUnchangedOneIsLeft) {
  ASSERT_EQ(client->initKey(&listener), 1);
  Use({{25, "City line"}});
  ASSERT_TRUE(waitUntil([&] { return Calls("GlobalShortcuts.BindShortcuts") == 1; }, 20000));
  EXPECT_EQ(portal.first("GlobalShortcuts.BindShortcuts"),
            "GlobalShortcuts.BindShortcuts slot-25=City line:CTRL+SHIFT+z");

  // The same table again (the program hands it over at every stay-on-top switch): no new session.
  const int before = static_cast<int>(portal.calls().size());
  Use({{25, "City line"}});
  ASSERT_EQ(portal.activate("slot-25"), QString());
  ASSERT_TRUE(waitUntil([&] { return listener.presses.size() == 1; }, 20000));
  EXPECT_EQ(listener.presses[0], 25u);
  EXPECT_EQ(Since(before), QStringList{"Activate slot-25"});

  // A slot added and one renamed: the old session is closed before the new
  // one takes its name, and the new one has both.
  Use({{25, "Whole address"}, {0, ""}});
  ASSERT_TRUE(waitUntil([&] { return Calls("GlobalShortcuts.BindShortcuts") == 2; }, 20000));
  const QStringList rebind = Since(before + 1);
  ASSERT_GE(rebind.size(), 3) << rebind.join('\n').toStdString();
  EXPECT_TRUE(rebind[0].startsWith("Session.Close ")) << rebind.join('\n').toStdString();
  EXPECT_EQ(rebind.last(), "GlobalShortcuts.BindShortcuts slot-0=Ctrl+Shift+A:CTRL+SHIFT+a "
                           "slot-25=Whole address:CTRL+SHIFT+z");
  EXPECT_TRUE(boxes.shown.empty());

  ASSERT_EQ(portal.activate("slot-0"), QString());
  ASSERT_TRUE(waitUntil([&] { return listener.presses.size() == 2; }, 20000));
  EXPECT_EQ(listener.presses[1], 0u);

  // No slot in use: the session goes and nothing is bound.
  Use({});
  ASSERT_TRUE(waitUntil([&] { return Calls("Session.Close ") == 2; }, 20000));
  EXPECT_NE(portal.activate("slot-0"), QString()) << "no session holds the shortcut any more";
}

TEST_F(ShortcutsClient, PressesGoOnlyToAnInstalledListenerSurviveAReinstallAndNotADiscard) {
  ASSERT_EQ(client->initKey(&listener), 1);
  Use({{25, ""}});
  ASSERT_TRUE(waitUntil([&] { return Calls("GlobalShortcuts.BindShortcuts") == 1; }, 20000));
  // The service sends the press and the release before it answers the call,
  // so both are queued here when it returns.
  auto pressAndHandle = [&](bool discardFirst) {
    ASSERT_EQ(portal.activate("slot-25"), QString());
    QCoreApplication::processEvents();  // the press and the release
    if (discardFirst) client->discardPresses();
    QCoreApplication::processEvents();  // the delivery
  };

  client->termKey();
  pressAndHandle(false);
  client->initKey(&listener);
  pressAndHandle(true);
  EXPECT_TRUE(listener.presses.empty());

  pressAndHandle(false);
  ASSERT_TRUE(waitUntil([&] { return !listener.presses.empty(); }, 20000));
  EXPECT_EQ(listener.presses, (std::vector<std::uint32_t>{25}));

  // The hooks reinstalled between the press and its delivery (the program
  // does so 30 s after its start): the press still arrives.
  listener.presses.clear();
  ASSERT_EQ(portal.activate("slot-25"), QString());
  QCoreApplication::processEvents();  // the press and the release
  client->termKey();
  client->initKey(&listener);
  EXPECT_TRUE(waitUntil([&] { return !listener.presses.empty(); }, 20000));
}

}  // namespace
}  // namespace orvex::portal

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
