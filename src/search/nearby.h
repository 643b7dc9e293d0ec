#pragma once
// Distance questions on the ZIP codes' coordinates (ZIPPOINT.DAT): the ZIP
// codes within a distance of one, the distance between two, the ZIP code
// nearest a place. The points are read, and their grid built, on the first
// question and again after the data set has been replaced.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/postal_data.h"
#include "data/zip_points.h"
#include "search/searches.h"
#include "settings/settings.h"

namespace orvex {

inline constexpr std::string_view NoCoordinatesText = "This data set has no coordinates (ZIPPOINT.DAT is missing).";
inline constexpr std::string_view PointsCorruptText = "File containing ZIP code coordinates (ZIPPOINT.DAT) is corrupt.";

enum class DistanceUnit { Miles, Kilometres };

struct TNearAnswer {
  std::uint32_t Zip = 0;
  double Miles = 0;
  double Lat = 0, Lon = 0;
};

// An answer list, or the message saying why there is none.
struct TNearResult {
  std::string Error;
  std::vector<TNearAnswer> Answers;
  bool Ok() const { return Error.empty(); }
};

// A number typed by the user ("12", "12.5", "-0.25"); nullopt unless the
// whole text is one finite number.
std::optional<double> ParseDecimal(std::string_view text);

// "12.3 mi" / "19.8 km".
std::string DistanceText(double miles, DistanceUnit unit);
// "40.750636"
std::string DegreesText(double degrees);

class TNearby {
 public:
  explicit TNearby(PostalData& data) : data_(data) {}

  // False when the set in use has no ZIPPOINT.DAT. A damaged file throws
  // FatalDataError (PointsCorruptText); the searches are not affected.
  bool HasCoordinates();

  // Every ZIP code within distance (in unit) of zip, the limit included: zip
  // itself first, then nearest first (equal distances in ZIP order).
  TNearResult Near(std::string_view zip, std::string_view distance, DistanceUnit unit = DistanceUnit::Miles);
  // Both ZIP codes: the first at distance 0, the second with its distance from the first.
  TNearResult Distance(std::string_view from, std::string_view to);
  // The ZIP code whose point is nearest the place, with its distance.
  TNearResult At(std::string_view latitude, std::string_view longitude);

  // The place record of an answer (as PostalData::SetTheZip fills it) with
  // [LATITUDE], [LONGITUDE] and [DISTANCE]; false when the ZIP code is gone.
  bool PlaceOf(const TNearAnswer& answer, TNameCaps settings, DistanceUnit unit, TZipInfo& place);

  // The answer line of the searches for the ZIP code (the list's line with
  // its county, area code and time as the settings ask), then two blanks and
  // the distance; empty when the ZIP code is gone.
  std::string AnswerLine(const TNearAnswer& answer, const TSettings& settings, DistanceUnit unit);
  // The lines of many answers with their ZIPCODE.DAT record numbers, the
  // files opened once; a gone ZIP code gives "" and no record.
  struct TLine {
    std::string Text;
    std::optional<std::uint32_t> Record;
  };
  std::vector<TLine> AnswerLines(const std::vector<TNearAnswer>& answers, const TSettings& settings,
                                 DistanceUnit unit);

  // [LATITUDE] and [LONGITUDE] of the place with this ZIP code, where the set
  // has its point; otherwise (no coordinates, a damaged file, which the
  // distance questions report) they are left as they are.
  void AddCoordinates(std::string_view zip, std::string& latitude, std::string& longitude);

  // The loaded points (empty before the first question or without coordinates).
  const ZipPointIndex* Index() const { return index_.get(); }

 private:
  // Loads the points of the set in use when not loaded for it yet.
  const ZipPointIndex* Points();
  // Checks a ZIP code argument; the message when it cannot be used.
  std::optional<std::string> PointOf(std::string_view zip, const ZipPoint*& point);

  PostalData& data_;
  std::unique_ptr<ZipPointIndex> index_;
  int loadedSerial_ = -1;
  bool hasFile_ = false;
};

}  // namespace orvex
