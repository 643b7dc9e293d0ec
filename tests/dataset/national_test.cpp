// Facts a user would check first, looked up in the national data set.
#include <gtest/gtest.h>

#include "data/postal_data.h"
#include "mkdata.h"
#include "settings/settings.h"

namespace orvex {
namespace {

class NationalData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new PostalData(ORVEX_NATIONAL_DATA_DIR);
    data_->LoadInData();
  }
  static void TearDownTestSuite() { delete data_; }
  static PostalData* data_;
  TSettings settings_;
};
PostalData* NationalData::data_ = nullptr;

TEST_F(NationalData, WellKnownPlaces) {
  struct Case {
    const char* zip;
    TZipInfo info;
    std::uint8_t zoneCode;  // offset + 12, + 128 with daylight saving time
  };
  const Case cases[] = {
      {"84101", {"UT", "Utah", "Salt Lake", "801", "84101", "Salt Lake City", "MST"}, 5 + 128},
      {"85001", {"AZ", "Arizona", "Maricopa", "602", "85001", "Phoenix", "MST"}, 5},
      {"00501", {"NY", "New York", "Suffolk", "631", "00501", "Holtsville", "EST"}, 7 + 128},
      {"96801", {"HI", "Hawaii", "Honolulu", "808", "96801", "Honolulu", "GMT -10:00"}, 2},
      {"99501", {"AK", "Alaska", "Anchorage Municipality", "907", "99501", "Anchorage", "GMT -09:00"}, 3 + 128},
      {"00601", {"PR", "Puerto Rico", "Adjuntas", "787", "00601", "Adjuntas", "GMT -04:00"}, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zip);
    ASSERT_TRUE(data_->SetTheZip(c.zip, settings_));
    TZipInfo got = data_->ZipInfo;
    TZipInfo want = c.info;
    want.County = want.County.substr(0, TZipInfo::CountyCapacity);
    EXPECT_EQ(got, want);
    EXPECT_EQ(data_->ZipRec.TimeZoneCode, c.zoneCode);
  }
}

TEST_F(NationalData, MilitaryZipsHaveNoZoneAndTheApoFpoState) {
  for (const char* zip : {"09001", "34002", "96201"}) {
    SCOPED_TRACE(zip);
    ASSERT_TRUE(data_->SetTheZip(zip, settings_));
    EXPECT_EQ(data_->ZipInfo.LongState, "APO/FPO");
    EXPECT_TRUE(data_->ZipInfo.City == "APO" || data_->ZipInfo.City == "FPO") << data_->ZipInfo.City;
    EXPECT_EQ(data_->ZipRec.TimeZoneCode, 0);
  }
}

TEST_F(NationalData, AreaCodesWithoutZipsAreExplained) {
  for (int code : {385, 800, 900, 204}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(data_->AreaIndex[code], NoEntry);
    AreaAnxillaryFile f = data_->OpenAreaAnxillaryFile();
    TAreaAnxillaryRecord rec;
    bool found = false;
    while (f.Next(rec)) found = found || (rec.AreaCode == code && !rec.Line1.empty());
    EXPECT_TRUE(found);
  }
  EXPECT_NE(data_->AreaIndex[801], NoEntry);
}

TEST_F(NationalData, PassesTheCheck) {
  EXPECT_EQ(mkdata::Check(mkdata::ReadDataDir(ORVEX_NATIONAL_DATA_DIR)), std::vector<std::string>{});
}

}  // namespace
}  // namespace orvex
