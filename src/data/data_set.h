#pragma once
// A data set: the eleven data files that are read together, with the manifest
// that orvex-mkdata writes beside them. A data directory holds either
//   DIR/data -> data.<id>   the set in use, as a link to its own directory; a
//                           refresh writes a whole new data.<id> and switches
//                           the link with one rename(2), or
//   DIR/STATE.DAT ...       the files themselves (a set from elsewhere, or a
//                           set directory named directly).
// A reader pins the set it loads: it opens the set's directory once, holds a
// shared flock(2) on it (orvex-mkdata removes only sets no one holds) and opens
// every file relative to it, so the files it reads always come from one set.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_file.h"

namespace orvex {

// ZIPPOINT.DAT (coordinates) is the one a set may lack: searches go on without it.
inline constexpr std::array<std::string_view, 12> DataFileNames = {
    "STATE.DAT", "CITY.DAT",    "CITY.IDX", "COUNTY.DAT", "COUNTY.IDX", "ZIPCODE.DAT",
    "ZIPCODE.IDX", "AREA.DAT", "AREA.IDX", "AREA2.DAT",  "ZIPVER.DAT", "ZIPPOINT.DAT"};
inline constexpr std::string_view SetLinkName = "data";
inline constexpr std::string_view SetDirPrefix = "data.";
inline constexpr std::string_view ManifestName = "MANIFEST";

// The most bytes a sound file of that name can hold, from the limits of the
// file formats (65,536 ZIP records, 256 state lines, 1,000 prefixes and area
// codes, names of at most 254 bytes); 0 for a name that is no data file.
std::uint64_t MaxDataFileBytes(std::string_view name);

struct ManifestEntry {
  std::string Name;
  std::uint64_t Size = 0;
  std::uint32_t Crc = 0;  // CRC-32C of the whole file
  bool operator==(const ManifestEntry&) const = default;
};

// The manifest file: a header line, one line per file ("CITY.DAT 1234
// 89abcdef") and a last line with the CRC-32C of everything before it.
std::string ManifestText(const std::vector<ManifestEntry>& entries);
// Empty when the text is damaged: its own checksum differs, a line cannot be
// read, or it names a file that is no data file.
std::optional<std::vector<ManifestEntry>> ParseManifest(std::string_view text);

// Size and CRC-32C of an open file, read in bounded pieces from its start.
// Throws IoError on a read failure.
ManifestEntry Measure(int fd, std::string name);

class DataSetDir {
 public:
  // Resolves and pins the set in use under dataDir. Never throws: a directory
  // that cannot be opened gives a set whose files are all missing.
  static DataSetDir Open(const std::filesystem::path& dataDir);

  DataSetDir(DataSetDir&& other) noexcept;
  DataSetDir& operator=(DataSetDir&& other) noexcept;
  DataSetDir(const DataSetDir&) = delete;
  DataSetDir& operator=(const DataSetDir&) = delete;
  ~DataSetDir();

  // The link's target ("data.1a2b3c4d") or empty when the files lie in the
  // data directory itself.
  const std::string& Generation() const { return generation_; }
  // False once the link names another set (or a link has appeared where the
  // files lay in the directory itself).
  bool IsCurrent() const;
  // Empty when the file is missing or is not a regular file.
  std::optional<DataFile> OpenFile(std::string_view name) const;
  // Why a file cannot be read, in the system's words, with the path it has
  // (or the set's directory, when that cannot be opened); empty when it opens
  // as a regular file.
  struct Problem {
    bool Missing = false;  // no such file (or directory)
    std::string Text;      // "/opt/orvex/data.1a2b/CITY.DAT: Permission denied"
  };
  std::optional<Problem> FileProblem(std::string_view name) const;
  bool HasFile(std::string_view name) const;
  // False when the set's directory could not be opened.
  bool Opened() const { return fd_ >= 0; }

  // A set reached through the link was written by orvex-mkdata, which always
  // writes its manifest; only files lying in the data directory itself (a
  // set from elsewhere, an older layout) may go without one.
  // A link to nothing has no files at all: the readers name them missing.
  bool NeedsManifest() const { return fd_ >= 0 && !generation_.empty() && generation_ != SetLinkName; }
  // No manifest at all, a regular file (or a link to one), or anything else
  // of that name (a directory, a FIFO, a link to a device or to nothing).
  enum class ManifestKind { Missing, Regular, NotRegular };
  ManifestKind Manifest() const;

  // Checks every file the manifest lists against its size and checksum. The
  // message of the first damaged file (or of a damaged manifest), empty when
  // the set matches or may go without a manifest and has none. A listed file
  // that is missing is left to the readers, which name it. Throws IoError on a
  // read failure.
  std::optional<std::string> VerifyManifest() const;
  // The manifest's entries; empty where a set may go without a manifest and
  // has none; nullopt when damaged, not a regular file, or missing from a set
  // that needs one.
  std::optional<std::vector<ManifestEntry>> ReadManifest() const;

 private:
  DataSetDir() = default;
  std::filesystem::path dataDir_;
  std::string generation_;
  int fd_ = -1;
  int openError_ = 0;  // errno of the set's directory when fd_ < 0
};

}  // namespace orvex
