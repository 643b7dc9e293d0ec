// Every search mode at every input length, with the worst cases of the data
// set in use: the two-digit ZIP text with most prefixes, the largest prefix,
// the largest two- and three-letter city groups, the state and letter with
// most cities, the county prefix with most ZIP codes and the largest area code.
//
// Data: $ORVEX_BENCH_DATA, else the national data set of the build
// (build/orvex/), else a generated set of about 41,600 ZIP codes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include "data/crc32c.h"
#include "data/data_set.h"
#include "data/postal_data.h"
#include "data/postal_text.h"
#include "base/numtext.h"
#include "search/nearby.h"
#include "search/searches.h"
#include "support/datadir_builder.h"

namespace {

using namespace orvex;

bool HasDataSet(const std::filesystem::path& dir) {
  const DataSetDir set = DataSetDir::Open(dir);
  for (const std::string& name : testing::kDataFileNames) {
    if (!set.HasFile(name)) return false;
  }
  return true;
}

// The manifest orvex-mkdata would write for the files of dir.
void WriteManifest(const std::filesystem::path& dir) {
  std::vector<ManifestEntry> entries;
  for (const std::string& name : testing::kDataFileNames) {
    std::ifstream in(dir / name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    entries.push_back({name, bytes.size(), Crc32c(0, bytes.data(), bytes.size())});
  }
  std::ofstream(dir / std::string(ManifestName), std::ios::binary) << ManifestText(entries);
}

// A generated set shaped like the national one: about 41,600 ZIP codes in
// 946 prefixes, some 29,000 cities (a few with many ZIP codes), 3,200 counties.
void Generate(const std::filesystem::path& dir) {
  std::mt19937 rng(2000);
  const char* const syllables[] = {"San", "Sal", "Sa", "Mar", "Mon", "Ber", "Cla", "Gre", "Wil", "Lin",
                                   "Ham", "Fra", "Spr", "New", "Port", "Lake", "Mill", "Ash", "Oak", "Pine",
                                   "ton", "ville", "burg", "field", "wood", "dale", "ford", "port", "land", "view"};
  auto word = [&](int parts) {
    std::string w;
    for (int i = 0; i < parts; ++i) {
      std::string s = syllables[rng() % std::size(syllables)];
      if (i > 0) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
      w += s;
    }
    return w;
  };
  testing::DataDirBuilder b;
  const char* const abbrs[] = {"AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA", "HI", "ID", "IL",
                               "IN", "IA", "KS", "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT",
                               "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH", "OK", "OR", "PA", "RI",
                               "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY"};
  for (int d = 0; d < 10; ++d) {
    for (int k = 0; k < 6; ++k) b.AddState(std::string(abbrs[(d * 6 + k) % std::size(abbrs)]) + char('0' + d));
  }
  for (int c = 0; c < 3200; ++c) b.AddCounty(word(2), static_cast<int>(rng() % 60));
  int zip = 500;
  int prefixes = 0;
  std::vector<testing::ZipSpec> pending;
  int cities = 0;
  while (prefixes < 946) {
    const int prefix = zip / 100;
    for (int i = 0; i < 44; ++i, ++zip) {
      pending.push_back({IntToZeroText(zip, 5), static_cast<std::uint16_t>(rng() % 3200),
                         static_cast<std::uint16_t>(200 + rng() % 700), static_cast<std::uint8_t>(0x84 + rng() % 4)});
      // Most cities have one or two ZIP codes; one in 400 has forty.
      const std::size_t want = (rng() % 400 == 0) ? 40 : 1 + rng() % 2;
      if (pending.size() >= want) {
        b.AddCity(word(2 + static_cast<int>(rng() % 2)), prefix / 100 * 6 + static_cast<int>(rng() % 6), pending);
        pending.clear();
        ++cities;
      }
    }
    zip = (prefix + 1) * 100;
    ++prefixes;
  }
  if (!pending.empty()) b.AddCity(word(2), 0, pending);
  b.AddAreaNote(907, "Alaska", "All of the state");
  b.Write(dir);
}

// The worst inputs of the loaded data set.
struct Worst {
  std::string zip2, zip3;
  std::string city2, city3, cityLong;
  std::string state, stateLetter;
  std::string county3;
  std::string area;
};

std::string Upper3(std::string_view s, std::size_t n) { return UpperCaseAscii(s.substr(0, n)); }

Worst FindWorst(PostalData& data) {
  Worst w;
  int best = -1;
  for (int v = 0; v < 100; ++v) {
    int count = 0;
    for (int p = 10 * v; p < 10 * v + 10; ++p) count += data.ZipIndex[p].HasZips();
    if (count > best) best = count, w.zip2 = IntToZeroText(v, 2);
  }
  best = -1;
  for (int p = 0; p < PrefixCount; ++p) {
    if (data.ZipIndex[p].HasZips() && data.ZipIndex[p].RecordCount > best) {
      best = data.ZipIndex[p].RecordCount;
      w.zip3 = IntToZeroText(p, 3);
    }
  }
  // City groups by ZIP codes, and cities per state and first letter.
  std::map<std::string, int> by2, by3;
  std::map<std::pair<std::string, char>, int> byStateLetter;
  std::map<std::string, std::string> longestOf3;
  {
    CityFile city = data.OpenCityFile();
    while (!city.AtEnd()) {
      const TCityRecord rec = city.ReadRecord();
      const int n = city.ReadZipCount();
      city.SkipZips(static_cast<std::uint16_t>(n));
      if (rec.Name.size() < 3) continue;
      by2[Upper3(rec.Name, 2)] += 1;
      by3[Upper3(rec.Name, 3)] += n;
      std::string& longest = longestOf3[Upper3(rec.Name, 3)];
      if (rec.Name.size() > longest.size()) longest = rec.Name;
      byStateLetter[{data.StateAbbreviation(rec.StateCode), UpperCaseAscii(rec.Name.substr(0, 1))[0]}] += 1;
    }
  }
  auto maxKey = [](const auto& m) {
    return std::max_element(m.begin(), m.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
  };
  w.city2 = maxKey(by2);
  w.city3 = maxKey(by3);
  w.cityLong = longestOf3[w.city3].substr(0, 30);
  const auto sl = maxKey(byStateLetter);
  w.state = sl.first;
  w.stateLetter = std::string(1, sl.second);
  // County prefixes by the ZIP codes of all the counties they match.
  std::map<std::string, int> county3;
  {
    ZipBlockFile idx = data.OpenCountyIdxFile();
    for (const TCountyItem& item : data.CountyList) {
      if (item.Name().size() >= 3) county3[Upper3(item.Name(), 3)] += idx.BeginBlock(item.Value);
    }
  }
  w.county3 = maxKey(county3);
  best = -1;
  {
    ZipBlockFile idx = data.OpenAreaIdxFile();
    for (int code = 0; code < AreaCodeCount; ++code) {
      if (data.AreaIndex[code] == NoEntry) continue;
      const int n = idx.BeginBlock(data.AreaIndex[code]);
      if (n > best) best = n, w.area = IntToZeroText(code, 3);
    }
  }
  return w;
}

struct Fixture {
  std::filesystem::path dir;
  std::string source;
  std::unique_ptr<PostalData> data;
  AnswerList list;
  std::unique_ptr<TSearches> search;
  TSettings settings;  // the defaults: county, area code and current time shown
};

Fixture& TheFixture() {
  static Fixture f;
  return f;
}

void Register(const std::string& name, std::function<void(TSearches&, const TSettings&)> run) {
  benchmark::RegisterBenchmark(name.c_str(), [run](benchmark::State& state) {
    Fixture& f = TheFixture();
    std::size_t lines = 0;
    for (auto _ : state) {
      run(*f.search, f.settings);
      lines = f.list.Count();
      benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = static_cast<double>(lines);
  })->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  Fixture& f = TheFixture();
  std::filesystem::path generated;
  if (const char* env = std::getenv("ORVEX_BENCH_DATA"); env && HasDataSet(env)) {
    f.dir = env;
    f.source = "ORVEX_BENCH_DATA";
  } else if (HasDataSet(ORVEX_NATIONAL_DATA_DIR)) {
    f.dir = ORVEX_NATIONAL_DATA_DIR;
    f.source = "national data set";
  } else {
    generated = std::filesystem::temp_directory_path() / ("orvex-bench-" + std::to_string(::getpid()));
    Generate(generated);
    WriteManifest(generated);
    f.dir = generated;
    f.source = "generated data set";
  }
  f.data = std::make_unique<PostalData>(f.dir);
  f.data->LoadInData();
  f.search = std::make_unique<TSearches>(*f.data, f.list);
  const Worst w = FindWorst(*f.data);
  std::fprintf(stderr, "Data: %s (%s), %llu ZIP records\n", f.source.c_str(), f.dir.c_str(),
               static_cast<unsigned long long>(DataSetDir::Open(f.dir).OpenFile("ZIPCODE.DAT")->Size() / 13));

  const std::string zip5 = [&] {
    TZipRecord rec;
    ZipFile zips = f.data->OpenZipFile();
    zips.ReadRecord(f.data->ZipIndex[std::stoi(w.zip3)].FirstRecord, rec);
    return ZipText(rec);
  }();
  for (const std::string& text : {std::string("8"), w.zip2, w.zip3, zip5.substr(0, 4), zip5}) {
    Register("zip/" + std::to_string(text.size()) + "/" + text,
             [text](TSearches& s, const TSettings& st) { s.SearchTheZip(text, st); });
  }
  for (const std::string& text : {w.city2, w.city3, w.cityLong.substr(0, 5), w.cityLong}) {
    Register("city/" + std::to_string(text.size()) + "/" + text,
             [text](TSearches& s, const TSettings& st) { s.SearchTheCity(text, st); });
  }
  f.search->SetStateAbbreviation(w.state);
  for (const std::string& text : {w.stateLetter, w.city2, w.city3}) {
    Register("state/" + w.state + "/" + std::to_string(text.size()) + "/" + text,
             [text](TSearches& s, const TSettings& st) { s.SearchTheCityWithState(text, st); });
  }
  for (const std::string& text : {w.county3.substr(0, 1), w.county3.substr(0, 2), w.county3}) {
    Register("county/" + std::to_string(text.size()) + "/" + text,
             [text](TSearches& s, const TSettings& st) { s.SearchTheCounty(text, st); });
  }
  for (const std::string& text : {w.area, std::string("907")}) {
    Register("area/3/" + text, [text](TSearches& s, const TSettings& st) { s.SearchTheArea(text, st); });
  }
  Register("lookup/" + zip5, [zip5](TSearches&, const TSettings& st) {
    TheFixture().data->SetTheZip(zip5, st);
  });

  // Distance questions, on a set with coordinates: 100 miles round the ZIP
  // code with most neighbours within 100 miles, and the nearest ZIP code to
  // places in the densest area, at the date line, at the poles and far from
  // every point (the widest search).
  static TNearby nearby(*f.data);
  if (nearby.HasCoordinates()) {
    std::string densest;
    std::size_t most = 0;
    for (const ZipPoint& p : nearby.Index()->Points()) {
      const std::size_t n = nearby.Index()->Within(p.Lat(), p.Lon(), 100).size();
      if (n > most) most = n, densest = ZipNumberText(p.Zip);
    }
    benchmark::RegisterBenchmark(("near/100mi/" + densest).c_str(), [densest](benchmark::State& state) {
      std::size_t n = 0;
      for (auto _ : state) {
        n = nearby.Near(densest, "100").Answers.size();
        benchmark::DoNotOptimize(n);
      }
      state.counters["answers"] = static_cast<double>(n);
    })->Unit(benchmark::kMicrosecond);
    const std::pair<const char*, const char*> places[] = {
        {"40.75", "-73.99"}, {"52", "179.9"}, {"90", "0"}, {"-90", "0"}, {"0", "0"}};
    for (const auto& [lat, lon] : places) {
      benchmark::RegisterBenchmark((std::string("at/") + lat + "/" + lon).c_str(), [lat = lat, lon = lon](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(nearby.At(lat, lon).Answers.size());
      })->Unit(benchmark::kMicrosecond);
    }
    // The first question's cost: ZIPPOINT.DAT read and its grid built.
    benchmark::RegisterBenchmark("near/load-points", [](benchmark::State& state) {
      for (auto _ : state) {
        TNearby fresh(*TheFixture().data);
        benchmark::DoNotOptimize(fresh.HasCoordinates());
      }
    })->Unit(benchmark::kMillisecond);
  }

  // The start-up check of every file against the manifest (size and
  // CRC-32C), and the whole start-up load that includes it.
  if (DataSetDir::Open(f.dir).HasFile(ManifestName)) {
    benchmark::RegisterBenchmark("manifest/verify", [](benchmark::State& state) {
      const DataSetDir set = DataSetDir::Open(TheFixture().dir);
      for (auto _ : state) {
        if (set.VerifyManifest()) state.SkipWithError("the data set does not match its manifest");
      }
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("load/LoadInData", [](benchmark::State& state) {
    for (auto _ : state) {
      PostalData data(TheFixture().dir);
      data.LoadInData();
      benchmark::DoNotOptimize(data.ZipIndex);
    }
  })->Unit(benchmark::kMillisecond);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!generated.empty()) std::filesystem::remove_all(generated);
  return 0;
}
