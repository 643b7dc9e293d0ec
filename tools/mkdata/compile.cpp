// Validated rows in, the eleven data files out.
#include <algorithm>
#include <set>
#include <tuple>

#include "data/zip_points.h"
#include "mkdata.h"

namespace orvex::mkdata {
namespace {

// Values are written low byte first: PutU16 of 0x1234 writes 0x34 then 0x12.
void PutU8(std::string& out, unsigned v) { out += static_cast<char>(v & 0xFF); }
void PutU16(std::string& out, unsigned v) {
  PutU8(out, v);
  PutU8(out, v >> 8);
}
void PutU32(std::string& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// PutU16 keeps only the low 16 bits, so CheckBlockSize must reject lists longer than 0xFFFF first.
void PutBlock(std::string& out, const std::vector<std::uint32_t>& records) {
  PutU16(out, static_cast<unsigned>(records.size()));
  for (auto r : records) PutU16(out, r);
}

// Writes exactly 1 + MaxLineBytes bytes, since resize pads or cuts to that size. This gives
// AREA2.DAT its fixed record size.
void PutLine60(std::string& out, const std::string& text) {
  PutU8(out, static_cast<unsigned>(text.size()));
  std::string padded = text;
  padded.resize(MaxLineBytes, '\0');
  out += padded;
}

struct Place {            // a city or a county of one state
  std::string name;
  std::string state;
  unsigned stateCode = 0;
  // The list is ascending because records are appended in ZIP order.
  std::vector<std::uint32_t> zips;  // record numbers, ascending
  std::string where;      // row that introduced it
  std::uint32_t offset = 0;
};

// Blocks hold a 16-bit count.
void CheckBlockSize(std::size_t count, const std::string& what, const std::string& where) {
  if (count > 0xFFFF)
    throw InputError(where + ": " + what + " has " + std::to_string(count) +
                     " ZIP codes; one list holds at most 65,535");
}

}  // namespace

// Only a to z change, so the upper-cased names still sort by byte value.
std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::uint8_t TimeZoneCodeOf(const ZipRow& row) {
  if (!row.utcOffset) return 0;
  // The offset is shifted by 12, with 128 added for daylight saving: UTC-5 with DST gives 7 + 128
  // = 135.
  return static_cast<std::uint8_t>(*row.utcOffset + 12 + (row.observesDst ? 128 : 0));
}

DataFiles Compile(const DataSet& data) {
  // ZIP records in ascending order, so that every prefix is one consecutive run.
  std::vector<const ZipRow*> zips;
  zips.reserve(data.zips.size());
  for (const auto& z : data.zips) zips.push_back(&z);
  // The position after this sort becomes each record's number in ZIPCODE.DAT and in every list.
  std::stable_sort(zips.begin(), zips.end(), [](auto* a, auto* b) { return a->zip < b->zip; });
  for (std::size_t i = 1; i < zips.size(); ++i)
    if (zips[i]->zip == zips[i - 1]->zip)
      throw InputError(zips[i]->where + ": ZIP code " + zips[i]->zip + " appears twice (first at " +
                       zips[i - 1]->where + ")");
  if (zips.size() > MaxZipCodes)
    throw InputError(data.zips[MaxZipCodes].where + ": more than 65,536 ZIP codes; ZIPCODE.DAT holds at most 65,536");

  // State lines: one per state and first ZIP digit.
  std::map<std::string, std::set<char>> digits;
  std::map<std::string, std::string> firstRowOfState;
  for (const auto& z : data.zips) {
    auto& set = digits[z.state];
    set.insert(z.zip[0]);
    if (set.size() > MaxDigitsPerState)
      throw InputError(z.where + ": state " + z.state +
                       " has ZIP codes beginning with six different digits; a state has at most five");
  }
  std::map<std::pair<std::string, char>, unsigned> stateCode;
  std::string stateDat;
  // The map and set iterate in ascending order, so codes follow the state abbreviation, then the
  // digit. Each code equals its line index in STATE.DAT, for example the line "CA9".
  for (const auto& [abbr, set] : digits)
    for (char d : set) {
      if (stateCode.size() == MaxStateLines) {
        // This search always finds a row, since the pair was collected from those rows.
        for (const auto& z : data.zips)
          if (z.state == abbr && z.zip[0] == d)
            throw InputError(z.where + ": more than 256 lines of STATE.DAT (state and first digit pairs)");
      }
      // C++17 evaluates the right side of an assignment first, so size() is read before the new
      // key is inserted, giving codes 0, 1, 2 and so on.
      stateCode[{abbr, d}] = static_cast<unsigned>(stateCode.size());
      stateDat += abbr + d + "\r\n";
    }

  // Cities and counties of each state. A place whose ZIP codes begin with two
  // digits takes the state code of its lowest ZIP code.
  std::map<std::pair<std::string, std::string>, Place> cityMap, countyMap;
  // Records are visited in ZIP order, so a place's first record, which sets its state code, is its
  // lowest ZIP code.
  for (std::uint32_t rec = 0; rec < zips.size(); ++rec) {
    const ZipRow& z = *zips[rec];
    for (auto* m : {&cityMap, &countyMap}) {
      const std::string& name = m == &cityMap ? z.city : z.county;
      auto [it, added] = m->try_emplace({name, z.state});
      if (added) {
        it->second.name = name;
        it->second.state = z.state;
        it->second.stateCode = stateCode.at({z.state, z.zip[0]});
        it->second.where = z.where;
      }
      it->second.zips.push_back(rec);
    }
  }
  // Every county has a ZIP code, so the 16-bit county numbers always suffice.

  // CITY.DAT in ascending order of the upper-cased names (byte order).
  std::vector<Place*> cities;
  for (auto& [key, p] : cityMap) cities.push_back(&p);
  std::sort(cities.begin(), cities.end(), [](const Place* a, const Place* b) {
    auto ua = UpperAscii(a->name), ub = UpperAscii(b->name);
    // Ties on the upper-cased name fall back to the original name and then the state code. The
    // checker requires only that upper-cased names never decrease.
    return std::tie(ua, a->name, a->stateCode) < std::tie(ub, b->name, b->stateCode);
  });
  std::string cityDat, cityIdx;
  std::string lastKey;
  std::vector<std::uint32_t> cityOffsetOfRec(zips.size());
  for (Place* c : cities) {
    CheckBlockSize(c->zips.size(), "city " + c->name + ", " + c->state, c->where);
    c->offset = static_cast<std::uint32_t>(cityDat.size());
    // Two-letter group key; a one-letter name groups under its letter and a blank.
    std::string key = UpperAscii(c->name.substr(0, 2));
    if (key.size() < 2) key += ' ';
    if (key != lastKey) {
      PutU8(cityIdx, 2);
      cityIdx += key;
      PutU32(cityIdx, c->offset);
      lastKey = key;
    }
    PutU8(cityDat, static_cast<unsigned>(c->name.size() + 1));
    cityDat += c->name;
    PutU8(cityDat, c->stateCode);
    PutBlock(cityDat, c->zips);
    // This table lets each ZIPCODE.DAT record point back to its city.
    for (auto rec : c->zips) cityOffsetOfRec[rec] = c->offset;
  }

  // COUNTY.DAT / COUNTY.IDX, by state and then name.
  std::vector<Place*> counties;
  for (auto& [key, p] : countyMap) counties.push_back(&p);
  std::sort(counties.begin(), counties.end(), [](const Place* a, const Place* b) {
    auto ua = UpperAscii(a->name), ub = UpperAscii(b->name);
    return std::tie(a->state, ua, a->name) < std::tie(b->state, ub, b->name);
  });
  std::string countyDat, countyIdx;
  std::vector<unsigned> countyOfRec(zips.size());
  for (std::size_t i = 0; i < counties.size(); ++i) {
    Place* c = counties[i];
    CheckBlockSize(c->zips.size(), "county " + c->name + ", " + c->state, c->where);
    PutU8(countyDat, static_cast<unsigned>(c->name.size() + 1));
    countyDat += c->name;
    PutU8(countyDat, c->stateCode);
    // This is the offset in COUNTY.IDX where the county's block is about to be written.
    PutU32(countyDat, static_cast<std::uint32_t>(countyIdx.size()));
    PutBlock(countyIdx, c->zips);
    // The county number stored in each ZIP record is this index in the sorted order.
    for (auto rec : c->zips) countyOfRec[rec] = static_cast<unsigned>(i);
  }

  // ZIPCODE.DAT and ZIPCODE.IDX.
  std::string zipDat, zipIdx;
  for (std::uint32_t rec = 0; rec < zips.size(); ++rec) {
    const ZipRow& z = *zips[rec];
    // A 13-byte record: "90210" is stored as 9 and 210, then a zero byte, the city offset, the
    // county, the area code and the time zone.
    PutU8(zipDat, static_cast<unsigned>(z.zip[0] - '0'));
    PutU16(zipDat, static_cast<unsigned>(std::stoi(z.zip.substr(1))));
    PutU8(zipDat, 0);
    PutU32(zipDat, cityOffsetOfRec[rec]);
    PutU16(zipDat, countyOfRec[rec]);
    PutU16(zipDat, static_cast<unsigned>(z.areaCode));
    PutU8(zipDat, TimeZoneCodeOf(z));
  }
  for (std::uint32_t first = 0; first < zips.size();) {
    std::string prefix = zips[first]->zip.substr(0, 3);
    std::uint32_t end = first;
    std::map<std::uint32_t, unsigned> perCity;  // city offset -> ZIP codes in this prefix
    while (end < zips.size() && zips[end]->zip.compare(0, 3, prefix) == 0) ++perCity[cityOffsetOfRec[end++]];
    // The city with the most ZIP codes; a tie goes to the one first in CITY.DAT.
    auto top = std::max_element(perCity.begin(), perCity.end(), [](auto& a, auto& b) {
      // On a tie, the larger offset counts as smaller, so max_element picks the lowest offset.
      // With {40: 3, 100: 3}, offset 40 wins.
      return a.second < b.second || (a.second == b.second && a.first > b.first);
    });
    PutU16(zipIdx, static_cast<unsigned>(std::stoi(prefix)));
    PutU32(zipIdx, first);
    PutU16(zipIdx, end - first);
    PutU32(zipIdx, top->first);
    // The last byte of each 13-byte index record is always zero.
    PutU8(zipIdx, 0);
    first = end;
  }

  // AREA.DAT / AREA.IDX for the codes that serve ZIP codes (0 stands for none).
  std::map<int, std::vector<std::uint32_t>> areaZips;
  std::map<int, std::string> areaWhere;
  for (std::uint32_t rec = 0; rec < zips.size(); ++rec)
    if (zips[rec]->areaCode != 0) {
      areaZips[zips[rec]->areaCode].push_back(rec);
      // try_emplace keeps the first row for each code, in ZIP order, for error reports.
      areaWhere.try_emplace(zips[rec]->areaCode, zips[rec]->where);
    }
  std::string areaDat, areaIdx;
  for (const auto& [code, recs] : areaZips) {
    CheckBlockSize(recs.size(), "area code " + std::to_string(code), areaWhere[code]);
    PutU16(areaDat, static_cast<unsigned>(code));
    PutU32(areaDat, static_cast<std::uint32_t>(areaIdx.size()));
    PutBlock(areaIdx, recs);
  }

  // AREA2.DAT, by area code, keeping the table's order within a code.
  std::vector<const AreaLineRow*> lines;
  for (const auto& l : data.areaLines) lines.push_back(&l);
  // A stable sort keeps the table's order among lines with the same code.
  std::stable_sort(lines.begin(), lines.end(), [](auto* a, auto* b) { return a->areaCode < b->areaCode; });
  std::string area2;
  for (const auto* l : lines) {
    PutU16(area2, static_cast<unsigned>(l->areaCode));
    PutLine60(area2, l->line1);
    PutLine60(area2, l->line2);
  }

  if (data.versionDate.size() > MaxVersionBytes || data.versionDate.find_first_of("\r\n") != std::string::npos)
    throw InputError("data date \"" + Shown(data.versionDate) + "\" must be one line of at most 255 characters");

  DataFiles files;
  files["STATE.DAT"] = std::move(stateDat);
  files["CITY.DAT"] = std::move(cityDat);
  files["CITY.IDX"] = std::move(cityIdx);
  files["COUNTY.DAT"] = std::move(countyDat);
  files["COUNTY.IDX"] = std::move(countyIdx);
  files["ZIPCODE.DAT"] = std::move(zipDat);
  files["ZIPCODE.IDX"] = std::move(zipIdx);
  files["AREA.DAT"] = std::move(areaDat);
  files["AREA.IDX"] = std::move(areaIdx);
  files["AREA2.DAT"] = std::move(area2);
  // ZIPVER.DAT holds the date as one line ended by CR LF.
  files["ZIPVER.DAT"] = data.versionDate + "\r\n";
  if (data.hasPoints) {
    std::string points;
    for (const ZipRow* z : zips)
      if (z->hasPoint) points += ZipPointBytes({static_cast<std::uint32_t>(std::stoul(z->zip)), z->latE6, z->lonE6});
    files[std::string(ZipPointFileName)] = std::move(points);
  }
  return files;
}

}  // namespace orvex::mkdata
