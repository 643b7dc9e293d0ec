// Looking one ZIP code up into the place record.
#include <gtest/gtest.h>

#include "data/errors.h"
#include "data/messages.h"
#include "data/postal_data.h"
#include "settings/settings.h"
#include "support/datadir_builder.h"

namespace orvex {
namespace {

using testing::DataDirBuilder;
using testing::TempDir;
using testing::U16;
using testing::U32;
using testing::U8;
using testing::ZipRecordBytes;

class SetTheZipTest : public ::testing::Test {
 protected:
  SetTheZipTest() {
    ut_ = b_.AddState("UT8");
    ny_ = b_.AddState("NY0");
    ae_ = b_.AddState("AE0");
    b_.AddCounty("Salt Lake", ut_);                          // 0
    b_.AddCounty("Suffolk", ny_);                            // 1
    b_.AddCity("Salt Lake City", ut_, {{"84101", 0, 801, 0x85}, {"84111", 0, 801, 0x85}});
    b_.AddCity("Holtsville", ny_, {{"00501", 1, 631, 0x87}, {"00544", 1, 0, 0x07}});
    b_.AddCity("Llanfairpwllgwyngyllgogerychwyrndrobwll", ut_, {{"84999", 0, 435, 12}});
    b_.AddCity("APO", ae_, {{"09001", 1, 0, 0}});
  }

  PostalData& Load() {
    b_.Write(dir_.path());
    data_ = std::make_unique<PostalData>(dir_.path());
    data_->LoadInData();
    return *data_;
  }

  std::vector<std::string> FatalOf(const std::string& zip) {
    try {
      data_->SetTheZip(zip, settings_);
    } catch (const FatalDataError& e) {
      return e.messages();
    }
    return {};
  }

  TempDir dir_;
  DataDirBuilder b_;
  std::unique_ptr<PostalData> data_;
  TSettings settings_;
  int ut_ = 0, ny_ = 0, ae_ = 0;
};

TEST_F(SetTheZipTest, FillsEveryField) {
  PostalData& data = Load();
  ASSERT_TRUE(data.SetTheZip("84101", settings_));
  EXPECT_EQ(data.ZipInfo, (TZipInfo{"UT", "Utah", "Salt Lake", "801", "84101", "Salt Lake City", "MST"}));
}

TEST_F(SetTheZipTest, LeadingZerosThroughPrefixFive) {
  PostalData& data = Load();
  ASSERT_TRUE(data.SetTheZip("00501", settings_));
  EXPECT_EQ(data.ZipInfo.Zip, "00501");
  EXPECT_EQ(data.ZipInfo.City, "Holtsville");
  EXPECT_EQ(data.ZipInfo.State, "NY");
  EXPECT_EQ(data.ZipInfo.LongState, "New York");
  EXPECT_EQ(data.ZipInfo.TimeZone, "EST");
  ASSERT_TRUE(data.SetTheZip("00544", settings_));
  EXPECT_EQ(data.ZipInfo.AreaCode, "");  // no area code: empty, never "0"
}

TEST_F(SetTheZipTest, CapitalLetterSwitches) {
  PostalData& data = Load();
  settings_.CitiesInCaps = true;
  ASSERT_TRUE(data.SetTheZip("84101", settings_));
  EXPECT_EQ(data.ZipInfo.City, "SALT LAKE CITY");
  EXPECT_EQ(data.ZipInfo.County, "Salt Lake");
  EXPECT_EQ(data.ZipInfo.LongState, "Utah");

  settings_ = TSettings{};
  settings_.CountiesInCaps = true;
  settings_.StatesInCaps = true;
  ASSERT_TRUE(data.SetTheZip("84101", settings_));
  EXPECT_EQ(data.ZipInfo.City, "Salt Lake City");
  EXPECT_EQ(data.ZipInfo.County, "SALT LAKE");
  EXPECT_EQ(data.ZipInfo.LongState, "UTAH");
  EXPECT_EQ(data.ZipInfo.State, "UT");

  ASSERT_TRUE(data.SetTheZip("09001", settings_));
  EXPECT_EQ(data.ZipInfo.LongState, "APO/FPO");
}

TEST_F(SetTheZipTest, CapacitiesAndNoTimeZone) {
  // The longest names a record can hold: the length byte counts the name and
  // the state-code byte. They reach the place record whole, capitals too.
  const std::string longCity(254, 'c');
  const std::string longCounty = "Southeast Fairbanks Census Area" + std::string(254 - 31, 'x');
  const int county = b_.AddCounty(longCounty, ut_);
  b_.AddCity(longCity, ut_, {{"84998", static_cast<std::uint16_t>(county), 435, 12}});
  PostalData& data = Load();
  ASSERT_TRUE(data.SetTheZip("84999", settings_));
  EXPECT_EQ(data.ZipInfo.City, "Llanfairpwllgwyngyllgogerychwyrndrobwll");
  EXPECT_EQ(data.ZipInfo.TimeZone, "GMT");
  settings_.CitiesInCaps = settings_.CountiesInCaps = true;
  ASSERT_TRUE(data.SetTheZip("84998", settings_));
  EXPECT_EQ(data.ZipInfo.City, std::string(254, 'C'));
  EXPECT_EQ(data.ZipInfo.County, "SOUTHEAST FAIRBANKS CENSUS AREA" + std::string(254 - 31, 'X'));
  ASSERT_TRUE(data.SetTheZip("09001", settings_));
  EXPECT_EQ(data.ZipInfo.TimeZone, "");  // APO/FPO: no zone
  EXPECT_EQ(data.ZipInfo.AreaCode, "");
}

TEST_F(SetTheZipTest, UnknownZipKeepsThePlaceAndOpensNoFileForAnAbsentPrefix) {
  PostalData& data = Load();
  ASSERT_TRUE(data.SetTheZip("84101", settings_));
  const TZipInfo before = data.ZipInfo;

  const int opensBefore = data.FileOpenCount();
  for (const char* text : {"84001", "99999", "8410", "841011", "8410a", "", " 8410"}) {
    EXPECT_FALSE(data.SetTheZip(text, settings_)) << text;
  }
  EXPECT_EQ(data.FileOpenCount(), opensBefore);  // absent prefix or malformed text: no file

  EXPECT_FALSE(data.SetTheZip("84102", settings_));  // prefix exists, ZIP does not
  EXPECT_EQ(data.FileOpenCount(), opensBefore + 2);  // CITY.DAT and ZIPCODE.DAT
  EXPECT_EQ(data.ZipInfo, before);
}

TEST_F(SetTheZipTest, ZeroRecordCountFindsNothing) {
  b_.AppendToFile("ZIPCODE.IDX", U16(222) + U32(0) + U16(0) + U32(0) + U8(0));
  PostalData& data = Load();
  EXPECT_FALSE(data.SetTheZip("22201", settings_));
}

TEST_F(SetTheZipTest, CountyNumberBeyondCountyListNamesNoCounty) {
  b_.AddCity("Ogden", ut_, {{"84401", 7, 801, 0x85}});
  PostalData& data = Load();
  ASSERT_TRUE(data.SetTheZip("84401", settings_));
  EXPECT_EQ(data.ZipInfo.County, "");
  EXPECT_EQ(data.ZipInfo.City, "Ogden");
}

TEST_F(SetTheZipTest, TimeZoneBeyondTableNamesNoZone) {
  b_.AddCity("Ogden", ut_, {{"84401", 0, 801, 0x99}});  // zone 25
  PostalData& data = Load();
  ASSERT_TRUE(data.SetTheZip("84401", settings_));
  EXPECT_EQ(data.ZipInfo.TimeZone, "");
}

TEST_F(SetTheZipTest, MissingFiles) {
  // Files gone since the start.
  Load();
  std::filesystem::remove(dir_.path() / "ZIPCODE.DAT");
  EXPECT_EQ(FatalOf("84101"), std::vector<std::string>{testing::MissingFileMessage(
                                  msg::ZipFileNotFound, dir_.path() / "ZIPCODE.DAT")});
  Load();
  std::filesystem::remove(dir_.path() / "CITY.DAT");
  EXPECT_EQ(FatalOf("84101"), std::vector<std::string>{testing::MissingFileMessage(
                                  msg::CityNotFound, dir_.path() / "CITY.DAT")});
}

// Damaged data met during a lookup: each case gives its fatal message and
// never reads outside a file.
struct DamageCase {
  const char* label;
  void (*damage)(DataDirBuilder&, int ut);
  std::string_view message;
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.label; }

class SetTheZipDamage : public SetTheZipTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(SetTheZipDamage, IsFatal) {
  GetParam().damage(b_, ut_);
  Load();
  const TZipInfo before = data_->ZipInfo;
  EXPECT_EQ(FatalOf("84401"), std::vector<std::string>{std::string(GetParam().message)});
  EXPECT_EQ(data_->ZipInfo, before);
}

// Prefix 844 is given its own index record pointing at the damaged ZIP record 6.
void AddDamagedZip(DataDirBuilder& b, const std::string& record) {
  b.AppendToFile("ZIPCODE.DAT", record);
  b.AppendToFile("ZIPCODE.IDX", U16(844) + U32(6) + U16(1) + U32(0) + U8(0));
}

INSTANTIATE_TEST_SUITE_P(
    Data, SetTheZipDamage,
    ::testing::Values(
        DamageCase{"CityOffsetBeyondCityFile",
                   [](DataDirBuilder& b, int) { AddDamagedZip(b, ZipRecordBytes(8, 4401, 100000, 0, 801, 5)); },
                   msg::CitySeekFailed},
        DamageCase{"CityOffsetAtCityFileEnd",
                   [](DataDirBuilder& b, int) {
                     const auto size = static_cast<std::uint32_t>(b.Files().at("CITY.DAT").size());
                     AddDamagedZip(b, ZipRecordBytes(8, 4401, size, 0, 801, 5));
                   },
                   msg::CityCorrupt},
        DamageCase{"CityCutInName",
                   [](DataDirBuilder& b, int) {
                     const auto size = static_cast<std::uint32_t>(b.Files().at("CITY.DAT").size());
                     b.AppendToFile("CITY.DAT", U8(6) + "Ogd");
                     AddDamagedZip(b, ZipRecordBytes(8, 4401, size, 0, 801, 5));
                   },
                   msg::CityCorrupt},
        DamageCase{"CityLengthZero",
                   [](DataDirBuilder& b, int) {
                     const auto size = static_cast<std::uint32_t>(b.Files().at("CITY.DAT").size());
                     b.AppendToFile("CITY.DAT", U8(0) + U16(0));
                     AddDamagedZip(b, ZipRecordBytes(8, 4401, size, 0, 801, 5));
                   },
                   msg::CityCorrupt},
        DamageCase{"CityStateBeyondStateList",
                   [](DataDirBuilder& b, int) {
                     const auto size = static_cast<std::uint32_t>(b.Files().at("CITY.DAT").size());
                     b.AppendToFile("CITY.DAT", U8(6) + "Ogden" + U8(3) + U16(0));
                     AddDamagedZip(b, ZipRecordBytes(8, 4401, size, 0, 801, 5));
                   },
                   msg::CityCorrupt},
        DamageCase{"RecordBeyondZipFile",
                   [](DataDirBuilder& b, int) {
                     b.AppendToFile("ZIPCODE.IDX", U16(844) + U32(60000) + U16(2) + U32(0) + U8(0));
                   },
                   msg::ZipFileCorrupt},
        DamageCase{"RecordCountRunsPastZipFile",
                   [](DataDirBuilder& b, int) {
                     b.AppendToFile("ZIPCODE.IDX", U16(844) + U32(4) + U16(65535) + U32(0) + U8(0));
                   },
                   msg::ZipFileCorrupt},
        DamageCase{"FirstRecordNearFourGigabytes",
                   [](DataDirBuilder& b, int) {
                     b.AppendToFile("ZIPCODE.IDX", U16(844) + U32(0xFFFFFFFE) + U16(5) + U32(0) + U8(0));
                   },
                   msg::ZipFileCorrupt},
        DamageCase{"ZipFileCutInRecord",
                   [](DataDirBuilder& b, int) { AddDamagedZip(b, ZipRecordBytes(8, 4401, 0, 0, 801, 5).substr(0, 9)); },
                   msg::ZipFileCorrupt},
        DamageCase{"FirstDigitAboveNine",
                   [](DataDirBuilder& b, int) { AddDamagedZip(b, ZipRecordBytes(18, 4401, 0, 0, 801, 5)); },
                   msg::ZipFileCorrupt}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace orvex
