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

// The ZIPCODE.DAT record of a ZIP code, read on its own (SetTheZip leaves
// ZipRec at the last record of the prefix).
TZipRecord RecordOf(PostalData& data, std::string_view zip) {
  const std::uint32_t v = static_cast<std::uint32_t>(std::stoul(std::string(zip)));
  const TZipIndexEntry& entry = data.ZipIndex[v / 100];
  ZipFile zips = data.OpenZipFile();
  TZipRecord rec;
  for (std::uint32_t i = 0; i < entry.RecordCount; ++i) {
    zips.ReadRecord(std::uint64_t{entry.FirstRecord} + i, rec);
    if (rec.ZipValue() == v) return rec;
  }
  ADD_FAILURE() << zip << " has no record";
  return rec;
}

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
      {"99501", {"AK", "Alaska", "Anchorage", "907", "99501", "Anchorage", "GMT -09:00"}, 3 + 128},
      {"00601", {"PR", "Puerto Rico", "Adjuntas", "787", "00601", "Adjuntas", "GMT -04:00"}, 8},
      // Places where the sources once disagreed with the table.
      {"33973", {"FL", "Florida", "Lee", "239", "33973", "Lehigh Acres", "EST"}, 7 + 128},
      {"89044", {"NV", "Nevada", "Clark", "702", "89044", "Henderson", "PST"}, 4 + 128},
      {"06103", {"CT", "Connecticut", "Hartford", "860", "06103", "Hartford", "EST"}, 7 + 128},
      {"23834", {"VA", "Virginia", "Colonial Heights (city)", "804", "23834", "Colonial Heights", "EST"}, 7 + 128},
      {"72643", {"AR", "Arkansas", "Boone", "870", "72643", "Lead Hill", "CST"}, 6 + 128},
      {"37405", {"TN", "Tennessee", "Hamilton", "423", "37405", "Chattanooga", "EST"}, 7 + 128},
      {"47948", {"IN", "Indiana", "Newton", "219", "47948", "Goodland", "CST"}, 6 + 128},
      {"86403", {"AZ", "Arizona", "Mohave", "928", "86403", "Lake Havasu City", "MST"}, 5},
      {"86034", {"AZ", "Arizona", "Navajo", "928", "86034", "Keams Canyon", "MST"}, 5},
      {"96898", {"HI", "Hawaii", "Honolulu", "808", "96898", "Wake Island", "GMT +12:00"}, 24},
      {"06512", {"CT", "Connecticut", "New Haven", "203", "06512", "East Haven", "EST"}, 7 + 128},
      // ZIP codes GeoNames lacks: PO boxes of the territories, DC, Micronesia.
      {"00604", {"PR", "Puerto Rico", "Aguadilla", "787", "00604", "Aguadilla", "GMT -04:00"}, 8},
      {"96932", {"GU", "Guam", "Guam", "671", "96932", "Hagatna", "GMT +10:00"}, 22},
      {"96941", {"FM", "Fed States of Micronesia", "Pohnpei", "", "96941", "Pohnpei", "GMT +11:00"}, 23},
      // Suburbs whose mail carries a big city's name take their own area code.
      {"30338", {"GA", "Georgia", "DeKalb", "770", "30338", "Atlanta", "EST"}, 7 + 128},
      {"55420", {"MN", "Minnesota", "Hennepin", "952", "55420", "Minneapolis", "CST"}, 6 + 128},
      {"44129", {"OH", "Ohio", "Cuyahoga", "440", "44129", "Cleveland", "EST"}, 7 + 128},
      {"75001", {"TX", "Texas", "Dallas", "972", "75001", "Addison", "CST"}, 6 + 128},
      // ... but not a neighbouring metro's code at a city's edge, nor an overlay.
      {"77382", {"TX", "Texas", "Montgomery", "281", "77382", "Spring", "CST"}, 6 + 128},
      {"15237", {"PA", "Pennsylvania", "Allegheny", "412", "15237", "Pittsburgh", "EST"}, 7 + 128},
      {"34758", {"FL", "Florida", "Osceola", "407", "34758", "Kissimmee", "EST"}, 7 + 128},
      {"34685", {"FL", "Florida", "Pinellas", "727", "34685", "Palm Harbor", "EST"}, 7 + 128},
      {"20112", {"VA", "Virginia", "Prince William", "703", "20112", "Manassas", "EST"}, 7 + 128},
      // Towns near a zone line keep their county's legal zone, or the named exception.
      {"86047", {"AZ", "Arizona", "Navajo", "928", "86047", "Winslow", "MST"}, 5},
      {"89883", {"NV", "Nevada", "Elko", "775", "89883", "West Wendover", "MST"}, 5 + 128},
      {"47660", {"IN", "Indiana", "Gibson", "812", "47660", "Oakland City", "CST"}, 6 + 128},
      {"37419", {"TN", "Tennessee", "Hamilton", "423", "37419", "Chattanooga", "EST"}, 7 + 128},
      {"83522", {"ID", "Idaho", "Idaho", "208", "83522", "Cottonwood", "PST"}, 4 + 128},
      // The county of most of the ZIP code's addresses, or the town's own.
      {"30339", {"GA", "Georgia", "Cobb", "770", "30339", "Atlanta", "EST"}, 7 + 128},
      {"07069", {"NJ", "New Jersey", "Somerset", "908", "07069", "Watchung", "EST"}, 7 + 128},
      {"42712", {"KY", "Kentucky", "Grayson", "270", "42712", "Big Clifty", "CST"}, 6 + 128},
      // Names longer than the answer list's old 25-character place fields.
      {"72099", {"AR", "Arkansas", "Pulaski", "501", "72099", "Little Rock Air Force Base", "CST"}, 6 + 128},
      {"23085", {"VA", "Virginia", "King and Queen", "804", "23085", "King And Queen Court House", "EST"}, 7 + 128},
      {"96859", {"HI", "Hawaii", "Honolulu", "808", "96859", "Tripler Army Medical Center", "GMT -10:00"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zip);
    ASSERT_TRUE(data_->SetTheZip(c.zip, settings_));
    EXPECT_EQ(data_->ZipInfo, c.info);
    EXPECT_EQ(RecordOf(*data_, c.zip).TimeZoneCode, c.zoneCode);
  }
}

TEST_F(NationalData, ZonesFollowTheLegalCountyLines) {
  const struct {
    const char* zip;
    std::uint8_t zoneCode;  // offset + 12, + 128 with daylight saving time
  } cases[] = {
      {"69152", 5 + 128},  // Mullen, Hooker County: Nebraska's Mountain side
      {"57601", 6 + 128},  // Mobridge, Walworth County: Central, across the river from Mountain
      {"42757", 7 + 128},  // Magnolia, LaRue County: Kentucky's Eastern side
      {"86040", 5},        // Page: off the Navajo Nation, no daylight saving
      {"99546", 2 + 128},  // Adak: west of the Alaska zone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zip);
    EXPECT_EQ(RecordOf(*data_, c.zip).TimeZoneCode, c.zoneCode);
  }
}

TEST_F(NationalData, MilitaryZipsHaveNoZoneCountyOrAreaCode) {
  for (const char* zip : {"09001", "34002", "96201", "96520"}) {
    SCOPED_TRACE(zip);
    ASSERT_TRUE(data_->SetTheZip(zip, settings_));
    EXPECT_EQ(data_->ZipInfo.LongState, "APO/FPO");
    EXPECT_TRUE(data_->ZipInfo.City == "APO" || data_->ZipInfo.City == "FPO" || data_->ZipInfo.City == "DPO")
        << data_->ZipInfo.City;
    EXPECT_EQ(data_->ZipInfo.County, "");
    EXPECT_EQ(data_->ZipInfo.AreaCode, "");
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
