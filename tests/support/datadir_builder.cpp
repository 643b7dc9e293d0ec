/*
 * Builds a test data directory of byte-exact, little-endian files from states, counties, cities
 * with their ZIP codes, and area notes and records added by the caller. Compile lays everything
 * out in one pass: ZIP records are sorted, cities are ordered by upper-cased name, and then the
 * index files are built from those positions. The result is a Layout holding each file's bytes and
 * the record numbers and offsets that tests ask about. Every query recompiles from scratch, so it
 * reflects all additions made before the call. File overrides are applied after the layout:
 * replacements first, then appends, then removals.
 */
#include "support/datadir_builder.h"

#include "data/crc32c.h"
#include "data/data_set.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <stdexcept>

namespace orvex::testing {

// Write deletes these names before writing, so a file dropped by RemoveFile does not linger from
// an earlier Write into the same directory.
const std::vector<std::string> kDataFileNames = {
    "ZIPCODE.IDX", "ZIPCODE.DAT", "CITY.IDX", "CITY.DAT", "STATE.DAT", "COUNTY.DAT",
    "COUNTY.IDX",  "AREA.DAT",    "AREA.IDX", "AREA2.DAT", "ZIPVER.DAT"};

std::string U8(std::uint8_t v) { return std::string(1, static_cast<char>(v)); }
// Lowest byte first: U16(0x1234) gives the bytes 0x34, 0x12, and U32 does the same across four
// bytes.
std::string U16(std::uint16_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string U32(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
          static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

// A 13-byte record: the first digit, the last four digits as a 16-bit number, a zero byte, the
// CITY.DAT offset, the county, the area and the time zone; for 84101 that is 8 and 4101.
std::string ZipRecordBytes(std::uint8_t firstDigit, std::uint16_t lastFour, std::uint32_t cityOffset,
                           std::uint16_t county, std::uint16_t area, std::uint8_t timeZone) {
  return U8(firstDigit) + U16(lastFour) + U8(0) + U32(cityOffset) + U16(county) + U16(area) +
         U8(timeZone);
}

std::string CityRecordBytes(std::string_view name, std::uint8_t stateCode,
                            const std::vector<std::uint16_t>& records) {
  if (name.size() > 254) throw std::invalid_argument("city name longer than 254 bytes");
  // The length byte counts the name plus one, so a 254-byte name gives 255, the most a byte can
  // hold.
  std::string out = U8(static_cast<std::uint8_t>(name.size() + 1));
  out += name;
  out += U8(stateCode);
  out += U16(static_cast<std::uint16_t>(records.size()));
  for (std::uint16_t r : records) out += U16(r);
  return out;
}

std::string CountyEntryBytes(std::string_view name, std::uint8_t stateCode, std::uint32_t idxOffset) {
  if (name.size() > 254) throw std::invalid_argument("county name longer than 254 bytes");
  std::string out = U8(static_cast<std::uint8_t>(name.size() + 1));
  out += name;
  out += U8(stateCode);
  out += U32(idxOffset);
  return out;
}

// A count followed by that many 16-bit record numbers; COUNTY.IDX and AREA.IDX are made of these
// blocks.
std::string ZipBlockBytes(const std::vector<std::uint16_t>& records) {
  std::string out = U16(static_cast<std::uint16_t>(records.size()));
  for (std::uint16_t r : records) out += U16(r);
  return out;
}

std::string AreaNoteBytes(std::uint16_t code, std::string_view line1, std::string_view line2) {
  // Each line is a length byte and the text, padded with spaces to 61 bytes, so a note is always 2
  // + 61 + 61 = 124 bytes.
  auto line = [](std::string_view text) {
    if (text.size() > 60) throw std::invalid_argument("AREA2.DAT line longer than 60 bytes");
    std::string out = U8(static_cast<std::uint8_t>(text.size()));
    out += text;
    out.resize(61, ' ');
    return out;
  };
  return U16(code) + line(line1) + line(line2);
}

namespace {

// Upper-cases ASCII letters only, so the sort does not depend on the locale.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Accepts exactly five ASCII digits; "08001" gives 8001.
std::uint32_t ZipValue(const std::string& zip) {
  if (zip.size() != 5 || !std::all_of(zip.begin(), zip.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw std::invalid_argument("ZIP code must be five digits: " + zip);
  }
  return static_cast<std::uint32_t>(std::stoul(zip));
}

}  // namespace

// recordOf maps ZIP text to its record number in ZIPCODE.DAT; the offset maps are keyed as their
// comments say, and areaIdxOffsetOf by area code.
struct DataDirBuilder::Layout {
  std::map<std::string, std::string> files;
  std::map<std::string, std::uint16_t> recordOf;
  std::vector<std::uint32_t> cityOffsetOf;        // by index into cities_
  std::vector<std::uint32_t> countyIdxOffsetOf;   // by county number
  std::map<std::uint16_t, std::uint32_t> areaIdxOffsetOf;
  std::size_t zipCount = 0;
};

// The returned index is the state code that AddCounty and AddCity take, and STATE.DAT keeps its
// lines in this order.
int DataDirBuilder::AddState(std::string line) {
  states_.push_back(std::move(line));
  return static_cast<int>(states_.size() - 1);
}

// The county number that a ZipSpec refers to is this returned index.
int DataDirBuilder::AddCounty(std::string name, int stateCode) {
  counties_.push_back({std::move(name), stateCode});
  return static_cast<int>(counties_.size() - 1);
}

void DataDirBuilder::AddCity(std::string name, int stateCode, std::vector<ZipSpec> zips) {
  // Called only to validate, so a malformed ZIP throws here rather than later in Compile.
  for (const ZipSpec& z : zips) ZipValue(z.Zip);
  cities_.push_back({std::move(name), stateCode, std::move(zips), false, {}});
}

// The record numbers are written as given, without being matched to any ZIP, so a city can point
// at any record.
void DataDirBuilder::AddCityWithRecords(std::string name, int stateCode,
                                        std::vector<std::uint16_t> records) {
  cities_.push_back({std::move(name), stateCode, {}, true, std::move(records)});
}

void DataDirBuilder::AddAreaNote(std::uint16_t code, std::string line1, std::string line2) {
  areaNotes_.push_back(AreaNoteBytes(code, line1, line2));
}

// These entries are written after the generated AREA.DAT entries, and their offsets are not
// checked against AREA.IDX.
void DataDirBuilder::AddAreaRecord(std::uint16_t code, std::uint32_t offset) {
  extraArea_.emplace_back(code, offset);
}

void DataDirBuilder::SetFile(const std::string& name, std::string bytes) {
  // Clearing any earlier append or removal of this name makes these bytes the file's content; a
  // later AppendToFile or RemoveFile still applies.
  replaced_[name] = std::move(bytes);
  appended_.erase(name);
  std::erase(removed_, name);
}

void DataDirBuilder::AppendToFile(const std::string& name, std::string bytes) {
  appended_[name] += bytes;
}

void DataDirBuilder::RemoveFile(const std::string& name) { removed_.push_back(name); }

DataDirBuilder::Layout DataDirBuilder::Compile() const {
  Layout out;

  // ZIP records: all ZIP codes in ascending order, so that each prefix's
  // records are consecutive.
  struct ZipRef {
    std::uint32_t value;
    std::size_t city;
    const ZipSpec* source;
  };
  std::vector<ZipRef> zips;
  for (std::size_t c = 0; c < cities_.size(); ++c) {
    for (const ZipSpec& z : cities_[c].Zips) zips.push_back({ZipValue(z.Zip), c, &z});
  }
  // The stable sort keeps the order in which equal ZIP values were added.
  std::stable_sort(zips.begin(), zips.end(),
                   [](const ZipRef& a, const ZipRef& b) { return a.value < b.value; });
  // Reverses each run that shares its first three digits, so prefixes stay ascending while records
  // within a prefix descend: 84101, 84102, 84105 become 84105, 84102, 84101.
  if (reverse_) {
    for (auto it = zips.begin(); it != zips.end();) {
      auto end = std::find_if(it, zips.end(), [&](const ZipRef& z) { return z.value / 100 != it->value / 100; });
      std::reverse(it, end);
      it = end;
    }
  }
  out.zipCount = zips.size();
  std::vector<std::vector<std::uint16_t>> cityRecords(cities_.size());
  for (std::size_t i = 0; i < zips.size(); ++i) {
    // Keyed by text, so a ZIP given twice maps to its later record, both here and in every city's
    // list.
    out.recordOf[zips[i].source->Zip] = static_cast<std::uint16_t>(i);
  }
  // A city lists its ZIP codes in the order they were given.
  for (std::size_t c = 0; c < cities_.size(); ++c) {
    if (cities_[c].RawRecords) {
      cityRecords[c] = cities_[c].Records;
    } else {
      for (const ZipSpec& z : cities_[c].Zips) cityRecords[c].push_back(out.recordOf[z.Zip]);
    }
  }

  // CITY.DAT in the order of the upper-cased names; CITY.IDX per two-letter beginning.
  std::vector<std::size_t> order(cities_.size());
  std::iota(order.begin(), order.end(), 0);
  // The stable sort keeps cities with the same upper-cased name in the order they were added.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return Upper(cities_[a].Name) < Upper(cities_[b].Name);
  });
  std::string cityDat, cityIdx;
  out.cityOffsetOf.assign(cities_.size(), 0);
  std::string lastKey;
  for (std::size_t c : order) {
    const std::uint32_t offset = static_cast<std::uint32_t>(cityDat.size());
    out.cityOffsetOf[c] = offset;
    cityDat += CityRecordBytes(cities_[c].Name, static_cast<std::uint8_t>(cities_[c].State), cityRecords[c]);
    const std::string key = Upper(cities_[c].Name).substr(0, 2);
    // Only the first city of each new two-letter key gets a 7-byte entry of length 2, key and
    // offset; a name shorter than two letters gets no entry. Because the names are sorted, each
    // key appears once.
    if (key.size() == 2 && key != lastKey) {
      cityIdx += U8(2) + key + U32(offset);
      lastKey = key;
    }
  }

  std::string zipDat;
  for (const ZipRef& z : zips) {
    // 84101 is split into 8 and 4101.
    zipDat += ZipRecordBytes(static_cast<std::uint8_t>(z.value / 10000), static_cast<std::uint16_t>(z.value % 10000),
                             out.cityOffsetOf[z.city], z.source->County, z.source->Area, z.source->TimeZone);
  }

  // ZIPCODE.IDX: one record per prefix, with the city that has most ZIP codes there.
  std::vector<std::size_t> rank(cities_.size());
  // rank gives a city's position in CITY.DAT and is used to break ties.
  for (std::size_t k = 0; k < order.size(); ++k) rank[order[k]] = k;
  std::string zipIdx;
  for (std::size_t i = 0; i < zips.size();) {
    const std::uint32_t prefix = zips[i].value / 100;
    std::size_t end = i;
    std::map<std::size_t, int> perCity;
    while (end < zips.size() && zips[end].value / 100 == prefix) ++perCity[zips[end++].city];
    // Most ZIP codes; on a tie the city that comes first in CITY.DAT.
    std::size_t top = zips[i].city;
    // Starting at -1 lets the first city in perCity always win at first; later cities replace it
    // with more ZIP codes, or with as many and an earlier CITY.DAT position.
    int best = -1;
    for (const auto& [c, count] : perCity) {
      if (count > best || (count == best && rank[c] < rank[top])) {
        best = count;
        top = c;
      }
    }
    // A 13-byte entry of the prefix, the first record, the record count, the city's offset and a
    // zero byte; prefix 841 holding records 0 to 2 gives 841, 0, 3.
    zipIdx += U16(static_cast<std::uint16_t>(prefix)) + U32(static_cast<std::uint32_t>(i)) +
              U16(static_cast<std::uint16_t>(end - i)) + U32(out.cityOffsetOf[top]) + U8(0);
    i = end;
  }

  // COUNTY.DAT and COUNTY.IDX: each county's ZIP codes in record order.
  std::string countyDat, countyIdx;
  std::vector<std::vector<std::uint16_t>> byCounty(counties_.size());
  for (std::size_t i = 0; i < zips.size(); ++i) {
    // A ZIP whose county number has no added county is left out of every county block.
    if (zips[i].source->County < byCounty.size()) byCounty[zips[i].source->County].push_back(static_cast<std::uint16_t>(i));
  }
  for (std::size_t k = 0; k < counties_.size(); ++k) {
    const std::vector<std::uint16_t>& recs = byCounty[k];
    // Each COUNTY.DAT entry stores the offset of its own block in COUNTY.IDX.
    const std::uint32_t offset = static_cast<std::uint32_t>(countyIdx.size());
    out.countyIdxOffsetOf.push_back(offset);
    countyIdx += ZipBlockBytes(recs);
    countyDat += CountyEntryBytes(counties_[k].Name, static_cast<std::uint8_t>(counties_[k].State), offset);
  }

  // AREA.DAT and AREA.IDX for every area code the ZIP codes use.
  std::map<std::uint16_t, std::vector<std::uint16_t>> byArea;
  // std::map keeps AREA.DAT entries in ascending area-code order.
  for (std::size_t i = 0; i < zips.size(); ++i) byArea[zips[i].source->Area].push_back(static_cast<std::uint16_t>(i));
  std::string areaDat, areaIdx;
  for (const auto& [code, recs] : byArea) {
    const std::uint32_t offset = static_cast<std::uint32_t>(areaIdx.size());
    out.areaIdxOffsetOf[code] = offset;
    areaIdx += ZipBlockBytes(recs);
    // A 6-byte entry: the area code and the offset of its block in AREA.IDX.
    areaDat += U16(code) + U32(offset);
  }
  for (const auto& [code, offset] : extraArea_) areaDat += U16(code) + U32(offset);

  std::string stateDat;
  // Every state line ends in CR LF.
  for (const std::string& line : states_) stateDat += line + "\r\n";
  std::string area2;
  for (const std::string& rec : areaNotes_) area2 += rec;

  out.files = {{"ZIPCODE.IDX", zipIdx}, {"ZIPCODE.DAT", zipDat},   {"CITY.IDX", cityIdx},
               {"CITY.DAT", cityDat},   {"STATE.DAT", stateDat},   {"COUNTY.DAT", countyDat},
               {"COUNTY.IDX", countyIdx}, {"AREA.DAT", areaDat},   {"AREA.IDX", areaIdx},
               {"AREA2.DAT", area2},    {"ZIPVER.DAT", version_}};
  // Replacements apply before appends, so an append made after SetFile extends the replacement;
  // removals come last and win over both.
  for (const auto& [name, bytes] : replaced_) out.files[name] = bytes;
  for (const auto& [name, bytes] : appended_) out.files[name] += bytes;
  for (const std::string& name : removed_) out.files.erase(name);
  return out;
}

std::map<std::string, std::string> DataDirBuilder::Files() const { return Compile().files; }

// Clears every known data file first, so the directory holds only what this layout contains.
void DataDirBuilder::Write(const std::filesystem::path& dir) const {
  std::filesystem::create_directories(dir);
  const Layout layout = Compile();
  for (const std::string& name : kDataFileNames) std::filesystem::remove(dir / name);
  for (const auto& [name, bytes] : layout.files) {
    std::ofstream f(dir / name, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is checked after writing, so a failed open or write throws and names the file.
    if (!f) throw std::runtime_error("cannot write " + (dir / name).string());
  }
}

// Compiles again after Write and records each file's name, size and CRC-32C, so the manifest
// describes the same bytes that were written.
void DataDirBuilder::WriteWithManifest(const std::filesystem::path& dir) const {
  Write(dir);
  std::vector<ManifestEntry> entries;
  for (const auto& [name, bytes] : Compile().files)
    entries.push_back({name, bytes.size(), Crc32c(0, bytes.data(), bytes.size())});
  std::ofstream f(dir / std::string(ManifestName), std::ios::binary | std::ios::trunc);
  f << ManifestText(entries);
  if (!f) throw std::runtime_error("cannot write the manifest in " + dir.string());
}

// The record number reflects the sort and any reversal, so it is the record actually written.
std::uint16_t DataDirBuilder::RecordOf(std::string_view zip) const {
  const Layout layout = Compile();
  auto it = layout.recordOf.find(std::string(zip));
  if (it == layout.recordOf.end()) throw std::out_of_range("no ZIP code " + std::string(zip));
  return it->second;
}

// Returns the first city, in the order added, with this name and state; throws if none matches.
std::uint32_t DataDirBuilder::CityOffset(std::string_view name, int stateCode) const {
  const Layout layout = Compile();
  for (std::size_t c = 0; c < cities_.size(); ++c) {
    if (cities_[c].Name == name && cities_[c].State == stateCode) return layout.cityOffsetOf[c];
  }
  throw std::out_of_range("no city " + std::string(name));
}

std::uint32_t DataDirBuilder::CountyIdxOffset(int county) const {
  // at() throws std::out_of_range for a county number that was never added.
  return Compile().countyIdxOffsetOf.at(static_cast<std::size_t>(county));
}

std::uint32_t DataDirBuilder::AreaIdxOffset(std::uint16_t code) const {
  return Compile().areaIdxOffsetOf.at(code);
}

std::size_t DataDirBuilder::ZipRecordCount() const { return Compile().zipCount; }

// mkdtemp replaces the XXXXXX in place and creates a new directory under a unique name.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvex-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing if removal fails.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// The smallest full set: one state, one county and one city with the single ZIP 84101, written to
// dir.
void WriteOnePlaceDataSet(const std::string& dir) {
  DataDirBuilder b;
  const int ut = b.AddState("UT8");
  b.AddCounty("Salt Lake", ut);
  b.AddCity("Salt Lake City", ut, {{"84101", 0, 801, 0x85}});
  b.Write(dir);
}

}  // namespace orvex::testing
