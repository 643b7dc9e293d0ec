// orvex-mkdata --check: every invariant the readers rely on, checked on the bytes.
#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "data/zip_points.h"
#include "mkdata.h"

namespace orvex::mkdata {
namespace {

// Little-endian reader over a borrowed string, so the string must outlive it. The u8/u16/u32/text
// readers do no bounds checks; each caller first confirms the range with has().
class Bytes {
 public:
  explicit Bytes(const std::string& s) : s_(s) {}
  std::size_t size() const { return s_.size(); }
  // Tests that n bytes exist from at without computing at + n, which could wrap. For example, size
  // 10, at 8, n 3: 8 <= 10, but 3 > 2, so false.
  bool has(std::size_t at, std::size_t n) const { return at <= s_.size() && n <= s_.size() - at; }
  unsigned u8(std::size_t at) const { return static_cast<unsigned char>(s_[at]); }
  // Low byte first: the bytes 0x34 0x12 read as 0x1234.
  unsigned u16(std::size_t at) const { return u8(at) | (u8(at + 1) << 8); }
  std::uint32_t u32(std::size_t at) const {
    return u16(at) | (static_cast<std::uint32_t>(u16(at + 2)) << 16);
  }
  std::string text(std::size_t at, std::size_t n) const { return s_.substr(at, n); }

 private:
  const std::string& s_;
};

// Collects problems from all files in one pass. The order of calls in Run matters. CheckStates
// sets stateCount_. ReadZipRecords fills zips_. CheckCities fills cityStarts_, listedByCity_ and
// groups_, which the index and ZIP record checks then read.
class Checker {
 public:
  explicit Checker(const DataFiles& files) : files_(files) {}

  std::vector<std::string> Run() {
    // A missing file is reported but not skipped: File() returns an empty string, so the later
    // checks simply see no records.
    for (const char* name : {"STATE.DAT", "CITY.DAT", "CITY.IDX", "COUNTY.DAT", "COUNTY.IDX", "ZIPCODE.DAT",
                             "ZIPCODE.IDX", "AREA.DAT", "AREA.IDX", "AREA2.DAT", "ZIPVER.DAT"})
      if (!files_.count(name)) Problem(name, "the file is missing");
    CheckStates();
    ReadZipRecords();
    CheckCities();
    CheckCityIndex();
    CheckZipRecords();
    CheckZipIndex();
    CheckCounties();
    CheckAreas();
    CheckArea2();
    CheckPoints();
    // One summary line stands for every problem dropped past kMaxProblems.
    if (unlisted_) problems_.push_back("... and " + std::to_string(unlisted_) + " more problems");
    return std::move(problems_);
  }

 private:
  // The function-local static empty string gives missing files a lasting empty reference, so each
  // Bytes built from it reads as size 0.
  const std::string& File(const char* name) {
    static const std::string empty;
    auto it = files_.find(name);
    return it == files_.end() ? empty : it->second;
  }
  // Damage can repeat once per record; past a limit only the count is kept.
  void Problem(const std::string& where, const std::string& what) {
    // Keeps the first kMaxProblems messages; after that only unlisted_ grows.
    if (problems_.size() < kMaxProblems)
      problems_.push_back(where + ": " + what);
    else
      ++unlisted_;
  }
  // Names and lines are shown as they stand: no control bytes.
  void CheckText(const std::string& where, const char* what, const std::string& text) {
    // Reports at most one problem per text, at its first control byte; bytes 0x80 and above pass.
    for (char c : text) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x20 || b == 0x7F) {
        Problem(where, std::string("the ") + what + " \"" + Shown(text) + "\" holds a control byte");
        return;
      }
    }
  }
  // At("CITY.DAT", "offset", 12) gives "CITY.DAT offset 12".
  static std::string At(const char* file, const char* unit, std::size_t n) {
    return std::string(file) + " " + unit + " " + std::to_string(n);
  }

  void CheckStates() {
    const std::string& s = File("STATE.DAT");
    std::map<std::string, int> perAbbr;
    std::size_t pos = 0, line = 0;
    while (pos < s.size()) {
      ++line;
      std::size_t end = s.find('\n', pos);
      // An empty line (end == pos) or a last line with no newline counts as not ending in CR LF;
      // the text then runs to the end of the file.
      bool crlf = end != std::string::npos && end > pos && s[end - 1] == '\r';
      std::string text = s.substr(pos, (end == std::string::npos ? s.size() : end) - pos);
      if (crlf) text.pop_back();
      if (!crlf) Problem(At("STATE.DAT", "line", line), "not ended by CR LF");
      // The answers show the first two bytes as the state: two capitals.
      if (text.size() < 3 || text[0] < 'A' || text[0] > 'Z' || text[1] < 'A' || text[1] > 'Z' || text[2] < '0' ||
          text[2] > '9')
        Problem(At("STATE.DAT", "line", line),
                "\"" + Shown(text) + "\" is not a state abbreviation (two capitals) followed by a digit");
      // The count is per two-byte prefix, so a line of the wrong form still counts. The problem is
      // raised only on the line that first passes MaxDigitsPerState, so extra lines after it add
      // no further reports.
      if (++perAbbr[text.substr(0, 2)] == static_cast<int>(MaxDigitsPerState) + 1)
        Problem(At("STATE.DAT", "line", line), "state " + text.substr(0, 2) + " has more than five lines");
      // Every line counts, well-formed or not, because the one-byte state codes in CITY.DAT and
      // COUNTY.DAT are compared against this line count.
      stateCount_++;
      pos = end == std::string::npos ? s.size() : end + 1;
    }
    if (stateCount_ > MaxStateLines) Problem("STATE.DAT", "more than 256 lines; state codes are one byte");
  }

  // ZIPPOINT.DAT is optional; when present, every record is sound and names
  // a ZIP code of ZIPCODE.DAT.
  void CheckPoints() {
    const auto it = files_.find(std::string(ZipPointFileName));
    if (it == files_.end()) return;
    std::string problem;
    const auto points = DecodeZipPoints(it->second, problem);
    if (!points) {
      Problem(std::string(ZipPointFileName), problem);
      return;
    }
    std::set<std::uint32_t> known;
    // A ZIP number is the first digit times 10000 plus the last four, so digit 9 with last four
    // 210 gives 90210.
    for (const ZipRec& z : zips_) known.insert(z.digit * 10000 + z.lastFour);
    for (std::size_t i = 0; i < points->size(); ++i)
      if (!known.count((*points)[i].Zip))
        Problem(At("ZIPPOINT.DAT", "record", i), "ZIP code " + ZipNumberText((*points)[i].Zip) + " is not in ZIPCODE.DAT");
  }

  // The fields of one 13-byte ZIPCODE.DAT record. Byte 0 is digit, bytes 1-2 lastFour, bytes 4-7
  // city, 8-9 county, 10-11 area and 12 tz; byte 3 is not read. The brace order in ReadZipRecords
  // follows this field order, with city last.
  struct ZipRec {
    unsigned digit, lastFour, county, area, tz;
    std::uint32_t city;
  };

  void ReadZipRecords() {
    Bytes b(File("ZIPCODE.DAT"));
    // A trailing partial record is reported here; the loop below stops before it because has()
    // fails.
    if (b.size() % 13) Problem("ZIPCODE.DAT", "size " + std::to_string(b.size()) + " is not a multiple of 13");
    for (std::size_t at = 0; b.has(at, 13); at += 13)
      zips_.push_back({b.u8(at), b.u16(at + 1), b.u16(at + 8), b.u16(at + 10), b.u8(at + 12), b.u32(at + 4)});
    if (zips_.size() > MaxZipCodes)
      Problem("ZIPCODE.DAT", std::to_string(zips_.size()) + " records; 16-bit record numbers reach 65,536");
  }

  // Reads one ZIP list (count, record numbers); false when it runs past the end.
  bool ReadList(const Bytes& b, std::size_t at, std::vector<std::uint32_t>& out) {
    // The list is a 16-bit count followed by that many 16-bit record numbers. A count of 3 at
    // offset 10 needs bytes 10 to 17. Numbers are appended to out, so callers pass an empty
    // vector.
    if (!b.has(at, 2)) return false;
    unsigned n = b.u16(at);
    if (!b.has(at + 2, 2 * std::size_t{n})) return false;
    for (unsigned k = 0; k < n; ++k) out.push_back(b.u16(at + 2 + 2 * k));
    return true;
  }

  void CheckCities() {
    Bytes b(File("CITY.DAT"));
    std::string lastUpper;
    bool first = true;
    for (std::size_t at = 0; at < b.size();) {
      std::string where = At("CITY.DAT", "offset", at);
      // A record is a length byte len (the name size plus 1), the name, a state byte at at + len,
      // then the ZIP list. The whole record is 1 + len + 2 + 2n bytes.
      unsigned len = b.u8(at);
      // The check has(at + 1, len) covers the name and the state byte. A length of 0 or 1 leaves
      // no name.
      if (len < 2 || !b.has(at + 1, len)) {
        Problem(where, len < 2 ? "length byte " + std::to_string(len) + " leaves no name"
                               : "the record runs past the end of the file");
        return;  // nothing after this can be found
      }
      std::string name = b.text(at + 1, len - 1);
      unsigned state = b.u8(at + len);
      if (state >= stateCount_) Problem(where, "state code " + std::to_string(state) + " is beyond STATE.DAT");
      CheckText(where, "city name", name);
      std::vector<std::uint32_t> list;
      if (!ReadList(b, at + 1 + len, list)) {
        Problem(where, "the ZIP list runs past the end of the file");
        return;
      }
      std::string upper = UpperAscii(name);
      // Order is checked on the upper-cased names only, so names that differ only in case may
      // appear in either order.
      if (!first && upper < lastUpper)
        Problem(where, "\"" + name + "\" is out of order: it sorts before \"" + lastUpper + "\"");
      // A one-letter name such as "a" takes the key "A " (A and a blank), which matches the key
      // CITY.IDX uses.
      std::string key = upper.substr(0, 2);
      if (key.size() < 2) key += ' ';
      // groups_ records the offset where each new two-letter key begins; CheckCityIndex compares
      // these against CITY.IDX.
      if (first || key != lastKey_) groups_.emplace_back(key, static_cast<std::uint32_t>(at));
      lastKey_ = key;
      lastUpper = upper;
      first = false;
      cityStarts_.insert(static_cast<std::uint32_t>(at));
      // Each listed record must point back to this record's offset. Only records that do are added
      // to listedByCity_, which CheckZipRecords uses to require the link in both directions.
      for (auto r : list) {
        if (r >= zips_.size())
          Problem(where, "ZIP record number " + std::to_string(r) + " is beyond ZIPCODE.DAT");
        else if (zips_[r].city != at)
          Problem(where, "lists ZIP record " + std::to_string(r) + ", whose city offset is " +
                             std::to_string(zips_[r].city));
        else
          listedByCity_.insert(r);
      }
      at += 1 + len + 2 + 2 * list.size();
    }
  }

  void CheckCityIndex() {
    Bytes b(File("CITY.IDX"));
    // Each CITY.IDX record is 7 bytes: the length byte 2, the two-byte key, then a 32-bit CITY.DAT
    // offset.
    if (b.size() % 7) Problem("CITY.IDX", "size " + std::to_string(b.size()) + " is not a multiple of 7");
    std::map<std::string, std::uint32_t> index;
    std::string last;
    for (std::size_t i = 0; b.has(i * 7, 7); ++i) {
      std::string where = At("CITY.IDX", "record", i);
      std::size_t at = i * 7;
      if (b.u8(at) != 2) Problem(where, "length byte is " + std::to_string(b.u8(at)) + ", not 2");
      std::string key = b.text(at + 1, 2);
      // The comparison uses <=, so a repeated key is also reported. The map below then keeps the
      // offset of the later record.
      if (i > 0 && key <= last) Problem(where, "\"" + key + "\" does not follow \"" + last + "\" in ascending order");
      last = key;
      index[key] = b.u32(at + 3);
    }
    for (const auto& [key, offset] : groups_) {
      auto it = index.find(key);
      if (it == index.end())
        Problem("CITY.IDX", "no record for the names beginning \"" + key + "\" (CITY.DAT offset " +
                                std::to_string(offset) + ")");
      else if (it->second != offset)
        Problem("CITY.IDX", "\"" + key + "\" points to offset " + std::to_string(it->second) +
                                "; its first city is at offset " + std::to_string(offset));
    }
    std::set<std::string> keys;
    for (const auto& g : groups_) keys.insert(g.first);
    // This is the reverse direction: every index key must belong to some city group.
    for (const auto& [key, offset] : index)
      if (!keys.count(key)) Problem("CITY.IDX", "\"" + key + "\" names no city of CITY.DAT");
  }

  void CheckZipRecords() {
    std::map<unsigned, std::size_t> seen;
    // The county count comes from CountCounties, so a county number is judged against the entries
    // that fit in COUNTY.DAT.
    countyCount_ = CountCounties();
    for (std::size_t r = 0; r < zips_.size(); ++r) {
      const ZipRec& z = zips_[r];
      std::string where = At("ZIPCODE.DAT", "record", r);
      // A record that is not a ZIP code is skipped for every other test here, so it reports only
      // one problem.
      if (z.digit > 9 || z.lastFour > 9999) {
        Problem(where, "is not a ZIP code (first digit " + std::to_string(z.digit) + ", last four " +
                           std::to_string(z.lastFour) + ")");
        continue;
      }
      unsigned value = z.digit * 10000 + z.lastFour;
      // On a duplicate, it->second holds the record number of the first record seen with that ZIP
      // code.
      auto [it, added] = seen.emplace(value, r);
      if (!added) Problem(where, "ZIP code " + Zip(value) + " is also record " + std::to_string(it->second));
      if (!cityStarts_.count(z.city))
        Problem(where, "city offset " + std::to_string(z.city) + " is not the start of a CITY.DAT record");
      else if (!listedByCity_.count(static_cast<std::uint32_t>(r)))
        Problem(where, "its city record does not list it");
      if (z.county >= countyCount_)
        Problem(where, "county number " + std::to_string(z.county) + " is beyond COUNTY.DAT");
      if (z.area > 999) Problem(where, "area code " + std::to_string(z.area) + " is above 999");
      // The low seven bits hold the zone (1 to 24) and bit 7 marks daylight saving; 0 alone means
      // no zone. For example, 135 is zone 7 with daylight saving, and 128 is rejected.
      unsigned zone = z.tz & 127;
      if (zone > 24 || (zone == 0 && z.tz != 0))
        Problem(where, "time zone code " + std::to_string(z.tz) + " names no zone");
    }
  }

  static std::string Zip(unsigned value) {
    std::string s = std::to_string(value);
    // Pads to five digits: 501 gives "00501".
    return std::string(5 - std::min<std::size_t>(5, s.size()), '0') + s;
  }

  void CheckZipIndex() {
    Bytes b(File("ZIPCODE.IDX"));
    if (b.size() % 13) Problem("ZIPCODE.IDX", "size " + std::to_string(b.size()) + " is not a multiple of 13");
    // covered[r] holds the prefix whose run includes record r, or -1 for none. It is filled even
    // for records the run wrongly holds.
    std::vector<int> covered(zips_.size(), -1);
    std::set<unsigned> prefixes;
    for (std::size_t i = 0; b.has(i * 13, 13); ++i) {
      std::size_t at = i * 13;
      std::string where = At("ZIPCODE.IDX", "record", i);
      // Each 13-byte record holds a prefix (u16), the first record (u32), a count (u16) and a top
      // city offset (u32); byte 12 is not read.
      unsigned prefix = b.u16(at);
      std::uint32_t first = b.u32(at + 2);
      unsigned count = b.u16(at + 6);
      std::uint32_t top = b.u32(at + 8);
      if (prefix > 999) {
        Problem(where, "prefix " + std::to_string(prefix) + " is above 999");
        continue;
      }
      if (!prefixes.insert(prefix).second) {
        Problem(where, "prefix " + std::to_string(prefix) + " appears twice");
        continue;
      }
      // The test first > size is made before the subtraction, so the test for count cannot wrap.
      if (first > zips_.size() || count > zips_.size() - first) {
        Problem(where, "records " + std::to_string(first) + " to " + std::to_string(std::uint64_t{first} + count) +
                           " run past the end of ZIPCODE.DAT");
        continue;
      }
      if (!cityStarts_.count(top))
        Problem(where, "top city offset " + std::to_string(top) + " is not the start of a CITY.DAT record");
      for (std::uint32_t r = first; r < first + count; ++r) {
        covered[r] = static_cast<int>(prefix);
        const ZipRec& z = zips_[r];
        // The prefix of 90210 is 9 * 100 + 210 / 100 = 902.
        if (z.digit * 100 + z.lastFour / 100 != prefix)
          Problem(where, "ZIPCODE.DAT record " + std::to_string(r) + " (" + Zip(z.digit * 10000 + z.lastFour) +
                             ") lies in the run of prefix " + std::to_string(prefix));
      }
    }
    for (std::size_t r = 0; r < zips_.size(); ++r)
      if (covered[r] < 0 && zips_[r].digit <= 9)
        Problem(At("ZIPCODE.DAT", "record", r),
                "ZIP code " + Zip(zips_[r].digit * 10000 + zips_[r].lastFour) +
                    " lies outside the run that ZIPCODE.IDX gives its prefix");
  }

  std::size_t CountCounties() {
    Bytes b(File("COUNTY.DAT"));
    std::size_t n = 0;
    // Counts entries until one would run past the end. Unlike CheckCounties, it does not stop at a
    // zero length byte.
    for (std::size_t at = 0; at < b.size(); ++n) {
      unsigned len = b.u8(at);
      if (!b.has(at + 1, std::size_t{len} + 4)) break;
      at += 1 + len + 4;
    }
    return n;
  }

  // Checks one ZIP block and counts, in listed, the ZIP records it rightly
  // holds. Blocks must not overlap (a ZIP code has one county and one area
  // code); that also bounds the work on a hostile file to its size.
  void CheckBlock(const char* idxName, const Bytes& idx, std::uint32_t offset, const std::string& where,
                  const std::string& owner, bool (*belongs)(const ZipRec&, unsigned), unsigned id,
                  std::map<std::uint32_t, std::uint64_t>& claimed, std::vector<unsigned>& listed) {
    std::vector<std::uint32_t> list;
    if (!ReadList(idx, offset, list)) {
      Problem(where, std::string("its block at ") + idxName + " offset " + std::to_string(offset) +
                         " runs past the end of the file");
      return;
    }
    // claimed maps the start of each accepted block to its end, one past its last byte, held in 64
    // bits so the end cannot wrap.
    std::uint64_t end = std::uint64_t{offset} + 2 + 2 * list.size();
    auto next = claimed.upper_bound(offset);
    // The block starting after offset must begin at or after end, and the block starting at or
    // before offset must end at or before offset. For example, with {10→16} claimed, a block at 14
    // overlaps because 16 > 14.
    bool overlaps = (next != claimed.end() && next->first < end) ||
                    (next != claimed.begin() && std::prev(next)->second > offset);
    if (overlaps) {
      // Two owners with empty lists may share one 2-byte block. The count() test comes first, so
      // claimed[offset] never inserts an entry.
      bool sharedEmpty = list.empty() && claimed.count(offset) && claimed[offset] == end;
      if (!sharedEmpty)
        Problem(where, std::string("its block at ") + idxName + " offset " + std::to_string(offset) +
                           " overlaps the block of another " + owner);
      return;
    }
    claimed[offset] = end;
    // Because accepted blocks never overlap, the ZIP lists of all owners together read each byte
    // of the index at most once.
    for (auto r : list) {
      if (r >= zips_.size())
        Problem(where, "ZIP record number " + std::to_string(r) + " is beyond ZIPCODE.DAT");
      else if (!belongs(zips_[r], id))
        Problem(where, "lists ZIP record " + std::to_string(r) + ", which belongs to another " + owner);
      else
        ++listed[r];
    }
  }

  // Every ZIP record must be found by the searches that list it.
  void CheckListedOnce(const std::vector<unsigned>& listed, const char* what, bool (*expected)(const ZipRec&)) {
    // The expected predicate selects which records must appear exactly once in the blocks.
    for (std::size_t r = 0; r < zips_.size() && r < listed.size(); ++r) {
      if (!expected(zips_[r])) continue;
      if (listed[r] == 0)
        Problem(At("ZIPCODE.DAT", "record", r), std::string("no ") + what + " lists this ZIP code");
      else if (listed[r] > 1)
        Problem(At("ZIPCODE.DAT", "record", r), std::string("listed ") + std::to_string(listed[r]) +
                                                    " times by its " + what);
    }
  }

  void CheckCounties() {
    Bytes b(File("COUNTY.DAT"));
    Bytes idx(File("COUNTY.IDX"));
    std::vector<unsigned> listed(zips_.size(), 0);
    std::map<std::uint32_t, std::uint64_t> claimed;
    unsigned number = 0;
    for (std::size_t at = 0; at < b.size(); ++number) {
      // Counties are numbered by their position in COUNTY.DAT; that number is what a ZIP record's
      // county field must hold.
      std::string where = At("COUNTY.DAT", "offset", at) + " (county " + std::to_string(number) + ")";
      // An entry is a length byte len, len - 1 name bytes, a state byte at at + len, then a 32-bit
      // COUNTY.IDX offset, 1 + len + 4 bytes in all.
      unsigned len = b.u8(at);
      if (len < 1) {
        Problem(where, "length byte 0 leaves no state code");
        break;
      }
      if (!b.has(at + 1, std::size_t{len} + 4)) {
        Problem(where, "the entry runs past the end of the file");
        break;
      }
      unsigned state = b.u8(at + len);
      if (state >= stateCount_) Problem(where, "state code " + std::to_string(state) + " is beyond STATE.DAT");
      CheckText(where, "county name", b.text(at + 1, len - 1));
      CheckBlock("COUNTY.IDX", idx, b.u32(at + 1 + len), where, "county",
                 [](const ZipRec& z, unsigned id) { return z.county == id; }, number, claimed, listed);
      at += 1 + len + 4;
    }
    CheckListedOnce(listed, "county block", [](const ZipRec& z) { return z.digit <= 9; });
  }

  void CheckAreas() {
    Bytes b(File("AREA.DAT"));
    Bytes idx(File("AREA.IDX"));
    if (b.size() % 6) Problem("AREA.DAT", "size " + std::to_string(b.size()) + " is not a multiple of 6");
    std::set<unsigned> codes;
    std::vector<unsigned> listed(zips_.size(), 0);
    std::map<std::uint32_t, std::uint64_t> claimed;
    for (std::size_t i = 0; b.has(i * 6, 6); ++i) {
      std::string where = At("AREA.DAT", "record", i);
      // Each 6-byte record holds a code (u16) and a 32-bit AREA.IDX offset.
      unsigned code = b.u16(i * 6);
      std::uint32_t offset = b.u32(i * 6 + 2);
      if (code > 999) {
        Problem(where, "area code " + std::to_string(code) + " is above 999");
        continue;
      }
      if (!codes.insert(code).second) {
        Problem(where, "area code " + std::to_string(code) + " appears twice");
        continue;
      }
      // An offset of all ones gives the code no block. Any ZIP records with that code then show up
      // below as listed by no block.
      if (offset == 0xFFFFFFFF) continue;
      CheckBlock("AREA.IDX", idx, offset, where + " (area code " + std::to_string(code) + ")", "area code",
                 [](const ZipRec& z, unsigned id) { return z.area == id; }, code, claimed, listed);
    }
    // Area code 0 stands for none and has no block.
    CheckListedOnce(listed, "area code block", [](const ZipRec& z) { return z.digit <= 9 && z.area != 0; });
  }

  void CheckArea2() {
    Bytes b(File("AREA2.DAT"));
    if (b.size() % 124) Problem("AREA2.DAT", "size " + std::to_string(b.size()) + " is not a multiple of 124");
    // A 124-byte record holds the code (2 bytes) and two lines, each a length byte and 60 text
    // bytes: 2 + 61 + 61.
    for (std::size_t i = 0; b.has(i * 124, 124); ++i) {
      std::size_t at = i * 124;
      std::string where = At("AREA2.DAT", "record", i);
      if (b.u16(at) > 999) Problem(where, "area code " + std::to_string(b.u16(at)) + " is above 999");
      for (std::size_t line : {at + 2, at + 63}) {
        // Only the first length bytes of each line are checked; the padding after them is not.
        if (b.u8(line) > MaxLineBytes)
          Problem(where, "a line length of " + std::to_string(b.u8(line)) + " is above 60");
        else
          CheckText(where, "line", b.text(line + 1, b.u8(line)));
      }
    }
  }

  static constexpr std::size_t kMaxProblems = 1000;
  const DataFiles& files_;
  std::vector<std::string> problems_;
  std::size_t unlisted_ = 0;
  // This is the number of STATE.DAT lines; every state code must be below it.
  std::size_t stateCount_ = 0;
  // This is the number of COUNTY.DAT entries from CountCounties; every county number must be below
  // it.
  std::size_t countyCount_ = 0;
  std::vector<ZipRec> zips_;
  std::set<std::uint32_t> cityStarts_;
  std::set<std::uint32_t> listedByCity_;
  std::vector<std::pair<std::string, std::uint32_t>> groups_;  // two-letter key, first offset
  std::string lastKey_;
};

}  // namespace

// Builds a Checker for one run, and returns the problem messages, each prefixed with its location.
std::vector<std::string> Check(const DataFiles& files) { return Checker(files).Run(); }

}  // namespace orvex::mkdata
