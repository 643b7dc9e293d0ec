// Input: byte 0 even: the rest is a CSV table; it is read and compiled, and a
// table the compiler accepts must give files that the check finds sound.
// Byte 0 odd: byte 1 picks one of the eleven files of a small sound data set,
// and the rest patches it (each patch: u16 offset, u8 value) or, with byte 1
// bit 7 set, replaces it; the check must then end without a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "mkdata.h"

namespace {

using namespace orvex::mkdata;

const DataFiles& SoundFiles() {
  static const DataFiles files = [] {
    DataSet data;
    std::istringstream zips(
        "zip,city,state,county,area_code,utc_offset,observes_dst\n"
        "84101,Salt Lake City,UT,Salt Lake,801,-7,1\n"
        "84111,Salt Lake City,UT,Salt Lake,801,-7,1\n"
        "84321,Logan,UT,Cache,435,-7,1\n"
        "00501,Holtsville,NY,Suffolk,631,-5,1\n"
        "10001,New York,NY,New York,212,-5,1\n"
        "09001,APO,AE,,,,\n");
    std::istringstream areas("area_code,line1,line2\n385,Overlay area code for 801,Utah\n");
    ReadCsv(zips, "z.csv", data);
    ReadCsv(areas, "a.csv", data);
    data.versionDate = "October 2026";
    return Compile(data);
  }();
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 2) return 0;
  std::string rest(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  if (bytes[0] % 2 == 0) {
    DataSet data;
    data.versionDate = "October 2026";
    DataFiles files;
    try {
      std::istringstream in(rest);
      ReadCsv(in, "t.csv", data);
      files = Compile(data);
    } catch (const InputError&) {
      return 0;
    }
    auto problems = Check(files);
    if (!problems.empty()) {
      std::cerr << "accepted table fails the check: " << problems.front() << "\n";
      std::abort();
    }
    return 0;
  }
  DataFiles files = SoundFiles();
  auto it = files.begin();
  std::advance(it, (bytes[1] & 0x7F) % files.size());
  std::string patch = rest.substr(1);
  if (bytes[1] & 0x80) {
    it->second = patch;
  } else {
    for (std::size_t i = 0; i + 3 <= patch.size(); i += 3) {
      std::size_t at = static_cast<unsigned char>(patch[i]) | static_cast<unsigned char>(patch[i + 1]) << 8;
      if (!it->second.empty()) it->second[at % it->second.size()] = patch[i + 2];
    }
  }
  Check(files);
  return 0;
}
