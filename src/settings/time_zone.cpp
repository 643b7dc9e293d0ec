/*
 * Turns a place's time zone code and the current UTC moment into that place's clock reading and
 * the text that answer lines show. It applies the US daylight saving rule by comparing broken-down
 * readings, and maps the computer's own zone onto the 25-entry user list. DoTime builds on
 * PlaceTime, which uses CivilTimeOf and IsDaylightSavingTime. TTimeZoneDialogModel reads
 * UserTimeZone and DaylightSavings from the settings it was given in Fill, and writes them only in
 * Ok.
 */
#include "settings/time_zone.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <tuple>

#include "data/postal_text.h"

namespace orvex {

namespace {

using namespace std::chrono;

// DoTime shows this in place of a name when the zone number has no entry in TimeZoneNames.
constexpr std::string_view UnknownZoneName = " (Unknown)";

// The n-th (1-based) given weekday of a month, or with n = 0 the last one.
unsigned DayOfMonth(int year, unsigned month, weekday wd, unsigned n) {
  // With n = 0 the last such weekday is taken instead of an indexed one.
  if (n == 0) {
    return unsigned(year_month_day(sys_days(year_month_weekday_last(
                                       std::chrono::year(year), std::chrono::month(month),
                                       weekday_last(wd))))
                        .day());
  }
  // n counts from 1, so in a month that starts on a Sunday the first Sunday is the 1st and the
  // second is the 8th.
  return unsigned(year_month_day(sys_days(year_month_weekday(std::chrono::year(year),
                                                             std::chrono::month(month),
                                                             weekday_indexed(wd, n))))
                      .day());
}

// A moment's calendar reading with no zone applied.
TLocalTime CivilTimeOf(sys_time<milliseconds> moment) {
  // floor rounds toward negative infinity, so a moment before the epoch falls on its own day and
  // the time of day stays within 0..24 h.
  const auto day = floor<days>(moment);
  const year_month_day date(day);
  const hh_mm_ss<milliseconds> time(moment - day);
  return TLocalTime{int(date.year()),         int(unsigned(date.month())), int(unsigned(date.day())),
                    int(time.hours().count()), int(time.minutes().count()), int(time.seconds().count()),
                    int(time.subseconds().count())};
}

// The references, tied into a tuple, compare field by field from Year down, so < orders two
// readings in time.
auto Key(const TLocalTime& t) {
  return std::tie(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, t.Millisecond);
}

}  // namespace

const std::array<std::string_view, UserTimeZoneCount> UserTimeZoneNames{
    " (GMT -12:00) Eniwotek, Kwajalein",
    " (GMT -11:00) Midway Island Samoa",
    " (GMT -10:00) Hawaii",
    " (GMT -09:00) Alaska",
    " (GMT -08:00) Pacific Standard Time",
    " (GMT -07:00) Mountain Standard Time",
    " (GMT -06:00) Central Standard Time",
    " (GMT -05:00) Eastern Standard Time",
    " (GMT -04:00) Atlantic Time",
    " (GMT -03:00) Brasilia",
    " (GMT -02:00) Mid-Atlantic",
    " (GMT -01:00) Azores, Cape Verde Is.",
    " (GMT) Greenwich Mean Time",
    " (GMT +01:00) Paris",
    " (GMT +02:00) Eastern Europe",
    " (GMT +03:00) Moscow",
    " (GMT +04:00) Abu Dhabi",
    " (GMT +05:00) Islamabad",
    " (GMT +06:00) Almaty",
    " (GMT +07:00) Bangkok",
    " (GMT +08:00) Hong Kong",
    " (GMT +09:00) Tokyo",
    " (GMT +10:00) Brisbane",
    " (GMT +11:00) Magadan",
    " (GMT +12:00) Wellington",
};

// Both ends are set to 2:00:00.000 on the rule's days, so a reading of exactly 2:00 on either day
// is outside the period.
bool IsDaylightSavingTime(const TLocalTime& moment) {
  TLocalTime start{moment.Year, 0, 0, 2, 0, 0, 0};
  TLocalTime end = start;
  if (moment.Year >= 2007) {
    start.Month = 3;
    start.Day = int(DayOfMonth(moment.Year, 3, Sunday, 2));
    end.Month = 11;
    end.Day = int(DayOfMonth(moment.Year, 11, Sunday, 1));
  } else {
    start.Month = 4;
    start.Day = int(DayOfMonth(moment.Year, 4, Sunday, 1));
    end.Month = 10;
    end.Day = int(DayOfMonth(moment.Year, 10, Sunday, 0));
  }
  return Key(start) < Key(moment) && Key(moment) < Key(end);
}

TLocalTime PlaceTime(std::uint8_t timeZoneCode, system_clock::time_point now) {
  // The low seven bits are the zone number, and zone 12 is UTC itself. For example, code 7 reads
  // UTC - 5 hours and code 135 is the same zone with daylight saving.
  const int zone = timeZoneCode & 127;
  const auto standard = floor<milliseconds>(now) + hours(zone - 12);
  // The rule's start is 2:00 standard time, its end 2:00 daylight time, that
  // is 1:00 standard: in force when both the reading and an hour later are.
  const bool daylight = (timeZoneCode & 128) != 0 && IsDaylightSavingTime(CivilTimeOf(standard)) &&
                        IsDaylightSavingTime(CivilTimeOf(standard + hours(1)));
  // For example, on the end day at 1:30 standard the reading is inside the period but 2:30 is not,
  // so standard time is shown. On the start day at 2:30 standard, both 2:30 and 3:30 are past
  // 2:00, so 3:30 is shown.
  return CivilTimeOf(daylight ? standard + hours(1) : standard);
}

std::string DoTime(std::uint8_t timeZoneCode, const TSettings& settings,
                   system_clock::time_point now) {
  const int zone = timeZoneCode & 127;
  if (zone == 0) return {};  // places without a zone (military mail) show nothing
  // Only a zone with a name entry gets a clock reading; other zones get the unknown name alone.
  const bool known = zone < int(TimeZoneNames.size());

  std::string text;
  if (settings.ShowTimeZone) text = known ? TimeZoneNames[zone] : UnknownZoneName;
  if (settings.ShowCurrentTime && known) {
    const TLocalTime at = PlaceTime(timeZoneCode, now);
    // %X needs only the time fields, but the tm is given a valid calendar day so that strftime has
    // a complete value.
    std::tm tm{};
    tm.tm_hour = at.Hour;
    tm.tm_min = at.Minute;
    tm.tm_sec = at.Second;
    tm.tm_mday = 1;
    tm.tm_year = 100;
    char buffer[64];
    // strftime returns 0 when the text does not fit in 64 bytes, and then only the blank is
    // appended.
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%X", &tm);
    text += ' ';
    text.append(buffer, n);
  }
  return text;
}

TUserZoneChoice UserZoneFor(long januaryOffset, long julyOffset) {
  const long standard = std::min(januaryOffset, julyOffset);
  // Floor division, so that west of UTC rounds the same way as east.
  const long shifted = standard + 1800;
  // Adding 1800 before flooring rounds to the nearest hour, with halves going east. For example,
  // -18000 becomes -16200 and floors to -5, while +19800 becomes 21600, that is +6.
  const long hours = shifted >= 0 ? shifted / 3600 : -((-shifted + 3599) / 3600);
  TUserZoneChoice c;
  // An offset of -5 becomes index 7; hours beyond -12..+12 are pinned to index 0 or 24.
  c.Index = int(std::clamp(hours + 12, 0L, long(UserTimeZoneCount - 1)));
  // Equal offsets, as in a zone with no summer time, turn daylight saving off.
  c.Daylight = julyOffset > januaryOffset;
  return c;
}

TUserZoneChoice SystemUserZone(system_clock::time_point now) {
  // tzset makes localtime_r see the current value of TZ.
  tzset();  // the TZ variable as it is now
  const int year = int(year_month_day(floor<days>(now)).year());
  auto offsetAt = [year](unsigned month) {
    // Noon on the 15th lies well away from the usual switch days, so each reading gives that
    // season's settled offset.
    const auto noon = sys_days(std::chrono::year(year) / std::chrono::month(month) / 15) + hours(12);
    const std::time_t t = std::time_t(duration_cast<seconds>(noon.time_since_epoch()).count());
    std::tm tm{};
    // A failed conversion counts as offset 0, that is UTC.
    if (!localtime_r(&t, &tm)) return 0L;
    return long(tm.tm_gmtoff);
  };
  return UserZoneFor(offsetAt(1), offsetAt(7));
}

void TTimeZoneDialogModel::Fill() {
  // Select turns a stored zone outside 0..24 into no selection.
  Select(settings_.UserTimeZone);
  daylight_ = settings_.DaylightSavings;
}

void TTimeZoneDialogModel::Select(int index) {
  selected_ = (index >= 0 && index < UserTimeZoneCount) ? index : -1;
}

void TTimeZoneDialogModel::Ok() {
  settings_.DaylightSavings = daylight_;
  // The daylight switch is written in every case, but UserTimeZone only when an entry is selected.
  if (selected_ >= 0) settings_.UserTimeZone = selected_;
}

}  // namespace orvex
