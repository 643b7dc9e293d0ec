#pragma once
// One reader per data file kind. Every search and tool reads the files through
// these; none parses records on its own. Damaged data raises FatalDataError
// with the file's "is corrupt" message; system failures raise IoError.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_file.h"
#include "data/records.h"

namespace orvex {

inline constexpr std::size_t NoLimit = std::numeric_limits<std::size_t>::max();

// STATE.DAT: text lines (CR LF, LF or CR end a line), each cut to 255 bytes.
// An empty last line adds nothing; an empty line inside the file adds "".
std::vector<std::string> ReadStateLines(DataFile& file);

// COUNTY.DAT: every entry in file order. stateCount bounds the state-code byte.
std::vector<TCountyItem> ReadCountyList(DataFile& file, std::size_t stateCount = NoLimit);

// ZIPCODE.IDX into an index of 1000 prefixes (reset first). Records for a
// prefix above 999 cannot be held and are passed over.
void ReadZipIndex(DataFile& file, std::array<TZipIndexEntry, PrefixCount>& index);

// AREA.DAT into AreaIndex (reset to NoEntry first). Records for an area code
// above 999 cannot be held and are passed over.
void ReadAreaIndex(DataFile& file, std::array<std::uint32_t, AreaCodeCount>& index);

// ZIPVER.DAT: the first line, at most 255 bytes.
std::string ReadVersionLine(DataFile& file);

// CITY.DAT, opened per operation.
class CityFile {
 public:
  CityFile(DataFile file, std::size_t stateCount = NoLimit)
      : file_(std::move(file)), stateCount_(stateCount) {}

  bool AtEnd() const { return file_.AtEnd(); }
  std::uint64_t Position() const { return file_.Position(); }
  std::uint64_t Size() const { return file_.Size(); }
  // False when the offset lies beyond the end of the file.
  bool Seek(std::uint32_t offset) { return file_.Seek(offset); }

  // The length byte, the name and the state code at the current position.
  TCityRecord ReadRecord();
  std::uint16_t ReadZipCount();
  std::uint16_t ReadZipNumber();
  void SkipZips(std::uint16_t count);

 private:
  DataFile file_;
  std::size_t stateCount_;
};

// CITY.IDX, scanned from its first record.
class CityIdxFile {
 public:
  explicit CityIdxFile(DataFile file) : file_(std::move(file)) {}
  // False at the end of the file.
  bool Next(TCityIndexRecord& rec);

 private:
  DataFile file_;
};

// ZIPCODE.DAT, read by record number.
class ZipFile {
 public:
  explicit ZipFile(DataFile file) : file_(std::move(file)) {}
  std::uint64_t RecordCount() const { return file_.Size() / TZipRecord::Size; }
  // Record n; a number beyond the file or a record with a first digit above 9
  // or last four digits above 9999 means the file is corrupt.
  void ReadRecord(std::uint64_t n, TZipRecord& rec);

 private:
  DataFile file_;
};

// COUNTY.IDX and AREA.IDX: ZIP blocks (u16 count N, then N u16 record numbers).
class ZipBlockFile {
 public:
  ZipBlockFile(DataFile file, std::string_view corruptMessage)
      : file_(std::move(file)), corrupt_(corruptMessage) {}
  // Positions at the block and returns N. An offset at or beyond the end of the
  // file, or a count cut short, means the file is corrupt.
  std::uint16_t BeginBlock(std::uint32_t offset);
  std::uint16_t NextRecordNumber();
  // The whole block at offset.
  std::vector<std::uint16_t> ReadBlock(std::uint32_t offset);

 private:
  DataFile file_;
  std::string_view corrupt_;
};

// AREA2.DAT: 124-byte records from first to last.
class AreaAnxillaryFile {
 public:
  explicit AreaAnxillaryFile(DataFile file) : file_(std::move(file)) {}
  // False at the end; a record cut short means the file is corrupt. A line
  // length above 60 is cut to the 60 bytes the record holds.
  bool Next(TAreaAnxillaryRecord& rec);

 private:
  DataFile file_;
};

}  // namespace orvex
