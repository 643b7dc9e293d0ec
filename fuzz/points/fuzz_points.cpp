// Input: the bytes of a ZIPPOINT.DAT. A file the decoder accepts holds only
// sound records; every question on its grid answers with points of the file,
// within the asked distance, nearest first, and no point is nearer than the
// nearest answer (checked against all points).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/zip_points.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvex;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string problem;
  const auto points = DecodeZipPoints(bytes, problem);
  if (!points) {
    if (problem.empty()) std::abort();
    return 0;
  }
  for (const ZipPoint& p : *points)
    if (p.Zip > 99999 || std::abs(p.Lat()) > 90 || std::abs(p.Lon()) > 180) std::abort();
  const ZipPointIndex index(*points);
  // The poles and both sides of the date line, where the grid wraps.
  const double places[][2] = {{90, 0}, {-90, 180}, {0, -180}, {51.8, 179.99}};
  for (const auto& place : places) {
    const auto nearest = index.Nearest(place[0], place[1]);
    if (points->empty() != !nearest) std::abort();
    if (nearest)
      for (const ZipPoint& p : *points)
        if (GreatCircleMiles(place[0], place[1], p.Lat(), p.Lon()) < nearest->Miles) std::abort();
    double last = -1;
    for (const auto& hit : index.Within(place[0], place[1], 500)) {
      if (hit.Miles > 500 || hit.Miles < last || !index.Find(hit.Point->Zip)) std::abort();
      last = hit.Miles;
    }
  }
  return 0;
}
