#pragma once
// The exact texts of the fatal data errors. Shown as they stand under the
// caption "FATAL ERROR"; tests compare against these constants.
#include <string_view>

namespace orvex::msg {

inline constexpr std::string_view StateNotFound = "File containing state definitions could not be found.";
inline constexpr std::string_view CountyNotFound = "File containing county definitions could not be found.";
inline constexpr std::string_view CountyCorrupt = "File containing county definitions is corrupt.";
inline constexpr std::string_view CountyIdxNotFound = "File containing county indexes could not be found.";
inline constexpr std::string_view CountyIdxCorrupt = "File containing county indexes is corrupt.";
inline constexpr std::string_view ZipIdxNotFound = "Zip Code Index File could not be found.";
inline constexpr std::string_view ZipIdxCorrupt = "Zip Code Index File is corrupt.";
inline constexpr std::string_view ZipFileNotFound = "Zip Code File could not be found.";
inline constexpr std::string_view ZipFileCorrupt = "Zip Code File is corrupt.";
inline constexpr std::string_view CityNotFound = "File containing city definitions could not be found.";
inline constexpr std::string_view CityCorrupt = "File containing city definitions is corrupt.";
inline constexpr std::string_view CitySeekFailed = "Seek in City File failed.";
inline constexpr std::string_view CityIdxNotFound = "File containing city indexes could not be found.";
inline constexpr std::string_view CityIdxCorrupt = "File containing city indexes is corrupt.";
inline constexpr std::string_view AreaDatNotFound = "Area Code Data File could not be found.";
inline constexpr std::string_view AreaDatCorrupt = "Area Code Data File is corrupt.";
inline constexpr std::string_view AreaIdxNotFound = "File containing area code indexes could not be found.";
inline constexpr std::string_view AreaIdxCorrupt = "File containing area code indexes is corrupt.";
inline constexpr std::string_view AreaAnxNotFound = "File containing anxillary area codes could not be found.";
inline constexpr std::string_view AreaAnxCorrupt = "File containing anxillary area codes is corrupt.";

}  // namespace orvex::msg

#include <string>

namespace orvex::msg {

// A data set whose file differs from the manifest orvex-mkdata wrote for it.
inline constexpr std::string_view ManifestDamaged =
    "The data set's manifest (MANIFEST) is damaged. Install or compile the data set again.";
// A data file that cannot be opened: its "could not be found" sentence
// (saying "could not be read" where something of that name is there), then
// the path and the system's reason.
inline std::string FileNotOpened(std::string_view notFound, bool missing, std::string_view reason) {
  std::string text(notFound);
  if (!text.empty() && text.back() == '.') text.pop_back();
  constexpr std::string_view found = "could not be found";
  if (const std::size_t at = text.find(found); !missing && at != std::string::npos)
    text.replace(at, found.size(), "could not be read");
  return text + ": " + std::string(reason) + ".";
}

inline std::string DataFileDamaged(std::string_view file) {
  return "Data file " + std::string(file) +
         " is damaged: its size or checksum differs from the data set's manifest. Install or compile the "
         "data set again.";
}

}  // namespace orvex::msg
