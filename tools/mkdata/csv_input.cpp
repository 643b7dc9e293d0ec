// CSV tables in, validated rows out.
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "mkdata.h"

namespace orvex::mkdata {
namespace {

// One CSV record as parsed, before any column is interpreted; blank lines never become records.
struct Record {
  int line = 0;  // line on which the record starts
  // Raw field texts in file order, with quotes removed and doubled quotes already collapsed to
  // one.
  std::vector<std::string> fields;
};

std::string Where(const std::string& name, int line) { return name + ":" + std::to_string(line); }

// RFC 4180 records: quoted fields may hold commas, doubled quotes and line breaks.
std::vector<Record> ParseCsv(const std::string& text, const std::string& name) {
  std::vector<Record> records;
  std::size_t i = 0;
  int line = 1;
  // A UTF-8 byte order mark at the very start is skipped, so it does not stick to the first header
  // name.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  const std::size_t n = text.size();
  // Text that does not end in a line break still closes its last record, because the inner loop
  // stops at the end of the text.
  while (i < n) {
    Record rec;
    rec.line = line;
    bool endOfRecord = false;
    while (!endOfRecord) {
      std::string field;
      if (i < n && text[i] == '"') {
        ++i;
        for (;;) {
          if (i >= n) throw InputError(Where(name, rec.line) + ": quoted field is not closed");
          char c = text[i++];
          if (c == '"') {
            if (i < n && text[i] == '"') {
              field += '"';
              ++i;
            } else {
              break;
            }
          } else {
            // Line breaks inside quotes advance the line count, so later records still report the
            // line they start on.
            if (c == '\n') ++line;
            field += c;
          }
        }
        // Only a separator, a line break or the end of text may follow a closing quote; "ab"c is
        // refused.
        if (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
          throw InputError(Where(name, line) + ": unexpected text after a quoted field");
      } else {
        while (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') field += text[i++];
      }
      rec.fields.push_back(std::move(field));
      // After a comma the loop always reads one more field, so "a," yields two fields, the second
      // empty.
      if (i < n && text[i] == ',') {
        ++i;
      } else {
        // A lone CR, a lone LF or CRLF each end the record exactly once.
        if (i < n && text[i] == '\r') ++i;
        if (i < n && text[i] == '\n') ++i;
        ++line;
        endOfRecord = true;
      }
    }
    // A line holding nothing, or only "", parses as one empty field and counts as blank.
    bool blank = rec.fields.size() == 1 && rec.fields[0].empty();
    if (!blank) records.push_back(std::move(rec));
  }
  return records;
}

// Windows-1252 bytes 0x80-0x9F; 0 where the code page has no character.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Returns false on the first byte that breaks UTF-8, leaving a partial out. Lead bytes of 0xF8 and
// above, and stray continuation bytes, fail at once.
bool DecodeUtf8(const std::string& s, std::vector<char32_t>& out) {
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    int extra;
    char32_t cp;
    if (b < 0x80) {
      cp = b, extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F, extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F, extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07, extra = 3;
    } else {
      return false;
    }
    // A sequence cut off by the end of the string fails here instead of reading past it.
    if (i + extra >= s.size() && extra > 0) return false;
    for (int k = 1; k <= extra; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms fail. For example, C0 80 decodes to 0, which is below the two-byte minimum of
    // 0x80.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out.push_back(cp);
    i += extra + 1;
  }
  return true;
}

// The field as single-byte text: UTF-8 is converted, other bytes are taken as
// Windows-1252 already.
std::string ToSingleByte(const std::string& field, const std::string& where, const char* column) {
  std::vector<char32_t> cps;
  std::string out;
  if (!DecodeUtf8(field, cps)) {
    out = field;
  } else {
    for (char32_t cp : cps) {
      // Below 0x80 and from 0xA0 to 0xFF, code points equal their Windows-1252 bytes. The C1 range
      // 0x80 to 0x9F falls through to the table, which holds none of them, so those points are
      // refused.
      if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        out += static_cast<char>(cp);
        continue;
      }
      std::size_t k = 0;
      while (k < kCp1252High.size() && kCp1252High[k] != cp) ++k;
      if (k == kCp1252High.size()) {
        std::ostringstream msg;
        msg << where << ": " << column << " has the character U+" << std::hex << std::uppercase
            << static_cast<unsigned long>(cp) << ", which Windows-1252 cannot hold";
        throw InputError(msg.str());
      }
      // The table index becomes the byte, so the entry at index 3 is written as byte 0x83.
      out += static_cast<char>(0x80 + k);
    }
  }
  // The control check runs on the converted bytes, so a tab or a line break held inside a quoted
  // field is refused. Bytes from 0x80 up pass.
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto b = static_cast<unsigned char>(out[i]);
    if (b < 0x20 || b == 0x7F)
      throw InputError(where + ": " + column + " \"" + Shown(out) + "\" contains the control character " +
                       Shown(out.substr(i, 1)) + (b == 0 ? " (a NUL byte)" : "") + " at byte " +
                       std::to_string(i + 1));
  }
  return out;
}

std::string Text(const std::string& field, const std::string& where, const char* column,
                 std::size_t maxBytes, const char* limitWhat) {
  std::string s = ToSingleByte(field, where, column);
  // The limit counts converted bytes, so a two-byte UTF-8 character counts as one byte.
  if (s.size() > maxBytes)
    throw InputError(where + ": " + column + " is " + std::to_string(s.size()) +
                     " bytes long; " + limitWhat + " hold at most " + std::to_string(maxBytes));
  return s;
}

// A whole integer with an optional sign; nullopt when the text is not one.
std::optional<long> Integer(const std::string& s) {
  std::size_t start = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  // At most nine digits keeps the value far inside a long. An empty text or a lone sign gives
  // nullopt.
  if (s.size() == start || s.size() - start > 9) return std::nullopt;
  long v = 0;
  for (std::size_t i = start; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return s[0] == '-' ? -v : v;
}

int AreaCode(const std::string& field, const std::string& where, bool allowEmpty) {
  // Only the ZIP table lets the area code be empty, and then it is stored as 0.
  if (field.empty() && allowEmpty) return 0;
  auto v = Integer(field);
  if (!v || *v < 0 || *v > 999)
    throw InputError(where + ": area code \"" + Shown(field) + "\" is not a number from 0 to 999");
  return static_cast<int>(*v);
}

class Columns {
 public:
  // The header must hold exactly the wanted names, in any order. An extra column or a missing one
  // throws. A duplicated name also throws, because some wanted name is then absent.
  Columns(const Record& header, const std::vector<std::string>& names, const std::string& file) {
    for (const auto& want : names) {
      std::size_t found = header.fields.size();
      for (std::size_t i = 0; i < header.fields.size(); ++i)
        if (header.fields[i] == want) found = i;
      if (found == header.fields.size())
        throw InputError(Where(file, header.line) + ": the header has no column \"" + Shown(want) + "\"");
      index_.push_back(found);
    }
    if (header.fields.size() != names.size())
      throw InputError(Where(file, header.line) + ": the header has " +
                       std::to_string(header.fields.size()) + " columns, expected " +
                       std::to_string(names.size()));
    count_ = header.fields.size();
  }
  // which is the position of the name in the constructor's list. Callers check the record's field
  // count first, so the index stays in range.
  const std::string& operator()(const Record& r, std::size_t which) const { return r.fields[index_[which]]; }
  std::size_t count() const { return count_; }

 private:
  std::vector<std::size_t> index_;
  std::size_t count_ = 0;
};

bool HasColumn(const Record& header, const char* name) {
  for (const auto& f : header.fields)
    if (f == name) return true;
  return false;
}

// Decimal degrees as millionths, read digit by digit so that the table's
// "40.750636" is stored as 40750636 exactly; nullopt when not such a number
// or beyond limit degrees.
std::optional<std::int32_t> MicroDegreesOf(const std::string& s, int limit) {
  std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  const bool negative = !s.empty() && s[0] == '-';
  std::int64_t whole = 0, frac = 0;
  std::size_t digits = 0, fracDigits = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < 4; ++i, ++digits) whole = whole * 10 + (s[i] - '0');
  if (digits == 0) return std::nullopt;
  if (i < s.size() && s[i] == '.') {
    // A seventh decimal is not read, so the text fails the end check instead of being rounded.
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9' && fracDigits < 6; ++i, ++fracDigits)
      frac = frac * 10 + (s[i] - '0');
    if (fracDigits == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  // The fraction is scaled to six places. "40.75" gives 75 padded to 750000, so v is 40750000.
  for (std::size_t k = fracDigits; k < 6; ++k) frac *= 10;
  const std::int64_t v = whole * 1000000 + frac;
  // The limit is checked on the magnitude, so "-90.000001" is refused as 90000001 exceeds
  // 90000000.
  if (v > std::int64_t{limit} * 1000000) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -v : v);
}

void ReadZipTable(const std::vector<Record>& records, const std::string& name, DataSet& into) {
  // The enum follows the order of names, which is what Columns indexes by. Lat and Lon exist only
  // when the point columns are added.
  enum { Zip, City, State, County, Area, Offset, Dst, Lat, Lon };
  std::vector<std::string> names = {"zip", "city", "state", "county", "area_code", "utc_offset", "observes_dst"};
  // Either point column present makes both required, because Columns then expects both.
  into.hasPoints = HasColumn(records[0], "latitude") || HasColumn(records[0], "longitude");
  if (into.hasPoints) {
    names.push_back("latitude");
    names.push_back("longitude");
  }
  Columns col(records[0], names, name);
  // Record 0 is the header.
  for (std::size_t r = 1; r < records.size(); ++r) {
    const Record& rec = records[r];
    ZipRow row;
    row.where = Where(name, rec.line);
    if (rec.fields.size() != col.count())
      throw InputError(row.where + ": " + std::to_string(rec.fields.size()) + " fields, expected " +
                       std::to_string(col.count()));
    row.zip = col(rec, Zip);
    // The ZIP code stays text, so leading zeros such as 01001 are kept.
    bool fiveDigits = row.zip.size() == 5;
    for (char c : row.zip) fiveDigits = fiveDigits && c >= '0' && c <= '9';
    if (!fiveDigits) throw InputError(row.where + ": ZIP code \"" + Shown(row.zip) + "\" is not five digits");
    row.city = Text(col(rec, City), row.where, "city", MaxNameBytes, "city records");
    if (row.city.empty()) throw InputError(row.where + ": city is empty");
    row.state = col(rec, State);
    if (row.state.size() != 2 || row.state[0] < 'A' || row.state[0] > 'Z' || row.state[1] < 'A' ||
        row.state[1] > 'Z')
      throw InputError(row.where + ": state \"" + Shown(row.state) + "\" is not two capital letters");
    row.county = Text(col(rec, County), row.where, "county", MaxNameBytes, "county records");
    row.areaCode = AreaCode(col(rec, Area), row.where, true);
    const std::string& off = col(rec, Offset);
    const std::string& dst = col(rec, Dst);
    if (!off.empty()) {
      auto v = Integer(off);
      if (!v || *v < -11 || *v > 12)
        throw InputError(row.where + ": UTC offset \"" + Shown(off) + "\" is not a whole number of hours from -11 to 12");
      row.utcOffset = static_cast<int>(*v);
    }
    if (dst == "1") {
      // observes_dst of 1 is refused on a row without a UTC offset, as the message states.
      if (!row.utcOffset) throw InputError(row.where + ": observes_dst is 1 but there is no UTC offset");
      row.observesDst = true;
    } else if (!dst.empty() && dst != "0") {
      throw InputError(row.where + ": observes_dst \"" + Shown(dst) + "\" is not 0, 1 or empty");
    }
    if (into.hasPoints) {
      const std::string& lat = col(rec, Lat);
      const std::string& lon = col(rec, Lon);
      // A point must have both coordinates or neither.
      if (lat.empty() != lon.empty())
        throw InputError(row.where + ": a latitude needs a longitude and a longitude a latitude");
      if (!lat.empty()) {
        const auto la = MicroDegreesOf(lat, 90);
        if (!la)
          throw InputError(row.where + ": latitude \"" + Shown(lat) +
                           "\" is not a number of degrees from -90 to 90 (at most six decimals)");
        const auto lo = MicroDegreesOf(lon, 180);
        if (!lo)
          throw InputError(row.where + ": longitude \"" + Shown(lon) +
                           "\" is not a number of degrees from -180 to 180 (at most six decimals)");
        row.hasPoint = true;
        row.latE6 = *la;
        row.lonE6 = *lo;
      }
    }
    into.zips.push_back(std::move(row));
  }
}

void ReadAreaTable(const std::vector<Record>& records, const std::string& name, DataSet& into) {
  enum { Area, Line1, Line2 };
  // The area code is required here; AreaCode gets allowEmpty false.
  Columns col(records[0], {"area_code", "line1", "line2"}, name);
  for (std::size_t r = 1; r < records.size(); ++r) {
    const Record& rec = records[r];
    AreaLineRow row;
    row.where = Where(name, rec.line);
    if (rec.fields.size() != col.count())
      throw InputError(row.where + ": " + std::to_string(rec.fields.size()) + " fields, expected " +
                       std::to_string(col.count()));
    row.areaCode = AreaCode(col(rec, Area), row.where, false);
    row.line1 = Text(col(rec, Line1), row.where, "line1", MaxLineBytes, "explanatory lines");
    row.line2 = Text(col(rec, Line2), row.where, "line2", MaxLineBytes, "explanatory lines");
    into.areaLines.push_back(std::move(row));
  }
}

}  // namespace

// Control bytes are shown as \xHH, so a tab becomes \x09. Bytes of 0x80 and above are kept as they
// are.
std::string Shown(std::string_view text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

void ReadCsv(std::istream& in, const std::string& name, DataSet& into) {
  // Read in pieces up to the limit, so that an endless input (/dev/zero, a
  // pipe) or a huge file stops with a message instead of filling the memory.
  std::string text;
  char buf[1 << 16];
  // read fails on the last short piece yet still sets gcount, so that tail is appended before the
  // loop ends.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    // The check runs after each piece, so at most one 64 KiB piece past the limit is ever held.
    if (text.size() > MaxCsvBytes)
      throw InputError(name + ": larger than " + std::to_string(MaxCsvBytes >> 20) +
                       " MiB, the most orvex-mkdata reads from one table");
  }
  // Reaching the end sets eof and fail but not bad, so only a real read error lands here.
  if (in.bad()) throw std::runtime_error(name + ": cannot be read");
  auto records = ParseCsv(text, name);
  if (records.empty()) throw InputError(name + ": the file is empty; it needs a header line");
  // A header naming zip is taken as a ZIP table even if it also names line1.
  if (HasColumn(records[0], "zip"))
    ReadZipTable(records, name, into);
  else if (HasColumn(records[0], "line1"))
    ReadAreaTable(records, name, into);
  else
    throw InputError(Where(name, records[0].line) +
                     ": the header names neither a ZIP table (zip,city,state,county,area_code,"
                     "utc_offset,observes_dst) nor an area code table (area_code,line1,line2)");
}

void ReadCsvFile(const std::filesystem::path& path, DataSet& into) {
  // Binary mode keeps CR bytes as they are, so the parser sees CRLF on every platform.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot be opened: " + std::strerror(errno));
  ReadCsv(in, path.string(), into);
}

}  // namespace orvex::mkdata
