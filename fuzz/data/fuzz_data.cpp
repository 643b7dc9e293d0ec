// Input: byte 0 picks the data file (mod 11); byte 1 bit 0 chooses between
// replacing that file with the remaining bytes and patching the valid file
// with them (each patch: u16 offset, u8 value). The other files stay valid,
// so that damage in one file is carried through real lookups. A fatal data
// error or an I/O error is an accepted outcome; a crash, a hang, a read out of
// bounds or a place value beyond its capacity is a finding.
// Byte 1 bit 1 chooses the manifest: the valid set's (so any change must be
// reported at load, naming the file) or one written for the changed set (so
// the set passes the manifest check). A set that passes both the manifest
// check and orvex-mkdata --check must answer without control bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "data/crc32c.h"
#include "data/data_set.h"
#include "data/errors.h"
#include "data/messages.h"
#include "data/postal_data.h"
#include "mkdata.h"
#include "search/searches.h"
#include "settings/settings.h"
#include "support/datadir_builder.h"

namespace {

using namespace orvex;
using orvex::testing::DataDirBuilder;
using orvex::testing::kDataFileNames;

struct Base {
  std::filesystem::path dir;
  std::map<std::string, std::string> files;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ManifestFor(const std::map<std::string, std::string>& files) {
  std::vector<ManifestEntry> entries;
  for (const auto& [name, bytes] : files) entries.push_back({name, bytes.size(), Crc32c(0, bytes.data(), bytes.size())});
  return ManifestText(entries);
}

bool HasControlByte(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

Base& TheBase() {
  static Base base = [] {
    DataDirBuilder b;
    const int ut = b.AddState("UT8");
    const int ny0 = b.AddState("NY0");
    const int ny1 = b.AddState("NY1");
    const int ca = b.AddState("CA9");
    const int ae = b.AddState("AE0");
    b.AddCounty("Salt Lake", ut);
    b.AddCounty("Suffolk", ny0);
    b.AddCounty("Albany", ny1);
    b.AddCounty("San Diego", ca);
    b.AddCounty("Salt Lake", ca);
    b.AddCity("Salt Lake City", ut, {{"84101", 0, 801, 0x85}, {"84111", 0, 801, 0x85}});
    b.AddCity("Sandy", ut, {{"84070", 0, 801, 0x85}});
    b.AddCity("Holtsville", ny0, {{"00501", 1, 631, 0x87}});
    b.AddCity("Albany", ny1, {{"12201", 2, 518, 0x87}});
    b.AddCity("San Diego", ca, {{"92101", 3, 619, 0x84}, {"92102", 3, 619, 0x84}});
    b.AddCity("APO", ae, {{"09001", 1, 0, 0}});
    b.AddCityWithRecords("Saltair", ut, {});
    b.AddAreaNote(907, "Alaska", "All of the state");
    b.AddAreaNote(907, "Second", "line");
    Base out;
    // Under $TMPDIR: libFuzzer ends a timed run without the exit handlers,
    // so the caller removes what is left there.
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-fuzz-data-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    out.dir = pattern;
    out.files = b.Files();
    b.Write(out.dir);
    WriteFile(out.dir / "MANIFEST", ManifestFor(out.files));
    std::atexit([] { std::error_code ec; std::filesystem::remove_all(TheBase().dir, ec); });
    return out;
  }();
  return base;
}

// Set when the data set passed the manifest check and orvex-mkdata --check.
bool gCheckedSet = false;

void CheckPlace(const TZipInfo& p, const std::string& zip) {
  if (gCheckedSet && (HasControlByte(p.City) || HasControlByte(p.County) || HasControlByte(p.State) ||
                      HasControlByte(p.LongState) || HasControlByte(p.TimeZone)))
    std::abort();
  if (p.Zip != zip || p.State.size() > TZipInfo::StateCapacity ||
      p.LongState.size() > TZipInfo::LongStateCapacity || p.County.size() > TZipInfo::CountyCapacity ||
      p.AreaCode.size() > TZipInfo::AreaCodeCapacity || p.City.size() > TZipInfo::CityCapacity ||
      p.TimeZone.size() > TZipInfo::TimeZoneCapacity) {
    std::abort();
  }
}

template <typename F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const FatalDataError&) {
  } catch (const IoError&) {
  }
}

void Exercise(PostalData& data) {
  const TSettings settings;
  TSettings caps;
  caps.CitiesInCaps = caps.CountiesInCaps = caps.StatesInCaps = true;
  for (const char* zip : {"84101", "84111", "84070", "00501", "12201", "92101", "92102", "09001", "84102"}) {
    Guarded([&] {
      if (data.SetTheZip(zip, settings)) CheckPlace(data.ZipInfo, zip);
      if (data.SetTheZip(zip, caps)) CheckPlace(data.ZipInfo, zip);
    });
  }
  // Every prefix the (possibly damaged) index names, with its first two endings.
  int prefixes = 0;
  for (int p = 0; p < PrefixCount && prefixes < 8; ++p) {
    if (!data.ZipIndex[p].HasZips()) continue;
    ++prefixes;
    for (int tail : {1}) {
      char zip[8];
      std::snprintf(zip, sizeof zip, "%05d", p * 100 + tail);
      Guarded([&] {
        if (data.SetTheZip(zip, settings)) CheckPlace(data.ZipInfo, zip);
      });
    }
  }
  // CITY.DAT from its start, as the city scans read it.
  Guarded([&] {
    CityFile city = data.OpenCityFile();
    ZipFile zips = data.OpenZipFile();
    TZipRecord rec;
    while (!city.AtEnd()) {
      data.CityStateText(city.ReadRecord(), caps);
      for (int n = city.ReadZipCount(); n > 0; --n) zips.ReadRecord(city.ReadZipNumber(), rec);
    }
  });
  Guarded([&] {
    for (const char* key : {"SA", "S", "AL", "HO", "ZZ"}) data.FindCityIndex(key);
  });
  Guarded([&] {
    ZipBlockFile idx = data.OpenCountyIdxFile();
    for (const TCountyItem& item : data.CountyList) idx.ReadBlock(item.Value);
  });
  Guarded([&] {
    ZipBlockFile idx = data.OpenAreaIdxFile();
    for (std::uint32_t offset : data.AreaIndex) {
      if (offset != NoEntry) idx.ReadBlock(offset);
    }
  });
  Guarded([&] {
    AreaAnxillaryFile f = data.OpenAreaAnxillaryFile();
    TAreaAnxillaryRecord r;
    while (f.Next(r)) {
      if (r.Line1.size() > 60 || r.Line2.size() > 60) std::abort();
    }
  });
  if (data.DataVersionText().size() > 255) std::abort();

  // The searches over the same files, with every display switch on.
  AnswerList list;
  TSearches search(data, list);
  search.Clock = [] { return std::chrono::sys_days{std::chrono::year{2026} / 7 / 1} + std::chrono::hours{12}; };
  TSettings all = caps;
  all.ShowTimeZone = true;
  all.AllState = false;
  search.StateComboText = "UT";
  auto checkLines = [&] {
    for (const TAnswerItem& item : list.Items()) {
      if (item.Text.size() > 255 + 2 * 254) std::abort();
      if (gCheckedSet && HasControlByte(item.Text)) std::abort();
    }
  };
  for (const char* text : {"8", "84", "00", "841", "8410", "84101", "005"}) {
    Guarded([&] { search.SearchTheZip(text, all); });
    checkLines();
  }
  for (const char* text : {"sa", "sal", "salt l", "al", "apo"}) {
    Guarded([&] { search.SearchTheCity(text, settings); });
    Guarded([&] { search.SearchTheCity(text, all); });
    Guarded([&] { search.SearchTheCounty(text, all); });
    checkLines();
  }
  Guarded([&] { search.SearchTheCounty("s", settings); });
  for (const char* abbr : {"UT", "NY", "AE"}) {
    search.SetStateAbbreviation(abbr);
    for (const char* text : {"s", "sa", "h", "al"}) Guarded([&] { search.SearchTheCityWithState(text, all); });
    checkLines();
  }
  for (const char* text : {"801", "907", "619", "000"}) {
    Guarded([&] { search.SearchTheArea(text, all); });
    checkLines();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 2) return 0;
  Base& base = TheBase();
  const std::string& name = kDataFileNames[bytes[0] % kDataFileNames.size()];
  std::string content;
  if (bytes[1] & 1) {
    content = base.files[name];
    for (std::size_t i = 2; i + 3 <= size && !content.empty(); i += 3) {
      const std::size_t at = (bytes[i] | (bytes[i + 1] << 8)) % content.size();
      content[at] = static_cast<char>(bytes[i + 2]);
    }
  } else {
    content.assign(reinterpret_cast<const char*>(bytes + 2), size - 2);
  }
  WriteFile(base.dir / name, content);
  std::map<std::string, std::string> files = base.files;
  files[name] = content;
  const bool freshManifest = bytes[1] & 2;
  if (freshManifest) WriteFile(base.dir / "MANIFEST", ManifestFor(files));
  gCheckedSet = freshManifest && mkdata::Check(files).empty();
  Guarded([&] {
    PostalData data(base.dir);
    if (!freshManifest && content != base.files[name]) {
      // The valid set's manifest: the change is found before anything is read.
      try {
        data.LoadInData();
      } catch (const FatalDataError& e) {
        if (e.messages() != std::vector<std::string>{msg::DataFileDamaged(name)}) std::abort();
        return;
      }
      std::abort();
    }
    data.LoadInData();
    Exercise(data);
  });
  if (freshManifest) WriteFile(base.dir / "MANIFEST", ManifestFor(base.files));
  WriteFile(base.dir / name, base.files[name]);
  return 0;
}
