// Distance questions on a small compiled data set: known distances, the edges
// of a radius (the limit itself, a state line, the date line), the poles, a
// set without coordinates and damaged coordinate files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "data/errors.h"
#include "data/messages.h"
#include "data/postal_data.h"
#include "data/zip_points.h"
#include "mkdata.h"
#include "paste/format_language.h"
#include "search/nearby.h"
#include "support/datadir_builder.h"

namespace orvex {
namespace {

using testing::TempDir;

// City-centre points where a published distance exists; 10001 and 07030 face
// each other across the Hudson (New York and New Jersey); 99546 Adak lies east
// of the date line and the point 99501 here (Shemya, 174.1 E) west of it.
constexpr const char* kHeader = "zip,city,state,county,area_code,utc_offset,observes_dst,latitude,longitude\n";
constexpr const char* kRows =
    "10007,New York,NY,New York,212,-5,1,40.7128,-74.006\n"
    "10001,New York,NY,New York,212,-5,1,40.750636,-73.997177\n"
    "10008,New York,NY,New York,212,-5,1,40.7128,-74.006\n"
    "07030,Hoboken,NJ,Hudson,201,-5,1,40.745255,-74.027925\n"
    "90012,Los Angeles,CA,Los Angeles,213,-8,1,34.0522,-118.2437\n"
    "60602,Chicago,IL,Cook,312,-6,1,41.8781,-87.6298\n"
    "96813,Honolulu,HI,Honolulu,808,-10,0,21.3069,-157.8583\n"
    "99546,Adak,AK,Aleutians West,907,-10,1,51.830655,-176.629546\n"
    "99501,Shemya,AK,Aleutians West,907,-10,1,52.7236,174.1131\n"
    "99723,Utqiagvik,AK,North Slope,907,-9,1,71.2906,-156.7886\n"
    "96799,Pago Pago,AS,Eastern District,684,-11,0,-14.2756,-170.702\n"
    "09001,APO,AA,,,,,,\n";

mkdata::DataFiles Compile(const std::string& zipTable) {
  mkdata::DataSet data;
  std::istringstream zips(zipTable);
  mkdata::ReadCsv(zips, "zips.csv", data);
  data.versionDate = "October 2026";
  return mkdata::Compile(data);
}

class NearbyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdata::WriteDataDir(Compile(std::string(kHeader) + kRows), dir_.path());
    data_.LoadInData();
  }
  TempDir dir_;
  PostalData data_{dir_.path()};
  TNearby nearby_{data_};
};

std::vector<std::string> Zips(const TNearResult& r) {
  std::vector<std::string> out;
  for (const TNearAnswer& a : r.Answers) out.push_back(ZipNumberText(a.Zip));
  return out;
}

TEST_F(NearbyTest, KnownDistancesWithinOnePercent) {
  struct Case {
    const char* from;
    const char* to;
    double miles;  // published great-circle distance between the city centres
  } cases[] = {
      {"10007", "90012", 2445},  // New York - Los Angeles
      {"10007", "60602", 713},   // New York - Chicago
      {"90012", "96813", 2556},  // Los Angeles - Honolulu
      {"60602", "90012", 1745},  // Chicago - Los Angeles
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + c.to);
    const TNearResult there = nearby_.Distance(c.from, c.to);
    ASSERT_TRUE(there.Ok()) << there.Error;
    ASSERT_EQ(Zips(there), (std::vector<std::string>{c.from, c.to}));
    EXPECT_EQ(there.Answers[0].Miles, 0);
    EXPECT_NEAR(there.Answers[1].Miles, c.miles, c.miles * 0.01);
    EXPECT_DOUBLE_EQ(nearby_.Distance(c.to, c.from).Answers[1].Miles, there.Answers[1].Miles);
  }
  EXPECT_EQ(DistanceText(2445.6, DistanceUnit::Kilometres), "3935.8 km");
}

TEST_F(NearbyTest, RadiusEdges) {
  // The limit itself belongs to the circle; a hair less leaves the point out.
  const double edge = nearby_.Distance("10001", "10007").Answers[1].Miles;
  char exact[64], less[64];
  std::snprintf(exact, sizeof exact, "%.17g", edge);
  std::snprintf(less, sizeof less, "%.17g", edge - 1e-6);
  EXPECT_EQ(Zips(nearby_.Near("10001", exact)), (std::vector<std::string>{"10001", "07030", "10007", "10008"}));
  EXPECT_EQ(Zips(nearby_.Near("10001", less)), (std::vector<std::string>{"10001", "07030"}));
  // Across a state line, nearest first, the centre itself at 0.
  const TNearResult hudson = nearby_.Near("10001", "2");
  ASSERT_EQ(Zips(hudson), (std::vector<std::string>{"10001", "07030"}));
  EXPECT_EQ(hudson.Answers[0].Miles, 0);
  EXPECT_GT(hudson.Answers[1].Miles, 1.5);
  // Across the date line, both ways; a scan by longitude alone sees 349 degrees.
  EXPECT_EQ(Zips(nearby_.Near("99546", "400")), (std::vector<std::string>{"99546", "99501"}));
  EXPECT_EQ(Zips(nearby_.Near("99501", "400")), (std::vector<std::string>{"99501", "99546"}));
  EXPECT_EQ(Zips(nearby_.Near("99501", "600", DistanceUnit::Kilometres)), (std::vector<std::string>{"99501"}));
  EXPECT_EQ(Zips(nearby_.Near("99501", "700", DistanceUnit::Kilometres)), (std::vector<std::string>{"99501", "99546"}));
  // The ZIP code asked about comes first, before another at the same point.
  EXPECT_EQ(Zips(nearby_.Near("10008", "0")), (std::vector<std::string>{"10008", "10007"}));
  EXPECT_EQ(Zips(nearby_.Near("10007", "0")), (std::vector<std::string>{"10007", "10008"}));
  // The whole globe.
  EXPECT_EQ(nearby_.Near("96799", "12451").Answers.size(), 11u);
}

TEST_F(NearbyTest, NearestToAPlace) {
  struct Case {
    const char* lat;
    const char* lon;
    const char* zip;
  } cases[] = {
      {"40.75", "-74.0", "10001"},
      {"52", "179.9", "99546"},    // east of the line, nearer Adak
      {"52.5", "176", "99501"},    // west of it, nearer Shemya
      {"52", "-180", "99546"},
      {"52", "180", "99546"},
      {"90", "0", "99723"},        // the North Pole: the northernmost point
      {"90", "123", "99723"},
      {"-90", "0", "96799"},       // the South Pole: the southernmost
      {"0", "0", "10007"},         // far from every point still has an answer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lat) + " " + c.lon);
    const TNearResult r = nearby_.At(c.lat, c.lon);
    ASSERT_TRUE(r.Ok()) << r.Error;
    ASSERT_EQ(Zips(r), std::vector<std::string>{c.zip});
    // Nothing nearer than the answer: brute force over every point.
    const double lat = *ParseDecimal(c.lat), lon = *ParseDecimal(c.lon);
    for (const ZipPoint& p : nearby_.Index()->Points())
      EXPECT_GE(GreatCircleMiles(lat, lon, p.Lat(), p.Lon()), r.Answers[0].Miles) << ZipNumberText(p.Zip);
  }
}

TEST_F(NearbyTest, BadQuestionsGetAMessage) {
  struct Case {
    TNearResult result;
    const char* message;
  } cases[] = {
      {nearby_.Near("1000", "5"), "\"1000\" is not a five-digit ZIP code."},
      {nearby_.Near("12345", "5"), "No valid entries found for zip code 12345."},
      {nearby_.Near("09001", "5"), "ZIP code 09001 has no coordinates (it has no place of its own, as APO and FPO codes)."},
      {nearby_.Near("10001", "-1"), "The distance \"-1\" is not a number from 0 to 12451 miles."},
      {nearby_.Near("10001", "1e9"), "The distance \"1e9\" is not a number from 0 to 12451 miles."},
      {nearby_.Near("10001", "nan"), "The distance \"nan\" is not a number from 0 to 12451 miles."},
      {nearby_.Near("10001", "5 mi"), "The distance \"5 mi\" is not a number from 0 to 12451 miles."},
      {nearby_.Near("10001", ""), "The distance \"\" is not a number from 0 to 12451 miles."},
      {nearby_.Distance("10001", "99999"), "No valid entries found for zip code 99999."},
      {nearby_.At("90.5", "0"), "The latitude \"90.5\" is not a number of degrees from -90 to 90."},
      {nearby_.At("x", "0"), "The latitude \"x\" is not a number of degrees from -90 to 90."},
      {nearby_.At("0", "-180.01"), "The longitude \"-180.01\" is not a number of degrees from -180 to 180."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.Error, c.message);
    EXPECT_TRUE(c.result.Answers.empty());
  }
}

TEST_F(NearbyTest, PlacesFillTheCoordinateTokens) {
  const TNearResult r = nearby_.Distance("10007", "07030");
  TZipInfo place;
  ASSERT_TRUE(nearby_.PlaceOf(r.Answers[1], TNameCaps{}, DistanceUnit::Miles, place));
  EXPECT_EQ(BuildOutString("[CITY], [STATE] [ZIP] [LATITUDE] [LONGITUDE] [DISTANCE]", place, false),
            "Hoboken, NJ 07030 40.745255 -74.027925 2.5 mi");
  // A place looked up by its ZIP code alone (a hot key, a copied list line).
  TZipInfo looked;
  nearby_.AddCoordinates("07030", looked.Latitude, looked.Longitude);
  EXPECT_EQ(BuildOutString("[LATITUDE] [LONGITUDE][DISTANCE]", looked, false), "40.745255 -74.027925");
  TSettings settings;
  EXPECT_EQ(nearby_.AnswerLine(r.Answers[1], settings, DistanceUnit::Kilometres).substr(0, 14), "07030 Hoboken,");
  EXPECT_NE(nearby_.AnswerLine(r.Answers[1], settings, DistanceUnit::Kilometres).find("  4.1 km"), std::string::npos);
}

// A refresh switches the points with the rest of the set: the next question
// reads the new set's, and a set that dropped them has none.
TEST_F(NearbyTest, ARefreshedSetBringsItsOwnPoints) {
  ASSERT_GT(nearby_.Distance("10001", "07030").Answers[1].Miles, 1);
  std::string moved = std::string(kRows);
  moved.replace(moved.find("40.750636,-73.997177"), 20, "40.745255,-74.027925");
  mkdata::WriteDataDir(Compile(std::string(kHeader) + moved), dir_.path());
  EXPECT_EQ(nearby_.Distance("10001", "07030").Answers[1].Miles, 0);
  mkdata::WriteDataDir(Compile("zip,city,state,county,area_code,utc_offset,observes_dst\n"
                               "10001,New York,NY,New York,212,-5,1\n"),
                       dir_.path());
  EXPECT_EQ(nearby_.Near("10001", "5").Error, NoCoordinatesText);
}

TEST(NearbyWithoutCoordinates, TheSetStillSearchesAndSaysSo) {
  TempDir dir;
  mkdata::WriteDataDir(Compile("zip,city,state,county,area_code,utc_offset,observes_dst\n"
                               "10001,New York,NY,New York,212,-5,1\n"),
                       dir.path());
  ASSERT_FALSE(std::filesystem::exists(dir.path() / "data" / "ZIPPOINT.DAT"));
  PostalData data(dir.path());
  data.LoadInData();
  EXPECT_TRUE(data.SetTheZip("10001", TNameCaps{}));
  TNearby nearby(data);
  EXPECT_FALSE(nearby.HasCoordinates());
  for (const TNearResult& r : {nearby.Near("10001", "5"), nearby.Distance("10001", "10001"), nearby.At("40", "-74")})
    EXPECT_EQ(r.Error, NoCoordinatesText);
  std::string lat, lon;
  nearby.AddCoordinates("10001", lat, lon);
  EXPECT_EQ(lat + lon, "");
}

TEST(NearbyDamaged, ManifestCatchesAWrongSize) {
  TempDir dir;
  mkdata::WriteDataDir(Compile(std::string(kHeader) + kRows), dir.path());
  std::ofstream(dir.path() / "data" / "ZIPPOINT.DAT", std::ios::binary | std::ios::app) << 'x';
  PostalData data(dir.path());
  try {
    data.LoadInData();
    ADD_FAILURE() << "loaded";
  } catch (const FatalDataError& e) {
    EXPECT_EQ(e.messages(), std::vector<std::string>{msg::DataFileDamaged("ZIPPOINT.DAT")});
  }
}

// Files laid in the directory itself go without a manifest: the reader's own
// checks stand between a damaged file and a wrong answer.
TEST(NearbyDamaged, WithoutManifestTheReaderRefuses) {
  const mkdata::DataFiles sound = Compile(std::string(kHeader) + kRows);
  const std::string points = sound.at("ZIPPOINT.DAT");
  auto withRecord = [&](std::size_t at, const ZipPoint& p) {
    std::string b = points;
    b.replace(at * ZipPointRecordSize, ZipPointRecordSize, ZipPointBytes(p));
    return b;
  };
  const struct {
    const char* what;
    std::string bytes;
    const char* check;  // what orvex-mkdata --check says
  } cases[] = {
      {"cut short", points.substr(0, points.size() - 1), "ZIPPOINT.DAT: size 131 is not a multiple of 12"},
      {"latitude 91", withRecord(0, {501, 91 * MicroDegrees, 0}), "ZIPPOINT.DAT: record 0: latitude 91.000000 is beyond 90 degrees"},
      {"longitude -181", withRecord(10, {99723, 0, -181 * MicroDegrees}), "ZIPPOINT.DAT: record 10: longitude -181.000000 is beyond 180 degrees"},
      {"out of order", withRecord(1, {1, 0, 0}), "ZIPPOINT.DAT: record 1: ZIP code 00001 is not after 07030"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [name, bytes] : sound) std::ofstream(dir.path() / name, std::ios::binary) << bytes;
    std::ofstream(dir.path() / "ZIPPOINT.DAT", std::ios::binary | std::ios::trunc) << c.bytes;
    PostalData data(dir.path());
    data.LoadInData();
    TNearby nearby(data);
    try {
      const TNearResult r = nearby.Near("10001", "5");
      ADD_FAILURE() << "answered " << r.Answers.size();
    } catch (const FatalDataError& e) {
      EXPECT_EQ(e.messages(), std::vector<std::string>{std::string(PointsCorruptText)});
    }
    EXPECT_TRUE(data.SetTheZip("10001", TNameCaps{}));  // the searches go on
    std::string lat, lon;
    nearby.AddCoordinates("10001", lat, lon);  // a hot key goes on without them
    EXPECT_EQ(lat + lon, "");
    mkdata::DataFiles files = sound;
    files["ZIPPOINT.DAT"] = c.bytes;
    EXPECT_EQ(mkdata::Check(files), std::vector<std::string>{c.check});
  }
  // A point of a ZIP code the set does not hold.
  mkdata::DataFiles files = sound;
  files["ZIPPOINT.DAT"] += ZipPointBytes({99999, 0, 0});
  EXPECT_EQ(mkdata::Check(files), std::vector<std::string>{"ZIPPOINT.DAT record 11: ZIP code 99999 is not in ZIPCODE.DAT"});
  EXPECT_TRUE(mkdata::Check(sound).empty());
}

TEST(NearbyTable, CoordinatesAreReadExactlyOrRefused) {
  const struct {
    const char* lat;
    const char* lon;
    const char* error;  // empty: accepted
  } cases[] = {
      {"40.750636", "-73.997177", ""},
      {"-90", "180", ""},
      {"+1.5", "-0.000001", ""},
      {"", "", ""},
      {"90.000001", "0", "latitude \"90.000001\" is not a number of degrees from -90 to 90"},
      {"1.1234567", "0", "latitude \"1.1234567\" is not a number of degrees from -90 to 90"},
      {"0", "181", "longitude \"181\" is not a number of degrees from -180 to 180"},
      {"1e1", "0", "latitude \"1e1\" is not a number"},
      {"1.", "0", "latitude \"1.\" is not a number"},
      {"12", "", "a latitude needs a longitude"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lat) + "," + c.lon);
    const std::string table = std::string(kHeader) + "10001,New York,NY,New York,212,-5,1," + c.lat + "," + c.lon + "\n";
    try {
      const mkdata::DataFiles files = Compile(table);
      EXPECT_STREQ(c.error, "");
      std::string problem;
      const auto points = DecodeZipPoints(files.at("ZIPPOINT.DAT"), problem);
      ASSERT_TRUE(points.has_value()) << problem;
      if (*c.lat == '\0') {
        EXPECT_TRUE(points->empty());
      } else {
        ASSERT_EQ(points->size(), 1u);
        EXPECT_EQ((*points)[0].Zip, 10001u);
        EXPECT_EQ(ZipPointBytes((*points)[0]), files.at("ZIPPOINT.DAT"));
      }
    } catch (const mkdata::InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      EXPECT_STRNE(c.error, "");
    }
  }
  // Exact: 40.750636 is 40750636 millionths, not one off.
  std::string problem;
  const auto p = DecodeZipPoints(Compile(std::string(kHeader) + "10001,New York,NY,New York,212,-5,1,40.750636,-73.997177\n")
                                     .at("ZIPPOINT.DAT"),
                                 problem);
  EXPECT_EQ((*p)[0].LatE6, 40750636);
  EXPECT_EQ((*p)[0].LonE6, -73997177);
}

}  // namespace
}  // namespace orvex
