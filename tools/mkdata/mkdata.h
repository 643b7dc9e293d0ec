#pragma once
// The data compiler behind orvex-mkdata: reads the plain CSV tables of ZIP
// codes and of area codes without ZIP codes, refuses what the program's
// readers could not hold, and writes the eleven data files the program reads.
// --check validates an existing data directory against the same invariants.
#include <cstdint>
#include <filesystem>
#include <istream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::mkdata {

// Bad input; the message names the file and line it comes from.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Limits of the file formats.
inline constexpr std::size_t MaxZipCodes = 65536;       // u16 record numbers
inline constexpr std::size_t MaxNameBytes = 254;        // length byte covers name and state code
inline constexpr std::size_t MaxLineBytes = 60;         // AREA2.DAT text lines
inline constexpr std::size_t MaxDigitsPerState = 5;     // the state search keeps five codes
inline constexpr std::size_t MaxStateLines = 256;       // state codes are one byte
inline constexpr std::size_t MaxVersionBytes = 255;

struct ZipRow {
  std::string where;      // "file:line"
  std::string zip;        // five digits
  std::string city;       // single-byte (Windows-1252) text
  std::string state;      // two upper-case letters
  std::string county;     // may be empty
  int areaCode = 0;       // 0: none
  std::optional<int> utcOffset;  // standard offset in hours; none for APO/FPO
  bool observesDst = false;
  bool hasPoint = false;  // latitude and longitude given
  std::int32_t latE6 = 0, lonE6 = 0;  // millionths of a degree
};

struct AreaLineRow {
  std::string where;
  int areaCode = 0;
  std::string line1;
  std::string line2;
};

struct DataSet {
  std::vector<ZipRow> zips;
  std::vector<AreaLineRow> areaLines;
  std::string versionDate;  // first line of ZIPVER.DAT
  bool hasPoints = false;   // the ZIP table has latitude and longitude columns
};

// Reads one CSV table into the data set; its header says which table it is
// ("zip,city,state,county,area_code,utc_offset,observes_dst", optionally with
// "latitude,longitude" (decimal degrees; empty for a ZIP code without a point), or
// "area_code,line1,line2", columns in any order). Fields are UTF-8 (converted
// to Windows-1252) or, where they are not valid UTF-8, Windows-1252 already.
void ReadCsv(std::istream& in, const std::string& name, DataSet& into);
// As ReadCsv; a file that cannot be opened is a std::runtime_error (not bad input).
void ReadCsvFile(const std::filesystem::path& path, DataSet& into);

// TimeZoneCode of a row: offset + 12, plus 128 with daylight saving time; 0 without a zone.
std::uint8_t TimeZoneCodeOf(const ZipRow& row);

// File name -> contents, for all eleven files and ZIPPOINT.DAT when the table
// has coordinates.
using DataFiles = std::map<std::string, std::string>;

// Builds the data files; throws InputError for input the formats cannot hold.
DataFiles Compile(const DataSet& data);

// Writes the files as a new data set into outDir (created when missing): a
// directory data.<id> of its own with a MANIFEST (size and CRC-32C of each
// file), put in use by switching the link outDir/data with one rename. Until
// the switch nothing a reader sees has changed; after it, sets that no reader
// holds any more (or lets go within two seconds) are removed, with the data files of the older layout that
// kept them in outDir itself. A failure before the switch leaves the previous
// set in use and nothing of the new one behind.
void WriteDataDir(const DataFiles& files, const std::filesystem::path& outDir);

// Reads the eleven files of the data set in use under dir (through its link,
// or from dir itself); missing ones, and names that are not regular files,
// are absent. A file larger than any data set can hold is not read; it is
// left out and named in problems. An unreadable file throws std::runtime_error.
DataFiles ReadDataDir(const std::filesystem::path& dir, std::vector<std::string>* problems = nullptr);

// Checks the files of the set in use under dir against its manifest, reading
// them in bounded pieces; one message per file that differs. hasManifest
// tells whether there was a manifest to check.
std::vector<std::string> CheckManifest(const std::filesystem::path& dir, bool& hasManifest);

// The most bytes orvex-mkdata reads from one CSV table.
inline constexpr std::size_t MaxCsvBytes = 64u << 20;

// Text from the input as it may be shown in a message: control bytes as \xNN.
std::string Shown(std::string_view text);

// Every invariant the readers rely on; one message per problem found
// ("CITY.DAT offset 1234: ..."), empty when the data set is sound.
std::vector<std::string> Check(const DataFiles& files);

// Upper-cases a-z only, as the readers do.
std::string UpperAscii(std::string text);

}  // namespace orvex::mkdata
