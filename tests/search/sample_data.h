#pragma once
// A small data set shared by the search tests: a few Utah, Oregon, California,
// New York, Alabama and Colorado places with the cases the searches must tell
// apart (SA/SAL/SALT, two NY state codes, a county name in two states, a city
// without ZIP codes, area codes with a block and with AREA2.DAT lines).
#include "support/datadir_builder.h"

namespace orvex::testing {

enum SampleState { kUT, kCO, kNY0, kNY1, kCA, kAL, kOR };
enum SampleCounty { kSaltLake, kUtah, kMarionAL, kMarionOR, kSanDiego, kSuffolk, kAlbany, kKings, kDenver, kSaguache };

inline DataDirBuilder SampleData() {
  DataDirBuilder b;
  for (const char* line : {"UT8", "CO8", "NY0", "NY1", "CA9", "AL3", "OR9"}) b.AddState(line);
  b.AddCounty("Salt Lake", kUT);
  b.AddCounty("Utah", kUT);
  b.AddCounty("Marion", kAL);
  b.AddCounty("Marion", kOR);
  b.AddCounty("San Diego", kCA);
  b.AddCounty("Suffolk", kNY0);
  b.AddCounty("Albany", kNY1);
  b.AddCounty("Kings", kNY1);
  b.AddCounty("Denver", kCO);
  b.AddCounty("Saguache", kCO);
  b.AddCity("Salt Lake City", kUT, {{"84101", kSaltLake, 801, 0x85}, {"84111", kSaltLake, 801, 0x85},
                                    {"84102", kSaltLake, 801, 0x85}});
  b.AddCity("Sandy", kUT, {{"84070", kSaltLake, 801, 0x85}, {"84090", kSaltLake, 801, 0x85},
                           {"84091", kSaltLake, 801, 0x85}, {"84092", kSaltLake, 801, 0x85}});
  b.AddCity("Salem", kUT, {{"84653", kUtah, 801, 0x85}});
  b.AddCity("Salem", kOR, {{"97301", kMarionOR, 503, 0x84}, {"97302", kMarionOR, 503, 0x84}});
  b.AddCity("Salina", kUT, {{"84654", kUtah, 435, 0x85}});
  b.AddCity("San Diego", kCA, {{"92101", kSanDiego, 619, 0x84}, {"92102", kSanDiego, 619, 0x84}});
  b.AddCity("Provo", kUT, {{"84601", kUtah, 801, 0x85}, {"84604", kUtah, 801, 0x85}});
  b.AddCityWithRecords("Saltair", kUT, {});
  b.AddCity("Holtsville", kNY0, {{"00501", kSuffolk, 631, 0x87}, {"00544", kSuffolk, 631, 0x87}});
  b.AddCity("Brooklyn", kNY1, {{"11201", kKings, 718, 0x87}});
  b.AddCity("Albany", kNY1, {{"12201", kAlbany, 518, 0x87}});
  b.AddCity("Hamilton", kAL, {{"35570", kMarionAL, 205, 0x86}});
  b.AddCity("Denver", kCO, {{"80201", kDenver, 303, 0x85}});
  b.AddCity("Saguache", kCO, {{"81149", kSaguache, 719, 0x85}});
  b.AddAreaNote(907, "Alaska: all of the state", "Served by no ZIP code in this data");
  b.AddAreaNote(800, "Toll free", "");
  b.AddAreaNote(907, "A second record", "for the same code");
  b.AddAreaNote(801, "Never shown", "801 has ZIP codes");
  return b;
}

}  // namespace orvex::testing
