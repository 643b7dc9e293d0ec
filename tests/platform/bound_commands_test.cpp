#include "platform/bound_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvex::platform {
namespace {

TEST(BoundCommands, OnlyALoneCallOfOursIsTakenFromTheAnnouncement) {
  const struct {
    const char* command;
    std::optional<int> slot;
  } cases[] = {
      {"exec orvex --hotkey 25", 25},
      {"exec /opt/orvex/orvex --hotkey 0", 0},
      {"exec   orvex\t--hotkey=81", 81},
      {"exec --no-startup-id orvex --hotkey 3", 3},
      {"exec dbus-send --session --type=method_call --dest=org.orvex.Orvex2000 /org/orvex/Orvex2000 "
       "org.orvex.Orvex2000.HotKey uint32:25",
       25},
      // Out of range, not a number, not ours, or more than one call.
      {"exec orvex --hotkey 82", std::nullopt},
      {"exec orvex --hotkey -1", std::nullopt},
      {"exec orvex --hotkey 2x", std::nullopt},
      {"exec orvex --hotkey", std::nullopt},
      {"exec orvex --show", std::nullopt},
      {"exec orvex --hotkey 25 --hotkey 26", std::nullopt},
      {"exec notorvex --hotkey 25", std::nullopt},
      {"exec orvex-query --hotkey 25", std::nullopt},
      {"exec orvex --hotkey 25; exec orvex --hotkey 26", std::nullopt},
      {"exec orvex --hotkey 25 && notify-send done", std::nullopt},
      {"exec sh -c 'orvex --hotkey 25'", std::nullopt},
      {"exec orvex --hotkey $N", std::nullopt},
      {"nop orvex --hotkey 25", std::nullopt},
      {"orvex --hotkey 25", std::nullopt},
      {"exec dbus-send --session --dest=org.orvex.Orvex2000 /org/orvex/Orvex2000 org.orvex.Orvex2000.Show", std::nullopt},
      {"exec dbus-send --system --dest=org.orvex.Orvex2000 /org/orvex/Orvex2000 org.orvex.Orvex2000.HotKey uint32:1",
       std::nullopt},
      {"exec dbus-send --dest=org.other /org/orvex/Orvex2000 org.orvex.Orvex2000.HotKey uint32:1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(HotKeySlotOfBoundCommand(c.command), c.slot) << c.command;
}

TEST(BoundCommands, EachAnnouncementIsConfirmedByOneCallOfItsSlotInTime) {
  AnnouncedPresses p;
  // A call without an announcement is a press of its own.
  EXPECT_FALSE(p.callConfirms(25, 0));
  // Two quick presses, then their two calls; a third call is a press again.
  p.announced(25, 100);
  p.announced(25, 150);
  EXPECT_FALSE(p.callConfirms(0, 160));  // another slot's call
  EXPECT_TRUE(p.callConfirms(25, 170));
  EXPECT_TRUE(p.callConfirms(25, 200));
  EXPECT_FALSE(p.callConfirms(25, 210));
  // A call long after its announcement (its process never called in time)
  // is taken for a press of its own.
  p.announced(7, 1000);
  EXPECT_FALSE(p.callConfirms(7, 1000 + AnnouncedPresses::PairWindowMs + 1));
  p.announced(7, 20000);
  EXPECT_TRUE(p.callConfirms(7, 20000 + AnnouncedPresses::PairWindowMs));
  // An announcement whose call never came does not take the call of a later
  // press of the same slot once its time is over.
  p.announced(3, 40000);
  p.announced(3, 40000 + AnnouncedPresses::PairWindowMs + 1);
  EXPECT_TRUE(p.callConfirms(3, 40000 + AnnouncedPresses::PairWindowMs + 2));
  EXPECT_FALSE(p.callConfirms(3, 40000 + AnnouncedPresses::PairWindowMs + 3));
}

}  // namespace
}  // namespace orvex::platform
