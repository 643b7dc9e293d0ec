#include "settings/time_zone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

#include "support/scoped_env.h"

namespace orvex {

void PrintTo(const TUserZoneChoice& c, std::ostream* os) {
  *os << "entry " << c.Index << (c.Daylight ? " with" : " without") << " daylight saving";
}

namespace {

TLocalTime At(int y, int mo, int d, int h, int mi = 0, int s = 0) {
  return TLocalTime{y, mo, d, h, mi, s, 0};
}

struct DstCase {
  TLocalTime moment;
  bool dst;
};

TEST(DaylightSaving, EdgesOfBothRules) {
  const DstCase cases[] = {
      // 1987-2006: first Sunday of April to last Sunday of October, 2:00, exclusive.
      {At(1999, 4, 4, 2, 0, 0), false},
      {At(1999, 4, 4, 2, 0, 1), true},
      {At(1999, 4, 3, 12), false},
      {At(1990, 4, 1, 2, 0, 1), true},    // 1 April a Sunday: starts that day
      {At(1990, 10, 28, 1, 59, 59), true},
      {At(1990, 10, 28, 2, 0, 0), false},
      {At(1999, 10, 31, 1, 59, 59), true},  // 31 October a Sunday: ends that day
      {At(1999, 10, 31, 2, 0, 0), false},
      {At(2006, 3, 20, 12), false},
      {At(2006, 10, 30, 12), false},
      // From 2007: second Sunday of March to first Sunday of November.
      {At(2007, 3, 20, 12), true},
      {At(2007, 10, 30, 12), true},
      {At(2024, 3, 10, 2, 0, 0), false},
      {At(2024, 3, 10, 2, 0, 1), true},
      {At(2024, 3, 3, 12), false},  // the first Sunday is not enough
      {At(2024, 11, 3, 1, 59, 59), true},
      {At(2024, 11, 3, 2, 0, 0), false},
      {At(2026, 3, 8, 2, 0, 1), true},  // 1 March a Sunday: the 8th is the second
      {At(2026, 3, 1, 12), false},
      {At(2026, 11, 1, 1, 59, 59), true},  // 1 November a Sunday: ends that day
      {At(2026, 11, 1, 2, 0, 0), false},
      {At(2026, 7, 1, 0), true},
      {At(2026, 1, 15, 0), false},
      {At(2026, 12, 31, 23, 59, 59), false},
  };
  for (const DstCase& c : cases) {
    const TLocalTime& m = c.moment;
    EXPECT_EQ(IsDaylightSavingTime(m), c.dst)
        << m.Year << "-" << m.Month << "-" << m.Day << " " << m.Hour << ":" << m.Minute << ":"
        << m.Second;
  }
}

using namespace std::chrono;

sys_time<milliseconds> Utc(int y, unsigned mo, unsigned d, int h, int mi = 0, int s = 0) {
  return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

// A place's clock from the true time: its standard offset, and daylight
// saving time switched at 2:00 on the place's own clock.
TEST(PlaceClock, ZoneAndDaylightSavingOnThePlacesOwnClock) {
  struct Case {
    std::uint8_t code;
    sys_time<milliseconds> utc;
    TLocalTime place;
  };
  const Case cases[] = {
      {5 | 128, Utc(2026, 1, 14, 13, 52), At(2026, 1, 14, 6, 52)},   // Salt Lake City in winter
      {5 | 128, Utc(2026, 7, 14, 13, 52), At(2026, 7, 14, 7, 52)},   // and in summer
      {5, Utc(2026, 7, 14, 13, 52), At(2026, 7, 14, 6, 52)},         // Arizona keeps standard time
      {12, Utc(2026, 1, 14, 23, 30), At(2026, 1, 14, 23, 30)},
      {24, Utc(2026, 7, 14, 16, 15, 30), At(2026, 7, 15, 4, 15, 30)},  // the next day
      {1, Utc(2026, 1, 1, 5, 0), At(2025, 12, 31, 18, 0)},            // the year before
      // Eastern, spring forward on 8 March 2026 at 2:00 EST (7:00 UTC).
      {7 | 128, Utc(2026, 3, 8, 6, 59, 59), At(2026, 3, 8, 1, 59, 59)},
      {7 | 128, Utc(2026, 3, 8, 7, 0, 1), At(2026, 3, 8, 3, 0, 1)},
      // Fall back on 1 November 2026 at 2:00 EDT (6:00 UTC).
      {7 | 128, Utc(2026, 11, 1, 5, 59, 59), At(2026, 11, 1, 1, 59, 59)},
      {7 | 128, Utc(2026, 11, 1, 6, 0, 0), At(2026, 11, 1, 1, 0, 0)},
      // Pacific, the 1987-2006 rule: first Sunday of April.
      {4 | 128, Utc(1999, 4, 4, 10, 0, 1), At(1999, 4, 4, 3, 0, 1)},
  };
  for (const Case& c : cases) {
    const TLocalTime p = PlaceTime(c.code, c.utc);
    EXPECT_EQ(p, c.place) << int(c.code) << " at " << c.utc.time_since_epoch().count() << " ms: "
                          << p.Year << "-" << p.Month << "-" << p.Day << " " << p.Hour << ":"
                          << p.Minute << ":" << p.Second;
  }
}

class CurrentTime : public ::testing::Test {
 protected:
  void SetUp() override {
    // The time text follows LC_TIME; pin it so that %X reads HH:MM:SS.
    std::setlocale(LC_TIME, "C");
    s.UserTimeZone = 7;  // Eastern
    s.DaylightSavings = true;
    s.ShowTimeZone = false;
    s.ShowCurrentTime = true;
  }
  TSettings s;
};

TEST_F(CurrentTime, NamesTheZoneAndGivesThePlacesTime) {
  const auto july = Utc(2026, 7, 14, 16, 15, 30);
  const auto january = Utc(2026, 1, 15, 4, 30, 0);
  EXPECT_EQ(DoTime(132, s, july), " 09:15:30");  // Pacific, observes daylight saving
  EXPECT_EQ(DoTime(4, s, july), " 08:15:30");    // Pacific, does not
  EXPECT_EQ(DoTime(12, s, january), " 04:30:00");
  s.ShowTimeZone = true;
  EXPECT_EQ(DoTime(132, s, july), " (PST) 09:15:30");
  EXPECT_EQ(DoTime(24, s, july), " (GMT +12:00) 04:15:30");
}

// The computer on UTC with Eastern chosen once gave Salt Lake City's time
// five hours off: no zone of the computer's and no choice of the user's may
// change a place's time.
TEST_F(CurrentTime, NeitherTheComputersZoneNorTheUsersChoiceChangesIt) {
  const auto at = Utc(2026, 1, 14, 13, 52);
  for (const char* tz : {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "JST-9", "NZST-12NZDT,M9.5.0,M4.1.0/3"}) {
    testing::ScopedTimeZone zone(tz);
    for (const std::int32_t user : {7, 12, 0, 24, 5, -2147483647 - 1, 40}) {
      for (const bool daylight : {true, false}) {
        s.UserTimeZone = user;
        s.DaylightSavings = daylight;
        EXPECT_EQ(DoTime(5 | 128, s, at), " 06:52:00")
            << "TZ=" << tz << ", user zone " << user << (daylight ? " with" : " without") << " daylight saving";
      }
    }
  }
}

TEST_F(CurrentTime, OddCodesAndSettingsGiveSensibleText) {
  const auto now = Utc(2026, 7, 14, 12, 0, 0);
  s.ShowTimeZone = true;
  EXPECT_EQ(DoTime(0, s, now), "");    // no zone: no name, no time
  EXPECT_EQ(DoTime(128, s, now), "");
  EXPECT_EQ(DoTime(25, s, now), " (Unknown)");
  EXPECT_EQ(DoTime(127 | 128, s, now), " (Unknown)");
  s.ShowTimeZone = s.ShowCurrentTime = false;
  EXPECT_EQ(DoTime(4, s, now), "");
}

TEST(TimeZoneDialog, FillOkAndCancel) {
  TSettings s;
  s.UserTimeZone = 7;
  s.DaylightSavings = true;
  {
    TTimeZoneDialogModel dialog(s);
    dialog.Fill();
    EXPECT_EQ(dialog.SelectedIndex(), 7);
    EXPECT_TRUE(dialog.Daylight());
    dialog.Select(24);
    dialog.SetDaylight(false);
    dialog.Cancel();
    EXPECT_EQ(s.UserTimeZone, 7);
    EXPECT_TRUE(s.DaylightSavings);
  }
  {
    TTimeZoneDialogModel dialog(s);
    dialog.Fill();
    dialog.Select(24);
    dialog.SetDaylight(false);
    dialog.Ok();
    EXPECT_EQ(s.UserTimeZone, 24);
    EXPECT_FALSE(s.DaylightSavings);
  }
  // A stored zone outside the list selects nothing, and OK keeps it.
  s.UserTimeZone = 40;
  TTimeZoneDialogModel dialog(s);
  dialog.Fill();
  EXPECT_EQ(dialog.SelectedIndex(), -1);
  dialog.Ok();
  EXPECT_EQ(s.UserTimeZone, 40);
  dialog.Select(25);
  EXPECT_EQ(dialog.SelectedIndex(), -1);
}

TEST(TimeZoneDialog, ListEntriesMatchTheirOffsets) {
  EXPECT_EQ(UserTimeZoneNames[0], " (GMT -12:00) Eniwotek, Kwajalein");
  EXPECT_EQ(UserTimeZoneNames[8], " (GMT -04:00) Atlantic Time");
  EXPECT_EQ(UserTimeZoneNames[12], " (GMT) Greenwich Mean Time");
  EXPECT_EQ(UserTimeZoneNames[24], " (GMT +12:00) Wellington");
  for (int t = 0; t < UserTimeZoneCount; ++t) {
    const std::string_view name = UserTimeZoneNames[t];
    EXPECT_LE(name.size(), 40u) << t;
    if (t == 12) continue;
    const int offset = t - 12;
    char expected[32];
    std::snprintf(expected, sizeof expected, " (GMT %c%02d:00)", offset < 0 ? '-' : '+',
                  offset < 0 ? -offset : offset);
    EXPECT_TRUE(name.starts_with(expected)) << name;
  }
}

// The zone the computer runs in, as the TZ variable names it, and the entry
// of the list (with daylight saving on or off) that the first start takes.
TEST(SystemZone, MapsToTheEntryWithTheSameOffsetAndRule) {
  struct Case {
    const char* tz;
    int index;
    bool daylight;
  };
  const Case cases[] = {
      {"EST5EDT,M3.2.0,M11.1.0", 7, true},        // US Eastern
      {"CST6CDT,M3.2.0,M11.1.0", 6, true},        // US Central
      {"MST7", 5, false},                         // Arizona: no daylight saving
      {"AKST9AKDT,M3.2.0,M11.1.0", 3, true},      // Alaska
      {"HST10", 2, false},                        // Hawaii
      {"AST4ADT,M3.2.0,M11.1.0", 8, true},        // Atlantic: the old fixed default
      {"UTC0", 12, false},
      {"", 12, false},                            // empty: UTC
      {"GMT0BST,M3.5.0/1,M10.5.0", 12, true},     // London
      {"CET-1CEST,M3.5.0,M10.5.0/3", 13, true},   // Paris
      {"JST-9", 21, false},                       // Tokyo
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", 22, false},  // Sydney: summer time in January
      {"NZST-12NZDT,M9.5.0,M4.1.0/3", 24, false},   // Wellington
      {"NST3:30NDT,M3.2.0,M11.1.0", 9, true},     // Newfoundland, -3:30: the nearer hour east
      {"IST-5:30", 18, false},                    // India, +5:30
      {"<-12>12", 0, false},                      // the list's ends
      {"<+14>-14", 24, false},                    // beyond them: the nearest end
  };
  // A fixed day: mid-June 2025; the zone's rules are read for that year.
  const auto june = std::chrono::sys_days{std::chrono::year{2025} / 6 / 15};
  for (const Case& c : cases) {
    testing::ScopedTimeZone zone(c.tz);
    EXPECT_EQ(SystemUserZone(june), (TUserZoneChoice{c.index, c.daylight})) << "TZ=" << c.tz;
  }
}

}  // namespace
}  // namespace orvex
