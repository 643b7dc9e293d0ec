/*
 * Answers distance questions from the ZIP point file of the data set in use. Points reads, decodes
 * and indexes that file on demand and loads it again when PostalData's set serial changes. Near,
 * Distance and At check the typed arguments and then query the index. When a ZIP code has no
 * point, PointOf asks the ZIP data to tell an unknown code from one without coordinates. PointOf
 * and PlaceOf both borrow PostalData's shared ZipInfo and restore it afterwards. AnswerLines turns
 * answers into the searches' list lines by finding each ZIP record through the prefix index.
 */
#include "search/nearby.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "data/errors.h"
#include "data/postal_text.h"

namespace orvex {

namespace {

// "%.*f" rounds to the given number of decimals; for example, 12.345 with 1 decimal gives "12.3".
std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Callers pass only text already checked by IsFiveDigitZip, so "02134" gives 2134.
std::uint32_t ZipNumber(std::string_view zip) {
  std::uint32_t v = 0;
  for (char c : zip) v = v * 10 + static_cast<std::uint32_t>(c - '0');
  return v;
}

// This is the text quoted back in error messages: at most the first 40 bytes, with each byte below
// 0x20 shown as '?'. A pasted newline therefore cannot split the message.
std::string ShownArgument(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, 40)) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  return out;
}

}  // namespace

std::optional<double> ParseDecimal(std::string_view text) {
  // from_chars does not accept a leading plus, so one is dropped first: "+12.5" parses as 12.5.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
  // The empty test rejects "" and a lone "+". The ptr test rejects trailing text such as "12km".
  // Fixed format rejects exponents, and isfinite rejects the "inf" and "nan" spellings that
  // from_chars accepts.
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

std::string DistanceText(double miles, DistanceUnit unit) {
  // Distances are kept in miles. Kilometres are converted before rounding, so 10 miles prints as
  // "10.0 mi" or "16.1 km".
  return unit == DistanceUnit::Miles ? Fixed(miles, 1) + " mi" : Fixed(miles * KmPerMile, 1) + " km";
}

std::string DegreesText(double degrees) { return Fixed(degrees, 6); }

const ZipPointIndex* TNearby::Points() {
  data_.SwitchToCurrentSet();
  // The cached result is reused while the serial matches, including a cached null for a set
  // without the file. A throw below leaves index_ empty with hasFile_ true, so the next call tries
  // the load again instead of reporting "no file".
  if (loadedSerial_ == data_.SetSerial() && (index_ || !hasFile_)) return index_.get();
  index_.reset();
  loadedSerial_ = data_.SetSerial();
  std::optional<DataFile> f = data_.OpenPointFile();
  hasFile_ = f.has_value();
  if (!f) return nullptr;
  // The size is checked against the per-file cap before a buffer of that size is allocated.
  if (f->Size() > MaxDataFileBytes(ZipPointFileName)) throw FatalDataError(std::string(PointsCorruptText));
  std::string bytes(static_cast<std::size_t>(f->Size()), '\0');
  // A short read is treated as damage, just like an oversized file.
  if (f->Read(bytes.data(), bytes.size()) != bytes.size()) throw FatalDataError(std::string(PointsCorruptText));
  std::string problem;
  std::optional<std::vector<ZipPoint>> points = DecodeZipPoints(bytes, problem);
  // Half a file would answer wrongly without a word: none of it is used.
  if (!points) throw FatalDataError(std::string(PointsCorruptText));
  index_ = std::make_unique<ZipPointIndex>(std::move(*points));
  return index_.get();
}

bool TNearby::HasCoordinates() { return Points() != nullptr; }

void TNearby::AddCoordinates(std::string_view zip, std::string& latitude, std::string& longitude) {
  if (!IsFiveDigitZip(zip)) return;
  try {
    const ZipPointIndex* points = Points();
    const ZipPoint* p = points ? points->Find(ZipNumber(zip)) : nullptr;
    if (!p) return;
    latitude = DegreesText(p->Lat());
    longitude = DegreesText(p->Lon());
  } catch (const FatalDataError&) {
    // A hot key or a copy of the list goes on without them.
  }
}

std::optional<std::string> TNearby::PointOf(std::string_view zip, const ZipPoint*& point) {
  if (!IsFiveDigitZip(zip)) return "\"" + ShownArgument(zip) + "\" is not a five-digit ZIP code.";
  // Every caller has already checked Points() for null, so the index exists here.
  point = Points()->Find(ZipNumber(zip));
  if (point) return std::nullopt;
  // Tell a ZIP code the data lacks from one that has no place of its own.
  TZipInfo saved = data_.ZipInfo;
  const bool known = data_.SetTheZip(zip, TNameCaps{});
  data_.ZipInfo = std::move(saved);
  if (!known) return "No valid entries found for zip code " + std::string(zip) + ".";
  return "ZIP code " + std::string(zip) + " has no coordinates (it has no place of its own, as APO and FPO codes).";
}

TNearResult TNearby::Near(std::string_view zip, std::string_view distance, DistanceUnit unit) {
  if (!Points()) return {std::string(NoCoordinatesText), {}};
  const ZipPoint* from = nullptr;
  if (auto problem = PointOf(zip, from)) return {*problem, {}};
  const std::optional<double> d = ParseDecimal(distance);
  // The limit is in the user's unit: MaxDistanceMiles, or the same distance expressed in
  // kilometres.
  const double limit = unit == DistanceUnit::Miles ? MaxDistanceMiles : MaxDistanceMiles * KmPerMile;
  if (!d || *d < 0 || *d > limit)
    return {"The distance \"" + ShownArgument(distance) + "\" is not a number from 0 to " +
                Fixed(limit, 0) + (unit == DistanceUnit::Miles ? " miles." : " kilometres."),
            {}};
  // The index works in miles, so kilometres are converted back before the query.
  const double miles = unit == DistanceUnit::Miles ? *d : *d / KmPerMile;
  TNearResult r;
  // index_ is set here because Points() returned non-null above.
  for (const ZipPointIndex::Hit& h : index_->Within(from->Lat(), from->Lon(), miles))
    r.Answers.push_back({h.Point->Zip, h.Miles, h.Point->Lat(), h.Point->Lon()});
  // The ZIP code asked about first, before others that share its point.
  const auto self = std::find_if(r.Answers.begin(), r.Answers.end(), [&](const TNearAnswer& a) { return a.Zip == from->Zip; });
  // rotate moves only that one answer and keeps the rest in order: [A, B, self, C] becomes [self,
  // A, B, C].
  if (self != r.Answers.end()) std::rotate(r.Answers.begin(), self, self + 1);
  return r;
}

TNearResult TNearby::Distance(std::string_view fromZip, std::string_view toZip) {
  if (!Points()) return {std::string(NoCoordinatesText), {}};
  const ZipPoint *from = nullptr, *to = nullptr;
  if (auto problem = PointOf(fromZip, from)) return {*problem, {}};
  if (auto problem = PointOf(toZip, to)) return {*problem, {}};
  return {{},
          {{from->Zip, 0, from->Lat(), from->Lon()},
           {to->Zip, GreatCircleMiles(from->Lat(), from->Lon(), to->Lat(), to->Lon()), to->Lat(), to->Lon()}}};
}

TNearResult TNearby::At(std::string_view latitude, std::string_view longitude) {
  if (!Points()) return {std::string(NoCoordinatesText), {}};
  const std::optional<double> lat = ParseDecimal(latitude), lon = ParseDecimal(longitude);
  if (!lat || *lat < -90 || *lat > 90)
    return {"The latitude \"" + ShownArgument(latitude) + "\" is not a number of degrees from -90 to 90.", {}};
  if (!lon || *lon < -180 || *lon > 180)
    return {"The longitude \"" + ShownArgument(longitude) + "\" is not a number of degrees from -180 to 180.", {}};
  // A nullopt here means the loaded index holds no points at all.
  const std::optional<ZipPointIndex::Hit> h = index_->Nearest(*lat, *lon);
  if (!h) return {"No ZIP code of this data set has coordinates.", {}};
  return {{}, {{h->Point->Zip, h->Miles, h->Point->Lat(), h->Point->Lon()}}};
}

bool TNearby::PlaceOf(const TNearAnswer& answer, TNameCaps settings, DistanceUnit unit, TZipInfo& place) {
  // The place lookup borrows the shared ZipInfo the same way PointOf does. It is restored whether
  // or not the code is found.
  TZipInfo saved = data_.ZipInfo;
  const bool found = data_.SetTheZip(ZipNumberText(answer.Zip), settings);
  if (found) {
    place = data_.ZipInfo;
    place.Latitude = DegreesText(answer.Lat);
    place.Longitude = DegreesText(answer.Lon);
    place.Distance = DistanceText(answer.Miles, unit);
  }
  data_.ZipInfo = std::move(saved);
  return found;
}

std::string TNearby::AnswerLine(const TNearAnswer& answer, const TSettings& settings, DistanceUnit unit) {
  return AnswerLines({answer}, settings, unit).front().Text;
}

std::vector<TNearby::TLine> TNearby::AnswerLines(const std::vector<TNearAnswer>& answers, const TSettings& settings,
                                                 DistanceUnit unit) {
  // There is one line per answer, in the answers' order. Entries for ZIP codes that are not found
  // keep empty text and no record.
  std::vector<TLine> out(answers.size());
  if (answers.empty()) return out;
  ZipFile zips = data_.OpenZipFile();
  CityFile city = data_.OpenCityFile();
  AnswerList scratch;
  TSearches lines(data_, scratch);
  TZipRecord rec;
  // In ZIP order the records are read front to back, mostly from the buffer.
  std::vector<std::size_t> order(answers.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorting indices instead of the answers keeps out[] lined up with answers.
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return answers[x].Zip < answers[y].Zip; });
  for (const std::size_t a : order) {
    // The index is keyed by the three-digit prefix: ZIP 12345 uses entry 123.
    const TZipIndexEntry& entry = data_.ZipIndex[answers[a].Zip / 100];
    if (!entry.HasZips()) continue;
    // orvex-mkdata writes a prefix's records in ascending order, so a binary
    // search finds the one; a set from elsewhere may not be sorted: then a scan.
    std::uint32_t lo = 0, hi = entry.RecordCount;
    // This binary search finds the first record whose ZIP is not below the target.
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      zips.ReadRecord(std::uint64_t{entry.FirstRecord} + mid, rec);
      if (rec.ZipValue() < answers[a].Zip) lo = mid + 1; else hi = mid;
    }
    std::uint32_t at = lo;
    if (at < entry.RecordCount) zips.ReadRecord(std::uint64_t{entry.FirstRecord} + at, rec);
    // If the block was sorted, the record is already found. Otherwise a linear scan runs, which
    // ends with at == RecordCount when the code is absent.
    if (at == entry.RecordCount || rec.ZipValue() != answers[a].Zip)
      for (at = 0; at < entry.RecordCount; ++at) {
        zips.ReadRecord(std::uint64_t{entry.FirstRecord} + at, rec);
        if (rec.ZipValue() == answers[a].Zip) break;
      }
    if (at == entry.RecordCount) continue;
    // The record number is absolute in ZIPCODE.DAT: the block start plus the offset within the
    // block.
    const std::uint32_t record = entry.FirstRecord + at;
    out[a].Text = lines.ZipAnswerLine(rec, data_.GetCityState(city, rec.CityOffset, settings), settings) + "  " +
                  DistanceText(answers[a].Miles, unit);
    out[a].Record = record;
  }
  return out;
}

}  // namespace orvex
