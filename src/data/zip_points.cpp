/*
 * Decodes ZIPPOINT.DAT records into ZipPoint values and answers distance queries over them.
 * DecodeZipPoints checks coordinate ranges and strictly ascending ZIP order, which the binary
 * search in Find relies on. The ZipPointIndex constructor buckets point positions into a 180 by
 * 360 grid of one-degree cells with a counting sort. ForCells walks the cells a circle can touch,
 * and Within and Nearest filter those candidates by exact great-circle distance. Each Hit points
 * into points_, which nothing changes after construction.
 */
#include "data/zip_points.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/data_file.h"

namespace orvex {

namespace {

constexpr double kPi = 3.14159265358979323846;
// About 69.09 miles per degree of latitude: the arc of one degree on the mean radius.
constexpr double kMilesPerDegree = EarthRadiusMiles * kPi / 180.0;

double Radians(double deg) { return deg * kPi / 180.0; }

void PutLe32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Prints millionths as degrees with six decimals, so 91000000 gives "91.000000".
std::string Degrees(std::int32_t e6) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", e6 / 1e6);
  return buf;
}

}  // namespace

std::string ZipPointBytes(const ZipPoint& p) {
  std::string out;
  PutLe32(out, p.Zip);
  // Negative coordinates are written as their two's-complement bit pattern, which DecodeZipPoints
  // casts back to signed.
  PutLe32(out, static_cast<std::uint32_t>(p.LatE6));
  PutLe32(out, static_cast<std::uint32_t>(p.LonE6));
  return out;
}

std::optional<std::vector<ZipPoint>> DecodeZipPoints(std::string_view bytes, std::string& problem) {
  if (bytes.size() % ZipPointRecordSize != 0) {
    problem = "size " + std::to_string(bytes.size()) + " is not a multiple of " + std::to_string(ZipPointRecordSize);
    return std::nullopt;
  }
  std::vector<ZipPoint> points(bytes.size() / ZipPointRecordSize);
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < points.size(); ++i, b += ZipPointRecordSize) {
    ZipPoint& p = points[i];
    p.Zip = Le32(b);
    p.LatE6 = static_cast<std::int32_t>(Le32(b + 4));
    p.LonE6 = static_cast<std::int32_t>(Le32(b + 8));
    auto where = [i] { return "record " + std::to_string(i) + ": "; };
    // The checks run in order and only the first failure per record is reported. The order check
    // compares with the previous record, so an equal or descending ZIP fails.
    if (p.Zip > 99999) {
      problem = where() + "ZIP code " + std::to_string(p.Zip) + " has more than five digits";
    } else if (i > 0 && p.Zip <= points[i - 1].Zip) {
      problem = where() + "ZIP code " + ZipNumberText(p.Zip) + " is not after " + ZipNumberText(points[i - 1].Zip);
    } else if (p.LatE6 < -90 * MicroDegrees || p.LatE6 > 90 * MicroDegrees) {
      problem = where() + "latitude " + Degrees(p.LatE6) + " is beyond 90 degrees";
    } else if (p.LonE6 < -180 * MicroDegrees || p.LonE6 > 180 * MicroDegrees) {
      problem = where() + "longitude " + Degrees(p.LonE6) + " is beyond 180 degrees";
    } else {
      continue;
    }
    return std::nullopt;
  }
  return points;
}

double GreatCircleMiles(double lat1, double lon1, double lat2, double lon2) {
  const double p1 = Radians(lat1), p2 = Radians(lat2);
  const double dp = p2 - p1, dl = Radians(lon2 - lon1);
  const double h = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
  // Rounding can push sqrt(h) slightly above 1, where asin has no real result, so std::min caps it
  // at 1.
  return 2 * EarthRadiusMiles * std::asin(std::min(1.0, std::sqrt(h)));
}

std::string ZipNumberText(std::uint32_t zip) {
  char buf[16];
  // Zero-pads to five digits, so 501 gives "00501".
  std::snprintf(buf, sizeof buf, "%05u", static_cast<unsigned>(zip % 100000));
  return buf;
}

// Row r covers latitudes [r - 90, r - 89). Latitude 90 would give row 180, so it is clamped into
// row 179.
int ZipPointIndex::RowOf(double lat) { return std::clamp(static_cast<int>(std::floor(lat + 90)), 0, Rows - 1); }

// Longitude 180 gives 360 % 360 = 0, the same column as -180. Adding Cols maps a negative
// remainder such as -1 to 359.
int ZipPointIndex::ColOf(double lon) {
  const int c = static_cast<int>(std::floor(lon + 180)) % Cols;
  return c < 0 ? c + Cols : c;
}

ZipPointIndex::ZipPointIndex(std::vector<ZipPoint> points) : points_(std::move(points)) {
  // A counting sort of the positions by cell: two passes, no per-cell vectors.
  cellStart_.assign(Rows * Cols + 1, 0);
  // Counts go into cellStart_[c + 1] so that the running sum below turns slot c into the start of
  // cell c.
  std::vector<std::uint32_t> cellOf(points_.size());
  for (std::size_t i = 0; i < points_.size(); ++i) {
    cellOf[i] = static_cast<std::uint32_t>(RowOf(points_[i].Lat()) * Cols + ColOf(points_[i].Lon()));
    ++cellStart_[cellOf[i] + 1];
  }
  for (std::size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
  byCell_.resize(points_.size());
  // next[c] is the next free slot of cell c. Filling in ascending i keeps each cell's positions in
  // ZIP order.
  std::vector<std::uint32_t> next(cellStart_.begin(), cellStart_.end() - 1);
  for (std::size_t i = 0; i < points_.size(); ++i) byCell_[next[cellOf[i]]++] = static_cast<std::uint32_t>(i);
  for (int c = 0; c < Rows * Cols; ++c)
    if (cellStart_[c + 1] > cellStart_[c]) occupied_.push_back({c / Cols - 89.5, c % Cols - 179.5, c});
}

const ZipPoint* ZipPointIndex::Find(std::uint32_t zip) const {
  auto it = std::lower_bound(points_.begin(), points_.end(), zip,
                             [](const ZipPoint& p, std::uint32_t z) { return p.Zip < z; });
  // lower_bound needs points_ in ascending ZIP order, as DecodeZipPoints requires.
  return it != points_.end() && it->Zip == zip ? &*it : nullptr;
}

template <typename Visit>
void ZipPointIndex::ForCells(double lat, double lon, double miles, Visit&& visit) const {
  // dLat is the circle's radius as an angle: 50 miles gives about 0.734 degrees.
  const double dLat = miles / kMilesPerDegree + 0.01;  // the margin covers rounding at cell edges
  const int row0 = RowOf(lat - dLat), row1 = RowOf(lat + dLat);
  // A circle that reaches a pole covers every longitude there; otherwise its
  // widest extent in longitude is asin(sin r / cos lat).
  bool allCols = lat + dLat >= 90 || lat - dLat <= -90;
  double dLon = 180;
  if (!allCols) {
    // For 50 miles around latitude 40, longitude -88: s ≈ 0.0167 and dLon ≈ 0.968, so columns
    // 91-92 and rows 129-130 are visited, four cells in all.
    const double s = std::sin(Radians(dLat)) / std::cos(Radians(lat));
    allCols = s >= 1;
    if (!allCols) dLon = std::asin(s) * 180 / kPi + 0.01;
  }
  const int col0 = static_cast<int>(std::floor(lon - dLon + 180));
  const int col1 = static_cast<int>(std::floor(lon + dLon + 180));
  // A span of 360 or more columns would visit some columns twice, so the full sweep is used
  // instead, which visits each column once.
  if (col1 - col0 + 1 >= Cols) allCols = true;
  for (int row = row0; row <= row1; ++row) {
    auto cell = [&](int col) {
      // The double modulo maps negative columns, and those of 360 and above, back into 0..359.
      const int c = row * Cols + ((col % Cols) + Cols) % Cols;
      for (std::uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) visit(points_[byCell_[k]]);
    };
    if (allCols) {
      for (int col = 0; col < Cols; ++col) cell(col);
    } else {
      // Columns past 180 degrees wrap round to -180: the Aleutians lie on both sides.
      for (int col = col0; col <= col1; ++col) cell(col);
    }
  }
}

std::vector<ZipPointIndex::Hit> ZipPointIndex::Within(double lat, double lon, double miles) const {
  std::vector<Hit> hits;
  ForCells(lat, lon, miles, [&](const ZipPoint& p) {
    const double d = GreatCircleMiles(lat, lon, p.Lat(), p.Lon());
    // A distance equal to the limit counts. The grid only narrows the candidates, and this test
    // decides.
    if (d <= miles) hits.push_back({&p, d});
  });
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return a.Miles != b.Miles ? a.Miles < b.Miles : a.Point->Zip < b.Point->Zip;
  });
  return hits;
}

std::optional<ZipPointIndex::Hit> ZipPointIndex::Nearest(double lat, double lon) const {
  if (points_.empty()) return std::nullopt;
  std::optional<Hit> best;
  auto consider = [&](const ZipPoint& p) {
    const double d = GreatCircleMiles(lat, lon, p.Lat(), p.Lon());
    if (!best || d < best->Miles || (d == best->Miles && p.Zip < best->Point->Zip)) best = Hit{&p, d};
  };
  // Among ZIP codes a small circle mostly holds the answer: the nearest
  // point inside it is the nearest of all.
  for (double r : {16.0, 64.0}) {
    // If the best point found lies within r, any nearer point is also within r and so lies in the
    // cells just visited. Otherwise the wider radius or the full search follows.
    ForCells(lat, lon, r, consider);
    if (best && best->Miles <= r) return best;
  }
  // Far from every point (the poles, the open sea): every occupied cell whose
  // nearest edge may lie nearer than the best point so far. No point of a
  // cell lies farther from its centre than the half diagonal at the equator.
  // The cell with the nearest centre first gives a bound that leaves few others.
  constexpr double kCellReach = 49.5;
  // occupied_ is non-empty here because points_ is. So first names a real cell, and visit(first)
  // sets best before best->Miles is read below.
  std::vector<double> toCentre(occupied_.size());
  std::size_t first = 0;
  for (std::size_t i = 0; i < occupied_.size(); ++i) {
    toCentre[i] = GreatCircleMiles(lat, lon, occupied_[i].lat, occupied_[i].lon);
    if (toCentre[i] < toCentre[first]) first = i;
  }
  auto visit = [&](std::size_t i) {
    for (std::uint32_t k = cellStart_[occupied_[i].index]; k < cellStart_[occupied_[i].index + 1]; ++k)
      consider(points_[byCell_[k]]);
  };
  visit(first);
  for (std::size_t i = 0; i < occupied_.size(); ++i)
    if (i != first && toCentre[i] - kCellReach <= best->Miles) visit(i);
  return best;
}

}  // namespace orvex
