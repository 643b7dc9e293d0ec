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

TEST(DaylightSaving, LocalTimeOfAClockReading) {
  using namespace std::chrono;
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  ::setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  ::tzset();
  // 2024-07-04 16:05:06.789 UTC is 12:05:06 on a US Eastern clock in summer.
  const auto moment = sys_days{year{2024} / 7 / 4} + 16h + 5min + 6s + 789ms;
  EXPECT_EQ(LocalTimeOf(moment), (TLocalTime{2024, 7, 4, 12, 5, 6, 789}));
  // Before 1970 the milliseconds still count forward within the second.
  EXPECT_EQ(LocalTimeOf(sys_days{year{1969} / 12 / 31} + 23h + 59min + 59s + 250ms),
            (TLocalTime{1969, 12, 31, 18, 59, 59, 250}));
  old ? ::setenv("TZ", saved.c_str(), 1) : ::unsetenv("TZ");
  ::tzset();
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

TEST_F(CurrentTime, FollowsZoneAndDaylightSaving) {
  struct Case {
    std::uint8_t code;
    TLocalTime now;
    bool showZone;
    std::string text;
  };
  const TLocalTime july = At(2026, 7, 14, 12, 15, 30);
  const TLocalTime january = At(2026, 1, 14, 23, 30, 0);
  const Case cases[] = {
      {132, july, false, " 09:15:30"},        // Pacific, observes DST: 3 hours behind
      {4, july, false, " 08:15:30"},          // Pacific, no DST: 4 hours behind
      {132, july, true, " (PST) 09:15:30"},
      {12, january, false, " 04:30:00"},      // GMT wraps past midnight, no date
      {12, january, true, " (GMT) 04:30:00"},
      {7 | 128, january, false, " 23:30:00"}, // own zone in winter
      {24, july, true, " (GMT +12:00) 04:15:30"},
      {1, january, false, " 17:30:00"},
  };
  for (const Case& c : cases) {
    s.ShowTimeZone = c.showZone;
    EXPECT_EQ(DoTime(c.code, s, c.now), c.text) << int(c.code);
  }
}

TEST_F(CurrentTime, UsesTheGivenDaylightFlag) {
  const TLocalTime january = At(2026, 1, 14, 12, 0, 0);
  EXPECT_EQ(DoTime(132, s, january, true), " 09:00:00");
  EXPECT_EQ(DoTime(4, s, january, true), " 08:00:00");
  s.DaylightSavings = false;  // the user's clock stays on standard time
  EXPECT_EQ(DoTime(4, s, january, true), " 09:00:00");
}

TEST_F(CurrentTime, OddCodesAndSettingsGiveSensibleText) {
  const TLocalTime now = At(2026, 7, 14, 12, 0, 0);
  s.ShowTimeZone = true;
  EXPECT_EQ(DoTime(0, s, now), "");    // no zone: no name, no time
  EXPECT_EQ(DoTime(128, s, now), "");
  EXPECT_EQ(DoTime(25, s, now), " (Unknown)");
  EXPECT_EQ(DoTime(127 | 128, s, now), " (Unknown)");
  s.ShowTimeZone = s.ShowCurrentTime = false;
  EXPECT_EQ(DoTime(4, s, now), "");

  // A stored zone far out of range still gives an hour of the day.
  s.ShowCurrentTime = true;
  s.UserTimeZone = -2147483647 - 1;
  const std::string text = DoTime(4, s, now);
  ASSERT_EQ(text.size(), 9u) << text;
  EXPECT_LE(std::stoi(text.substr(1, 2)), 23);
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
