// The per-operation readers: city records and their index, ZIP blocks of
// COUNTY.IDX and AREA.IDX, AREA2.DAT.
#include <gtest/gtest.h>

#include "data/errors.h"
#include "data/messages.h"
#include "data/postal_data.h"
#include "settings/settings.h"
#include "support/datadir_builder.h"

namespace orvex {
namespace {

using testing::AreaNoteBytes;
using testing::CityRecordBytes;
using testing::DataDirBuilder;
using testing::TempDir;
using testing::U16;
using testing::U32;
using testing::U8;

template <typename F>
std::string FatalOf(F&& f) {
  try {
    f();
  } catch (const FatalDataError& e) {
    return e.messages().size() == 1 ? e.messages()[0] : "several messages";
  }
  return "no error";
}

class ReadersTest : public ::testing::Test {
 protected:
  ReadersTest() {
    b_.AddState("UT8");
    b_.AddState("ut8");  // an abbreviation stored in lower case
    b_.AddCounty("Salt Lake", 0);
  }
  PostalData& Load() {
    b_.Write(dir_.path());
    data_ = std::make_unique<PostalData>(dir_.path());
    data_->LoadInData();
    return *data_;
  }
  TempDir dir_;
  DataDirBuilder b_;
  std::unique_ptr<PostalData> data_;
};

TEST_F(ReadersTest, CityRecordsInSequence) {
  b_.AddCity("Salt Lake City", 0, {{"84101"}, {"84111"}});
  b_.AddCityWithRecords("Saltair", 0, {});  // N = 0: the next record follows the count
  b_.AddCity("S", 0, {{"84999"}});           // L = 2: a one-character name
  PostalData& data = Load();

  CityFile city = data.OpenCityFile();
  ASSERT_TRUE(city.Seek(b_.CityOffset("S", 0)));
  TCityRecord rec = city.ReadRecord();
  EXPECT_EQ(rec.Name, "S");
  EXPECT_EQ(city.ReadZipCount(), 1);
  EXPECT_EQ(city.ReadZipNumber(), b_.RecordOf("84999"));

  rec = city.ReadRecord();
  EXPECT_EQ(rec.Name, "Salt Lake City");
  EXPECT_EQ(rec.StateCode, 0);
  EXPECT_EQ(city.ReadZipCount(), 2);
  city.SkipZips(2);

  rec = city.ReadRecord();
  EXPECT_EQ(rec.Name, "Saltair");
  EXPECT_EQ(city.ReadZipCount(), 0);
  EXPECT_TRUE(city.AtEnd());
}

TEST_F(ReadersTest, CityStateText) {
  b_.AddCity("Salt Lake City", 0, {{"84101"}});
  b_.AddCity("Sandy", 1, {{"84070"}});
  PostalData& data = Load();
  CityFile city = data.OpenCityFile();
  TSettings s;
  EXPECT_EQ(data.GetCityState(city, b_.CityOffset("Salt Lake City", 0), s), "Salt Lake City, UT");
  EXPECT_EQ(data.GetCityState(city, b_.CityOffset("Sandy", 1), s), "Sandy, ut");
  s.CitiesInCaps = true;
  EXPECT_EQ(data.GetCityState(city, b_.CityOffset("Salt Lake City", 0), s), "SALT LAKE CITY, UT");
  EXPECT_EQ(data.GetCityState(city, b_.CityOffset("Sandy", 1), s), "SANDY, ut");  // abbreviation as stored
  EXPECT_EQ(FatalOf([&] { data.GetCityState(city, 1u << 20, s); }), msg::CitySeekFailed);
}

TEST_F(ReadersTest, CityFileCutShortIsCorrupt) {
  const std::string full = CityRecordBytes("Provo", 0, {7, 8});
  // Cut inside the name, at the state code, inside the count and inside the ZIP list.
  for (std::size_t cut : {3u, 6u, 8u, 10u}) {
    b_.SetFile("CITY.DAT", full.substr(0, cut));
    PostalData& data = Load();
    CityFile city = data.OpenCityFile();
    EXPECT_EQ(FatalOf([&] {
                city.ReadRecord();
                city.SkipZips(city.ReadZipCount());
              }),
              msg::CityCorrupt)
        << cut;
    CityFile again = data.OpenCityFile();
    EXPECT_EQ(FatalOf([&] {
                again.ReadRecord();
                for (int n = again.ReadZipCount(); n > 0; --n) again.ReadZipNumber();
              }),
              msg::CityCorrupt)
        << cut;
  }
}

TEST_F(ReadersTest, CityIndexScan) {
  b_.AddCity("Ogden", 0, {{"84401"}});
  b_.AddCity("Salt Lake City", 0, {{"84101"}});
  b_.AddCity("San Diego", 0, {{"92101"}});
  b_.AddCity("sandy", 0, {{"84070"}});
  PostalData& data = Load();

  ASSERT_TRUE(data.FindCityIndex("SA"));
  EXPECT_EQ(data.CityIdxRec.CityOffset, b_.CityOffset("Salt Lake City", 0));
  ASSERT_TRUE(data.FindCityIndex("S"));  // one letter: the first record of that letter
  EXPECT_EQ(data.CityIdxRec.CityOffset, b_.CityOffset("Salt Lake City", 0));
  ASSERT_TRUE(data.FindCityIndex("OG"));
  EXPECT_EQ(data.CityIdxRec.CityOffset, b_.CityOffset("Ogden", 0));
  EXPECT_FALSE(data.FindCityIndex("QX"));
  EXPECT_FALSE(data.FindCityIndex("Sa"));  // the index holds upper-cased beginnings
  EXPECT_FALSE(data.FindCityIndex("Q"));
}

TEST_F(ReadersTest, CityIndexDamage) {
  b_.AddCity("Ogden", 0, {{"84401"}});
  b_.AppendToFile("CITY.IDX", U8(2) + "SA");  // cut inside a record
  PostalData& data = Load();
  EXPECT_EQ(FatalOf([&] { data.FindCityIndex("SA"); }), msg::CityIdxCorrupt);
  std::filesystem::remove(dir_.path() / "CITY.IDX");  // gone since the start
  EXPECT_EQ(FatalOf([&] { data.FindCityIndex("SA"); }),
            testing::MissingFileMessage(msg::CityIdxNotFound, dir_.path() / "CITY.IDX"));
}

TEST_F(ReadersTest, ZipBlocks) {
  b_.AddCounty("Empty", 0);
  b_.AddCity("Salt Lake City", 0, {{"84101", 0}, {"84111", 0}});
  b_.AppendToFile("COUNTY.IDX", U16(3) + U16(0) + U16(1));  // third number missing
  PostalData& data = Load();
  const std::uint32_t cut = static_cast<std::uint32_t>(b_.Files().at("COUNTY.IDX").size()) - 6;
  const std::uint32_t end = cut + 6;

  ZipBlockFile idx = data.OpenCountyIdxFile();
  EXPECT_EQ(idx.ReadBlock(b_.CountyIdxOffset(0)),
            (std::vector<std::uint16_t>{b_.RecordOf("84101"), b_.RecordOf("84111")}));
  EXPECT_TRUE(idx.ReadBlock(b_.CountyIdxOffset(1)).empty());  // N = 0
  EXPECT_EQ(FatalOf([&] { idx.ReadBlock(cut); }), msg::CountyIdxCorrupt);
  EXPECT_EQ(FatalOf([&] { idx.ReadBlock(end); }), msg::CountyIdxCorrupt);       // at the end
  EXPECT_EQ(FatalOf([&] { idx.ReadBlock(end - 1); }), msg::CountyIdxCorrupt);   // count cut
  EXPECT_EQ(FatalOf([&] { idx.ReadBlock(0xFFFFFFFF); }), msg::CountyIdxCorrupt);

  ZipBlockFile area = data.OpenAreaIdxFile();
  EXPECT_EQ(FatalOf([&] { area.ReadBlock(0xFFFFFF00); }), msg::AreaIdxCorrupt);
}

TEST_F(ReadersTest, AreaNotes) {
  b_.AddAreaNote(907, "Alaska", "All of the state");
  b_.AddAreaNote(800, "", "Toll free");
  b_.AddAreaNote(907, "Second", "record");
  std::string overlong = AreaNoteBytes(555, "x", "y");
  overlong[2] = static_cast<char>(200);  // length byte above 60: the 60 bytes held
  b_.AppendToFile("AREA2.DAT", overlong);
  PostalData& data = Load();

  AreaAnxillaryFile f = data.OpenAreaAnxillaryFile();
  std::vector<TAreaAnxillaryRecord> recs;
  TAreaAnxillaryRecord r;
  while (f.Next(r)) recs.push_back(r);
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(recs[0].AreaCode, 907);
  EXPECT_EQ(recs[0].Line1, "Alaska");
  EXPECT_EQ(recs[0].Line2, "All of the state");
  EXPECT_EQ(recs[1].Line1, "");
  EXPECT_EQ(recs[2].Line1, "Second");
  EXPECT_EQ(recs[3].Line1.size(), 60u);
  EXPECT_EQ(recs[3].Line1[0], 'x');

  b_.AppendToFile("AREA2.DAT", U16(1) + "abc");
  Load();
  AreaAnxillaryFile cut = data_->OpenAreaAnxillaryFile();
  EXPECT_EQ(FatalOf([&] { while (cut.Next(r)) {} }), msg::AreaAnxCorrupt);
}

TEST_F(ReadersTest, OpenersReportMissingFiles) {
  b_.AddCity("Ogden", 0, {{"84401"}});
  PostalData& data = Load();
  for (const char* name : {"COUNTY.IDX", "AREA.IDX", "AREA2.DAT"}) std::filesystem::remove(dir_.path() / name);
  auto missing = [&](std::string_view notFound, const char* name) {
    return testing::MissingFileMessage(notFound, dir_.path() / name);
  };
  EXPECT_EQ(FatalOf([&] { data.OpenCountyIdxFile(); }), missing(msg::CountyIdxNotFound, "COUNTY.IDX"));
  EXPECT_EQ(FatalOf([&] { data.OpenAreaIdxFile(); }), missing(msg::AreaIdxNotFound, "AREA.IDX"));
  EXPECT_EQ(FatalOf([&] { data.OpenAreaAnxillaryFile(); }), missing(msg::AreaAnxNotFound, "AREA2.DAT"));
}

}  // namespace
}  // namespace orvex
