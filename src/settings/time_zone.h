#pragma once
// The user's own time zone, the daylight saving rule and the current-time
// text that answer lines append for a place's time zone code. The clock is
// always an argument, so that callers decide what "now" is and tests can fix it.
// A place's time comes from the true time (UTC) and the place's own zone alone:
// neither the computer's zone nor the user's choice can make it wrong.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace orvex {

// A clock reading, broken down. Month 1..12, Day 1..31.
struct TLocalTime {
  int Year = 2000;
  int Month = 1;
  int Day = 1;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;

  friend bool operator==(const TLocalTime&, const TLocalTime&) = default;
};

// US daylight saving time, under the rule in force in the moment's year:
// 1987-2006 from the first Sunday of April to the last Sunday of October,
// from 2007 on from the second Sunday of March to the first Sunday of November,
// each at 2:00. Both ends are exclusive.
bool IsDaylightSavingTime(const TLocalTime& moment);

constexpr int UserTimeZoneCount = 25;
// The user zone list; entry t stands for UTC offset t - 12 hours.
extern const std::array<std::string_view, UserTimeZoneCount> UserTimeZoneNames;

// The clock reading of a place with this time zone code (bits 0-6 the zone
// number 1..24, standing for UTC offset number - 12 hours; bit 7 set when the
// place observes daylight saving time) at the moment now. Daylight saving time
// follows the US rule on the place's own clock: it begins at 2:00 standard
// time and ends at 2:00 daylight time.
TLocalTime PlaceTime(std::uint8_t timeZoneCode, std::chrono::system_clock::time_point now);

// The text an answer line appends for a place with this time zone code: the
// zone's name when ShowTimeZone is on, then a blank and the place's current
// time (PlaceTime) when ShowCurrentTime is on; empty when both are off.
// Code 0 (no zone) gives the empty text; a zone number above 24 gives the name
// " (Unknown)" and no time. The time uses the C library's LC_TIME long time
// format ("%X"), without date or zone name.
std::string DoTime(std::uint8_t timeZoneCode, const TSettings& settings,
                   std::chrono::system_clock::time_point now);

// The user zone list's entry and daylight saving switch that stand for a
// zone whose clocks read januaryOffset and julyOffset seconds east of UTC.
// The entry is the zone's standard time (the smaller of the two offsets),
// to the nearest hour (a half hour rounds east) within the list's -12..+12.
// Daylight saving is on when the clocks go forward for July, as under the
// US rule the program applies; a zone whose summer time falls in January is
// given its standard time all year, which is right for the months the US
// rule calls standard.
struct TUserZoneChoice {
  int Index = 8;
  bool Daylight = true;
  friend bool operator==(const TUserZoneChoice&, const TUserZoneChoice&) = default;
};
TUserZoneChoice UserZoneFor(long januaryOffset, long julyOffset);
// The computer's own zone, as the C library reads it (the TZ variable, else
// /etc/localtime; a zone it cannot read counts as UTC), mapped by UserZoneFor
// from its offsets in the middle of January and July of now's year.
TUserZoneChoice SystemUserZone(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The time zone dialog without its widgets: Fill on show, the user's changes
// through Select/SetDaylight, then Ok or Cancel. The choice is kept in the
// settings as the user's own zone; the times shown for places do not use it.
class TTimeZoneDialogModel {
 public:
  explicit TTimeZoneDialogModel(TSettings& settings) : settings_(settings) {}

  // Takes the current choice from the settings. The list's entries are
  // UserTimeZoneNames in order.
  void Fill();
  const std::array<std::string_view, UserTimeZoneCount>& Items() const { return UserTimeZoneNames; }
  // -1 when nothing is selected (a stored zone outside 0..24).
  int SelectedIndex() const { return selected_; }
  bool Daylight() const { return daylight_; }
  void Select(int index);  // an index outside 0..24 selects nothing
  void SetDaylight(bool on) { daylight_ = on; }
  // Stores the choice; with nothing selected the stored zone stays as it was.
  void Ok();
  void Cancel() {}

 private:
  TSettings& settings_;
  int selected_ = -1;
  bool daylight_ = false;
};

}  // namespace orvex
