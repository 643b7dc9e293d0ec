/*
 * Finds and reads a data set folder. It may be reached through a link named SetLinkName inside
 * dataDir that points to a subfolder. Open resolves the link, opens that folder and takes a shared
 * flock, retrying while the link moves. Every later file is opened with openat on that descriptor,
 * so a link switch after Open does not change which set is read. The manifest holds one line per
 * file (name, size, CRC-32C) and ends with a CRC of the text above it. ParseManifest checks that
 * trailer, and VerifyManifest compares each listed file with Measure's result.
 */
#include "data/data_set.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "data/crc32c.h"
#include "data/errors.h"
#include "data/messages.h"

namespace orvex {

namespace {

constexpr std::string_view kManifestHeader = "orvex-data-manifest 1\n";
constexpr std::string_view kManifestEnd = "crc32c ";
// Large enough for any sound manifest (eleven short lines).
constexpr std::size_t kMaxManifestBytes = 4096;

[[noreturn]] void ThrowSystemError(int err) {
  throw IoError(std::generic_category().message(err ? err : EIO));
}

bool IsDataFileName(std::string_view name) {
  for (std::string_view n : DataFileNames)
    if (n == name) return true;
  return false;
}

std::string Hex8(std::uint32_t v) {
  char buf[9];
  // Always eight lowercase hex digits, the exact width ParseManifest requires.
  std::snprintf(buf, sizeof buf, "%08x", v);
  return buf;
}

template <typename T>
bool ParseNumber(std::string_view text, T& v, int base) {
  if (text.empty()) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v, base);
  // The whole text must be used up, so "12x" fails. from_chars also rejects a leading blank or
  // plus sign.
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// The link's target; nullopt when there is no link. A real directory of that
// name stands for itself.
std::optional<std::string> CurrentTarget(const std::filesystem::path& dataDir) {
  const std::filesystem::path link = dataDir / SetLinkName;
  struct stat st {};
  // lstat looks at the link itself, not at what it points to.
  if (::lstat(link.c_str(), &st) != 0) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return std::string(SetLinkName);
  if (!S_ISLNK(st.st_mode)) return std::nullopt;
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size());
  // A target that fails to read, or one that may be cut off at 4096 bytes, gives an empty string.
  // Open treats that as a link to nothing (ENOENT).
  if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return std::string();
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

int OpenDirectory(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

std::uint64_t MaxDataFileBytes(std::string_view name) {
  // Upper size limits per file name, built from 65536 ZIP codes, 255-byte names, 256 states and
  // 1000 area codes. For example STATE.DAT is 256 × 257 = 65792. Unknown names give 0.
  constexpr std::uint64_t zips = 65536, names = 255, states = 256, codes = 1000;
  if (name == "STATE.DAT") return states * (names + 2);
  if (name == "CITY.DAT") return zips * (1 + names + 2) + 2 * zips;  // a city per ZIP code at most
  if (name == "CITY.IDX") return 65536 * 7;                             // one record per two-byte beginning
  if (name == "COUNTY.DAT") return zips * (1 + names + 4);
  if (name == "COUNTY.IDX" || name == "AREA.IDX") return 2 * zips + 2 * zips;
  if (name == "ZIPCODE.DAT") return zips * 13;
  if (name == "ZIPCODE.IDX") return codes * 13;
  if (name == "AREA.DAT") return codes * 6;
  if (name == "AREA2.DAT") return zips * 124;  // explanatory lines have no formal count; this is plenty
  if (name == "ZIPVER.DAT") return 65536;
  if (name == "ZIPPOINT.DAT") return zips * 12;
  return 0;
}

std::string ManifestText(const std::vector<ManifestEntry>& entries) {
  std::string text(kManifestHeader);
  for (const ManifestEntry& e : entries) text += e.Name + " " + std::to_string(e.Size) + " " + Hex8(e.Crc) + "\n";
  // The final CRC covers the header and every entry line with its newline, but not the crc line
  // itself.
  text += std::string(kManifestEnd) + Hex8(Crc32c(0, text.data(), text.size())) + "\n";
  return text;
}

std::optional<std::vector<ManifestEntry>> ParseManifest(std::string_view text) {
  if (text.substr(0, kManifestHeader.size()) != kManifestHeader || text.empty() || text.back() != '\n')
    return std::nullopt;
  // Searching back from size-2 skips the final newline and finds the end of the line before the
  // crc line. A text with only the header has no such newline and is rejected.
  const std::size_t endLine = text.rfind('\n', text.size() - 2);
  if (endLine == std::string_view::npos) return std::nullopt;
  const std::string_view body = text.substr(0, endLine + 1);
  std::string_view last = text.substr(endLine + 1);
  // Drops the trailing newline, leaving "crc32c " and the 8 hex digits.
  last.remove_suffix(1);
  std::uint32_t crc = 0;
  if (last.substr(0, kManifestEnd.size()) != kManifestEnd || last.size() != kManifestEnd.size() + 8 ||
      !ParseNumber(last.substr(kManifestEnd.size()), crc, 16) || crc != Crc32c(0, body.data(), body.size()))
    return std::nullopt;
  std::vector<ManifestEntry> entries;
  std::string_view rest = body.substr(kManifestHeader.size());
  // The body always ends in a newline, so find never fails here.
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    rest.remove_prefix(nl + 1);
    // The name runs to the first blank, the CRC follows the last blank, and the size lies between
    // them. A line with only one blank fails. A size with an inner blank fails to parse.
    const std::size_t a = line.find(' '), b = line.rfind(' ');
    if (a == std::string_view::npos || a == b) return std::nullopt;
    ManifestEntry e;
    e.Name = std::string(line.substr(0, a));
    if (!IsDataFileName(e.Name) || !ParseNumber(line.substr(a + 1, b - a - 1), e.Size, 10) ||
        line.size() - b - 1 != 8 || !ParseNumber(line.substr(b + 1), e.Crc, 16))
      return std::nullopt;
    // A name listed twice makes the whole manifest invalid.
    for (const ManifestEntry& seen : entries)
      if (seen.Name == e.Name) return std::nullopt;
    entries.push_back(std::move(e));
  }
  // A manifest with no entry lines gives an empty list.
  return entries;
}

ManifestEntry Measure(int fd, std::string name) {
  ManifestEntry e;
  e.Name = std::move(name);
  std::vector<unsigned char> buf(1 << 16);
  for (std::uint64_t at = 0;;) {
    // pread reads from offset 0 in 64 KiB steps, whatever the descriptor's own position. EINTR
    // retries the same offset.
    const ssize_t n = ::pread(fd, buf.data(), buf.size(), static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowSystemError(errno);
    }
    if (n == 0) break;
    e.Crc = Crc32c(e.Crc, buf.data(), static_cast<std::size_t>(n));
    at += static_cast<std::uint64_t>(n);
    // Size is the number of bytes actually read up to end of file, not what fstat reported.
    e.Size = at;
  }
  return e;
}

DataSetDir DataSetDir::Open(const std::filesystem::path& dataDir) {
  DataSetDir set;
  set.dataDir_ = dataDir;
  // A refresh may switch the link and remove the old set between our look at
  // the link and our lock: retry until the set we hold is still the one named.
  for (int attempt = 0; attempt < 200; ++attempt) {
    const std::optional<std::string> target = CurrentTarget(dataDir);
    // With no link and no folder of that name, the files lie directly in dataDir and generation_
    // stays empty.
    if (!target) {
      set.fd_ = OpenDirectory(dataDir);
      set.openError_ = set.fd_ < 0 ? errno : 0;
      return set;
    }
    const int fd = target->empty() ? -1 : OpenDirectory(dataDir / *target);
    set.openError_ = fd < 0 ? (target->empty() ? ENOENT : errno) : 0;
    if (fd >= 0) {
      // The lock fails without blocking if another process holds it exclusively. Rereading the
      // link after locking proves that the locked folder is still the named one; otherwise the
      // descriptor is closed and the loop retries.
      if (::flock(fd, LOCK_SH | LOCK_NB) == 0 && CurrentTarget(dataDir) == target) {
        set.generation_ = *target;
        set.fd_ = fd;
        return set;
      }
      ::close(fd);
    } else if (CurrentTarget(dataDir) == target) {
      break;  // a link to nothing, not a switch in progress
    }
    // The first 10 attempts only yield. The other 190 wait 5 ms each, about 950 ms at most.
    std::this_thread::sleep_for(std::chrono::milliseconds(attempt < 10 ? 0 : 5));
  }
  // A link that never names a usable set: its files are missing.
  set.generation_ = CurrentTarget(dataDir).value_or(std::string());
  return set;
}

DataSetDir::DataSetDir(DataSetDir&& other) noexcept
    : dataDir_(std::move(other.dataDir_)),
      generation_(std::move(other.generation_)),
      fd_(other.fd_),
      openError_(other.openError_) {
  // The moved-from object gives up its descriptor, so only one destructor closes it.
  other.fd_ = -1;
}

DataSetDir& DataSetDir::operator=(DataSetDir&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    dataDir_ = std::move(other.dataDir_);
    generation_ = std::move(other.generation_);
    fd_ = other.fd_;
    openError_ = other.openError_;
    other.fd_ = -1;
  }
  return *this;
}

DataSetDir::~DataSetDir() {
  if (fd_ >= 0) ::close(fd_);  // also drops the lock
}

bool DataSetDir::IsCurrent() const {
  const std::optional<std::string> target = CurrentTarget(dataDir_);
  // A set opened without a link stays current only while there is still no link.
  return generation_.empty() ? !target.has_value() : target == generation_;
}

std::optional<DataFile> DataSetDir::OpenFile(std::string_view name) const {
  if (fd_ < 0) return std::nullopt;
  // Non-blocking, so that a FIFO of that name cannot hold the program up.
  const int fd = ::openat(fd_, std::string(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    return std::nullopt;
  }
  // A set behind the link is written whole and never changed in place, so
  // its files can be mapped; files lying in the directory itself may be
  // overwritten by hand at any moment and are read through the buffer.
  if (NeedsManifest()) return DataFile::MappedFromStream(f, static_cast<std::uint64_t>(st.st_size));
  return DataFile::FromStream(f, static_cast<std::uint64_t>(st.st_size));
}

std::optional<DataSetDir::Problem> DataSetDir::FileProblem(std::string_view name) const {
  const std::filesystem::path setDir = generation_.empty() ? dataDir_ : dataDir_ / generation_;
  auto problem = [](const std::filesystem::path& path, int error) {
    // The flag is true for ENOENT and ENOTDIR, where the file or a folder on its path is absent,
    // and false for errors such as EACCES.
    return Problem{error == ENOENT || error == ENOTDIR, path.string() + ": " + std::strerror(error)};
  };
  // Without an open folder, the set folder itself is reported with the error that opening it gave.
  if (fd_ < 0) return problem(setDir, openError_ ? openError_ : ENOENT);
  const std::filesystem::path path = setDir / name;
  const int fd = ::openat(fd_, std::string(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return problem(path, errno);
  struct stat st {};
  const int statError = ::fstat(fd, &st) == 0 ? 0 : errno;
  ::close(fd);
  if (statError) return problem(path, statError);
  if (S_ISDIR(st.st_mode)) return problem(path, EISDIR);
  if (!S_ISREG(st.st_mode)) return Problem{false, path.string() + ": not a regular file"};
  return std::nullopt;
}

bool DataSetDir::HasFile(std::string_view name) const {
  struct stat st {};
  // Flag 0 follows links, so a link to a regular file counts.
  return fd_ >= 0 && ::fstatat(fd_, std::string(name).c_str(), &st, 0) == 0 && S_ISREG(st.st_mode);
}

DataSetDir::ManifestKind DataSetDir::Manifest() const {
  const std::string name(ManifestName);
  struct stat st {};
  // Not following links first tells a missing manifest from a dangling link. The dangling link
  // comes out NotRegular, not Missing.
  if (fd_ < 0 || ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return ManifestKind::Missing;
  if (S_ISLNK(st.st_mode) && ::fstatat(fd_, name.c_str(), &st, 0) != 0) return ManifestKind::NotRegular;
  return S_ISREG(st.st_mode) ? ManifestKind::Regular : ManifestKind::NotRegular;
}

std::optional<std::vector<ManifestEntry>> DataSetDir::ReadManifest() const {
  switch (Manifest()) {
    case ManifestKind::Missing:
      // A missing manifest is accepted only where NeedsManifest is false. The empty list then
      // leaves VerifyManifest nothing to check.
      if (NeedsManifest()) return std::nullopt;
      return std::vector<ManifestEntry>{};
    case ManifestKind::NotRegular:
      return std::nullopt;
    case ManifestKind::Regular:
      break;
  }
  std::optional<DataFile> f = OpenFile(ManifestName);
  if (!f) return std::nullopt;  // replaced meanwhile
  // A size beyond the limit is rejected before any byte is read.
  if (f->Size() > kMaxManifestBytes) return std::nullopt;
  std::string text(static_cast<std::size_t>(f->Size()), '\0');
  // A short read means the file changed while it was being read.
  if (f->Read(text.data(), text.size()) != text.size()) return std::nullopt;
  return ParseManifest(text);
}

std::optional<std::string> DataSetDir::VerifyManifest() const {
  const std::optional<std::vector<ManifestEntry>> entries = ReadManifest();
  if (!entries) return std::string(msg::ManifestDamaged);
  for (const ManifestEntry& want : *entries) {
    const int fd = fd_ < 0 ? -1 : ::openat(fd_, want.Name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // Listed files that cannot be opened, or that are not regular, are skipped here rather than
    // reported as damaged.
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      continue;
    }
    // A size that differs already proves damage, so the file is not read.
    if (static_cast<std::uint64_t>(st.st_size) != want.Size) {
      ::close(fd);
      return msg::DataFileDamaged(want.Name);
    }
    ManifestEntry got;
    try {
      got = Measure(fd, want.Name);
    } catch (...) {
      ::close(fd);
      // Measure can throw IoError. The descriptor is closed before the error is passed on.
      throw;
    }
    ::close(fd);
    if (got != want) return msg::DataFileDamaged(want.Name);
  }
  return std::nullopt;
}

}  // namespace orvex
