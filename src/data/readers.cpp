/*
 * Parses each postal data file kind from a DataFile into the records of records.h, decoding
 * little-endian fields with Le16 and Le32. Whole files are read in one pass by free functions.
 * Files searched later are wrapped by classes that read one record per call, either at the current
 * position or at a given offset. Every structural problem ends in Corrupt, which throws
 * FatalDataError with the message for that file.
 */
#include "data/readers.h"

#include "data/errors.h"
#include "data/messages.h"

namespace orvex {

namespace {
[[noreturn]] void Corrupt(std::string_view message) { throw FatalDataError(std::string(message)); }
constexpr std::size_t kLineCapacity = 255;
}  // namespace

std::vector<std::string> ReadStateLines(DataFile& file) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // a line has started and not yet ended
  unsigned char c = 0;
  // Remembers that the last terminator was CR, so a following LF is swallowed instead of ending an
  // empty line. "AL\r\nAK" gives "AL", "AK", while "AL\r\r" gives "AL", "".
  bool pendingCr = false;
  while (file.Read(&c, 1) == 1) {
    if (pendingCr) {
      pendingCr = false;
      if (c == '\n') continue;  // CR LF ends one line
    }
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      pendingCr = (c == '\r');
      continue;
    }
    open = true;
    // Bytes past 255 are dropped, but the line still runs to its terminator.
    if (line.size() < kLineCapacity) line.push_back(static_cast<char>(c));
  }
  // Only text after the last terminator adds a line, so a file ending in a terminator adds none.
  if (open) lines.push_back(line);
  return lines;
}

std::vector<TCountyItem> ReadCountyList(DataFile& file, std::size_t stateCount) {
  std::vector<TCountyItem> list;
  while (!file.AtEnd()) {
    std::uint8_t length = 0;
    file.ReadU8(length);
    // L counts the name and the state-code byte: 0 leaves no state code.
    if (length == 0) Corrupt(msg::CountyCorrupt);
    TCountyItem item;
    // Text holds the name plus the trailing state-code byte, which TCountyItem::StateCode reads
    // back.
    item.Text.resize(length);
    if (file.Read(item.Text.data(), length) != length) Corrupt(msg::CountyCorrupt);
    if (!file.ReadU32(item.Value)) Corrupt(msg::CountyCorrupt);
    // With the default NoLimit this check cannot fail.
    if (item.StateCode() >= stateCount) Corrupt(msg::CountyCorrupt);
    list.push_back(std::move(item));
  }
  return list;
}

void ReadZipIndex(DataFile& file, std::array<TZipIndexEntry, PrefixCount>& index) {
  index.fill(TZipIndexEntry{});
  unsigned char b[13];
  while (!file.AtEnd()) {
    if (file.Read(b, sizeof b) != sizeof b) Corrupt(msg::ZipIdxCorrupt);
    const std::uint16_t prefix = Le16(b);
    // A later record for the same prefix overwrites an earlier one. Prefixes with no record keep
    // FirstRecord NoEntry, so HasZips is false for them.
    if (prefix >= PrefixCount) continue;
    TZipIndexEntry& e = index[prefix];
    // The record layout is u16 prefix, u32 first record, u16 count, u32 top city offset, then one
    // spare byte.
    e.FirstRecord = Le32(b + 2);
    e.RecordCount = Le16(b + 6);
    e.TopCityOffset = Le32(b + 8);
    e.Spare = b[12];
  }
}

void ReadAreaIndex(DataFile& file, std::array<std::uint32_t, AreaCodeCount>& index) {
  index.fill(NoEntry);
  unsigned char b[6];
  while (!file.AtEnd()) {
    if (file.Read(b, sizeof b) != sizeof b) Corrupt(msg::AreaDatCorrupt);
    const std::uint16_t code = Le16(b);
    if (code >= AreaCodeCount) continue;
    // Each record is a u16 area code followed by a u32 offset. Codes that are never listed stay
    // NoEntry.
    index[code] = Le32(b + 2);
  }
}

std::string ReadVersionLine(DataFile& file) {
  std::string line;
  char c = 0;
  // Stops at the first CR or LF, at end of file, or at 255 bytes. An empty file yields an empty
  // string.
  while (line.size() < kLineCapacity && file.Read(&c, 1) == 1 && c != '\r' && c != '\n') {
    line.push_back(c);
  }
  return line;
}

TCityRecord CityFile::ReadRecord() {
  std::uint8_t length = 0;
  if (!file_.ReadU8(length)) Corrupt(msg::CityCorrupt);
  // L counts the name and the state code: 0 leaves no state code.
  if (length == 0) Corrupt(msg::CityCorrupt);
  TCityRecord rec;
  // A length of 8 holds a seven-byte name such as "CHICAGO" plus one state-code byte.
  rec.Name.resize(length - 1u);
  if (file_.Read(rec.Name.data(), rec.Name.size()) != rec.Name.size()) Corrupt(msg::CityCorrupt);
  if (!file_.ReadU8(rec.StateCode)) Corrupt(msg::CityCorrupt);
  if (rec.StateCode >= stateCount_) Corrupt(msg::CityCorrupt);
  return rec;
}

std::uint16_t CityFile::ReadZipCount() {
  std::uint16_t n = 0;
  if (!file_.ReadU16(n)) Corrupt(msg::CityCorrupt);
  return n;
}

std::uint16_t CityFile::ReadZipNumber() {
  std::uint16_t r = 0;
  if (!file_.ReadU16(r)) Corrupt(msg::CityCorrupt);
  return r;
}

void CityFile::SkipZips(std::uint16_t count) {
  // Each ZIP number takes two bytes. The end is checked against the file size before seeking, so a
  // bad count cannot move past the file.
  const std::uint64_t end = file_.Position() + 2ull * count;
  if (end > file_.Size()) Corrupt(msg::CityCorrupt);
  file_.Seek(end);
}

bool CityIdxFile::Next(TCityIndexRecord& rec) {
  if (file_.AtEnd()) return false;
  unsigned char b[TCityIndexRecord::Size];
  if (file_.Read(b, sizeof b) != sizeof b) Corrupt(msg::CityIdxCorrupt);
  // The record layout is a length byte, two prefix characters, then a u32 CityOffset.
  rec.Length = b[0];
  rec.Prefix = {static_cast<char>(b[1]), static_cast<char>(b[2])};
  rec.CityOffset = Le32(b + 3);
  return true;
}

void ZipFile::ReadRecord(std::uint64_t n, TZipRecord& rec) {
  if (n >= RecordCount()) Corrupt(msg::ZipFileCorrupt);
  unsigned char b[TZipRecord::Size];
  // Records are a fixed 13 bytes, so record n starts at byte n * 13.
  file_.Seek(n * TZipRecord::Size);
  if (file_.Read(b, sizeof b) != sizeof b) Corrupt(msg::ZipFileCorrupt);
  TZipRecord r;
  r.FirstDigit = b[0];
  r.LastFour = Le16(b + 1);
  r.Spare = b[3];
  r.CityOffset = Le32(b + 4);
  r.CountyNumber = Le16(b + 8);
  r.AreaCode = Le16(b + 10);
  r.TimeZoneCode = b[12];
  if (r.FirstDigit > 9 || r.LastFour > 9999) Corrupt(msg::ZipFileCorrupt);
  // rec is written only after every check passes, so a throw leaves the caller's record unchanged.
  rec = r;
}

std::uint16_t ZipBlockFile::BeginBlock(std::uint32_t offset) {
  std::uint16_t n = 0;
  if (!file_.Seek(offset) || !file_.ReadU16(n)) Corrupt(corrupt_);
  return n;
}

std::uint16_t ZipBlockFile::NextRecordNumber() {
  std::uint16_t r = 0;
  if (!file_.ReadU16(r)) Corrupt(corrupt_);
  return r;
}

std::vector<std::uint16_t> ZipBlockFile::ReadBlock(std::uint32_t offset) {
  const std::uint16_t n = BeginBlock(offset);
  std::vector<std::uint16_t> out;
  // N comes from the block head and is at most 65535. Each number that follows takes two bytes.
  out.reserve(n);
  for (std::uint16_t k = 0; k < n; ++k) out.push_back(NextRecordNumber());
  return out;
}

bool AreaAnxillaryFile::Next(TAreaAnxillaryRecord& rec) {
  if (file_.AtEnd()) return false;
  unsigned char b[TAreaAnxillaryRecord::Size];
  if (file_.Read(b, sizeof b) != sizeof b) Corrupt(msg::AreaAnxCorrupt);
  // Each line is a length byte followed by a 60-byte field. Capping the length at 60 keeps the
  // copy inside the 124-byte buffer.
  auto line = [&](std::size_t at) {
    std::size_t len = b[at];
    if (len > TAreaAnxillaryRecord::LineCapacity) len = TAreaAnxillaryRecord::LineCapacity;
    return std::string(reinterpret_cast<const char*>(b + at + 1), len);
  };
  rec.AreaCode = Le16(b);
  rec.Line1 = line(2);
  rec.Line2 = line(63);
  return true;
}

}  // namespace orvex
