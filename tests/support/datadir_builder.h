#pragma once
// Builds small postal data directories byte by byte for tests, fuzzing and the
// data compiler's checks. Add states, counties and cities with their ZIP codes;
// the builder lays out all eleven files, computing offsets and record numbers
// the way the data files require (ZIP records grouped by prefix, cities sorted
// by their upper-cased names, CITY.IDX per two-letter beginning, ...).
// Nothing is validated: a county number, area code or time zone code goes into
// the files as given, so corrupt values are one argument away; whole files can
// be replaced, cut or extended through the raw-byte escape hatches.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "data/messages.h"

namespace orvex::testing {

struct ZipSpec {
  std::string Zip;               // five digits
  std::uint16_t County = 0;      // CountyNumber
  std::uint16_t Area = 0;        // AreaCode
  std::uint8_t TimeZone = 0;     // TimeZoneCode
};

// The names of the eleven data files.
extern const std::vector<std::string> kDataFileNames;

// Little-endian byte strings.
std::string U8(std::uint8_t v);
std::string U16(std::uint16_t v);
std::string U32(std::uint32_t v);
// One ZIPCODE.DAT record.
std::string ZipRecordBytes(std::uint8_t firstDigit, std::uint16_t lastFour, std::uint32_t cityOffset,
                           std::uint16_t county, std::uint16_t area, std::uint8_t timeZone);
// One CITY.DAT record: L, name, state code, N, record numbers.
std::string CityRecordBytes(std::string_view name, std::uint8_t stateCode,
                            const std::vector<std::uint16_t>& records);
// One COUNTY.DAT entry: L, name, state code, COUNTY.IDX offset.
std::string CountyEntryBytes(std::string_view name, std::uint8_t stateCode, std::uint32_t idxOffset);
// One ZIP block of COUNTY.IDX or AREA.IDX.
std::string ZipBlockBytes(const std::vector<std::uint16_t>& records);
// One AREA2.DAT record; the length bytes are those of the texts unless given.
std::string AreaNoteBytes(std::uint16_t code, std::string_view line1, std::string_view line2);

class DataDirBuilder {
 public:
  // A STATE.DAT line such as "UT8"; returns its state code.
  int AddState(std::string line);
  // Returns the county number.
  int AddCounty(std::string name, int stateCode);
  // A city and its ZIP codes (each becomes a ZIPCODE.DAT record).
  void AddCity(std::string name, int stateCode, std::vector<ZipSpec> zips = {});
  // A city whose ZIP list holds these record numbers as they stand.
  void AddCityWithRecords(std::string name, int stateCode, std::vector<std::uint16_t> records);
  // An AREA2.DAT record.
  void AddAreaNote(std::uint16_t code, std::string line1, std::string line2);
  // An AREA.DAT record beyond those computed from the ZIP codes (for example
  // a code of 1000 or an offset of 0xFFFFFFFF). Added after the computed ones.
  void AddAreaRecord(std::uint16_t code, std::uint32_t offset);
  // The whole content of ZIPVER.DAT.
  void SetVersionFile(std::string content) { version_ = std::move(content); }
  // Stores the ZIP records of each prefix in descending order.
  void ReverseZipOrderWithinPrefix(bool on = true) { reverse_ = on; }

  // Escape hatches, applied after layout: replace, extend or drop a file.
  void SetFile(const std::string& name, std::string bytes);
  void AppendToFile(const std::string& name, std::string bytes);
  void RemoveFile(const std::string& name);

  // File name -> content.
  std::map<std::string, std::string> Files() const;
  // Writes every file into dir (created when needed).
  void Write(const std::filesystem::path& dir) const;
  // Write, with the manifest orvex-mkdata gives every set it puts in use.
  void WriteWithManifest(const std::filesystem::path& dir) const;

  // Where things landed.
  std::uint16_t RecordOf(std::string_view zip) const;
  std::uint32_t CityOffset(std::string_view name, int stateCode) const;
  std::uint32_t CountyIdxOffset(int county) const;
  std::uint32_t AreaIdxOffset(std::uint16_t code) const;
  std::size_t ZipRecordCount() const;

 private:
  struct City {
    std::string Name;
    int State = 0;
    std::vector<ZipSpec> Zips;
    bool RawRecords = false;
    std::vector<std::uint16_t> Records;
  };
  struct County {
    std::string Name;
    int State = 0;
  };
  struct Layout;
  Layout Compile() const;

  std::vector<std::string> states_;
  std::vector<County> counties_;
  std::vector<City> cities_;
  std::vector<std::string> areaNotes_;
  std::vector<std::pair<std::uint16_t, std::uint32_t>> extraArea_;
  std::string version_ = "June 1999\r\n";
  bool reverse_ = false;
  std::map<std::string, std::string> replaced_;
  std::map<std::string, std::string> appended_;
  std::vector<std::string> removed_;
};

// The one place the real-program tests look up: Salt Lake City, UT 84101
// (Salt Lake County, area code 801), written as a data set into dir.
void WriteOnePlaceDataSet(const std::string& dir);

// A fresh directory under the system's temporary directory, removed with its
// content when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The message of a data file that is not there (any more): the file's
// "could not be found" sentence with its path and the system's reason.
inline std::string MissingFileMessage(std::string_view notFound, const std::filesystem::path& file) {
  return msg::FileNotOpened(notFound, true, file.string() + ": No such file or directory");
}

}  // namespace orvex::testing
