#pragma once
// ZIPPOINT.DAT: the latitude and longitude of ZIP codes, and the grid that
// finds the points near a place without visiting all of them.
//
// The file holds 12-byte records in ascending ZIP order: u32 ZIP code (0 to
// 99999), i32 latitude and i32 longitude in millionths of a degree, all
// little-endian. A ZIP code without a point (APO, FPO) has no record; a data
// set without the file has no coordinates at all.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

inline constexpr std::string_view ZipPointFileName = "ZIPPOINT.DAT";
inline constexpr std::size_t ZipPointRecordSize = 12;
inline constexpr std::int32_t MicroDegrees = 1000000;

inline constexpr double EarthRadiusMiles = 3958.7613;  // mean radius
inline constexpr double KmPerMile = 1.609344;
// Half the globe's circumference: no two points lie farther apart.
inline constexpr double MaxDistanceMiles = 12451.0;

struct ZipPoint {
  std::uint32_t Zip = 0;
  std::int32_t LatE6 = 0;  // millionths of a degree
  std::int32_t LonE6 = 0;
  double Lat() const { return LatE6 / 1e6; }
  double Lon() const { return LonE6 / 1e6; }
};

// The bytes of one record.
std::string ZipPointBytes(const ZipPoint& p);

// Decodes the whole file. On damage returns nullopt and sets problem to what
// is wrong and where ("record 12: latitude 91.000000 is beyond 90 degrees").
std::optional<std::vector<ZipPoint>> DecodeZipPoints(std::string_view bytes, std::string& problem);

// Great-circle distance in miles (haversine on the mean Earth radius).
double GreatCircleMiles(double lat1, double lon1, double lat2, double lon2);

// Five-digit text of a ZIP number.
std::string ZipNumberText(std::uint32_t zip);

// The points of one data set with a one-degree grid over them.
class ZipPointIndex {
 public:
  ZipPointIndex() = default;
  explicit ZipPointIndex(std::vector<ZipPoint> points);

  bool Empty() const { return points_.empty(); }
  std::size_t Size() const { return points_.size(); }
  const std::vector<ZipPoint>& Points() const { return points_; }
  // The point of a ZIP code; nullptr when it has none.
  const ZipPoint* Find(std::uint32_t zip) const;

  struct Hit {
    const ZipPoint* Point = nullptr;
    double Miles = 0;
  };
  // Every point within miles of (lat, lon), the limit included, nearest first
  // (equal distances in ZIP order).
  std::vector<Hit> Within(double lat, double lon, double miles) const;
  // The point nearest (lat, lon) (the lowest ZIP code of equals); nullopt
  // when there are no points.
  std::optional<Hit> Nearest(double lat, double lon) const;

 private:
  static constexpr int Rows = 180, Cols = 360;
  static int RowOf(double lat);
  static int ColOf(double lon);
  // Calls visit for each point of the cells of the rows [row0, row1] whose
  // columns may hold points within miles of (lat, lon).
  template <typename Visit>
  void ForCells(double lat, double lon, double miles, Visit&& visit) const;

  std::vector<ZipPoint> points_;        // ascending ZIP
  std::vector<std::uint32_t> cellStart_;  // Rows * Cols + 1 offsets into byCell_
  std::vector<std::uint32_t> byCell_;     // point positions, cell by cell
  struct Cell {
    double lat, lon;  // centre
    int index;
  };
  std::vector<Cell> occupied_;  // the cells holding points
};

}  // namespace orvex
