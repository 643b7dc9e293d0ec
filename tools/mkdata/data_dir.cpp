// Writing a data set into a data directory, and reading one back for --check.
//
// A set is written whole into a directory of its own and then put in use by
// switching the link DIR/data with one rename(2), so that a reader (the
// program, orvex-query) sees the old set or the new one and never a mix, and
// orvex-mkdata killed at any step leaves one of the two complete. Old sets are
// removed only when no reader holds them (see data/data_set.h).
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "data/crc32c.h"
#include "data/data_set.h"
#include "mkdata.h"

namespace orvex::mkdata {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNewPrefix = ".data.new-";
constexpr std::string_view kOldPrefix = ".data.old-";
constexpr std::string_view kLinkPrefix = ".data.link-";

// Each step that changes the directory. ORVEX_MKDATA_EXIT_AT_STEP=N ends the
// process at once before step N, as a kill would, so that tests can stop it
// at every step in turn.
void Step() {
  static int count = 0;
  static const long exitAt = [] {
    const char* v = std::getenv("ORVEX_MKDATA_EXIT_AT_STEP");
    return v ? std::strtol(v, nullptr, 10) : 0L;
  }();
  if (++count == exitAt) ::_exit(86);
}

[[noreturn]] void Fail(const fs::path& path, const std::string& what, int err) {
  throw std::runtime_error(path.string() + ": " + what + ": " + std::strerror(err));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

void SyncDir(const fs::path& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

void WriteFileSynced(const fs::path& path, const std::string& bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.get() < 0) Fail(path, "cannot be created", errno);
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::write(fd.get(), bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(path, "cannot be written", n < 0 ? errno : ENOSPC);
    at += static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) Fail(path, "cannot be written", errno);
}

std::string Hex8(std::uint32_t v) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", v);
  return buf;
}

std::optional<std::string> LinkTarget(const fs::path& link) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(link, ec))) return std::nullopt;
  fs::path target = fs::read_symlink(link, ec);
  if (ec) return std::nullopt;
  return target.string();
}

// How long a refresh waits for readers of a superseded set to let go. A
// query holds its set for milliseconds, so the set goes with this refresh; a
// running program holds it until its next search, and the next refresh
// removes it then.
constexpr auto kReaderGrace = std::chrono::seconds(2);

// Takes the directory's lock as no reader holds it, waiting until deadline.
bool LockUnheld(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Removes a directory of ours when no one holds it: first renamed out of the
// way, so that a removal cut short never looks like a data set.
void RemoveUnheld(const fs::path& outDir, const fs::path& dir, bool rename,
                  std::chrono::steady_clock::time_point deadline) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0 || !LockUnheld(fd.get(), deadline)) return;  // a reader still uses it
  fs::path doomed = dir;
  std::error_code ec;
  if (rename) {
    doomed = outDir / (std::string(kOldPrefix) + std::to_string(::getpid()) + "-" + dir.filename().string());
    Step();
    fs::rename(dir, doomed, ec);
    if (ec) return;
  }
  Step();
  fs::remove_all(doomed, ec);
}

bool StartsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Only names this tool gives its sets ("data.1a2b3c4d", "data.1a2b3c4d-2"),
// so that no other directory that happens to begin with "data." is touched.
bool IsSetName(const std::string& name) {
  if (!StartsWith(name, SetDirPrefix) || name.size() < SetDirPrefix.size() + 8) return false;
  for (std::size_t i = SetDirPrefix.size(); i < SetDirPrefix.size() + 8; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  const std::string rest = name.substr(SetDirPrefix.size() + 8);
  if (rest.empty()) return true;
  if (rest.size() < 2 || rest[0] != '-') return false;
  for (std::size_t i = 1; i < rest.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return false;
  return true;
}

// Sets no longer in use and the remains of runs that were stopped.
void RemoveOldSets(const fs::path& outDir, const std::string& current) {
  std::error_code ec;
  std::vector<fs::path> sets, remains;
  for (const auto& entry : fs::directory_iterator(outDir, ec)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory(ec) || entry.is_symlink(ec)) continue;
    if (IsSetName(name) && name != current) sets.push_back(entry.path());
    if (StartsWith(name, kNewPrefix) || StartsWith(name, kOldPrefix)) remains.push_back(entry.path());
  }
  const auto deadline = std::chrono::steady_clock::now() + kReaderGrace;
  for (const auto& p : remains) RemoveUnheld(outDir, p, false, deadline);
  for (const auto& p : sets) RemoveUnheld(outDir, p, true, deadline);
  for (const auto& entry : fs::directory_iterator(outDir, ec)) {
    const std::string name = entry.path().filename().string();
    if (StartsWith(name, kLinkPrefix) && entry.is_symlink(ec)) fs::remove(entry.path(), ec);
  }
}

}  // namespace

void WriteDataDir(const DataFiles& files, const fs::path& outDir) {
  fs::create_directories(outDir);
  const fs::path link = outDir / SetLinkName;
  std::error_code ec;
  const fs::file_status linkStatus = fs::symlink_status(link, ec);
  if (fs::exists(linkStatus) && !fs::is_symlink(linkStatus))
    throw std::runtime_error(link.string() + ": exists and is not the link to a data set; nothing was written");
  for (const auto& [name, bytes] : files)
    if (MaxDataFileBytes(name) == 0) throw std::runtime_error(name + ": not a data file name");

  // One writer at a time: a second one waits here.
  Fd lock(::open(outDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX) != 0) Fail(outDir, "cannot be locked", errno);

  std::vector<ManifestEntry> entries;
  for (const auto& [name, bytes] : files) entries.push_back({name, bytes.size(), Crc32c(0, bytes.data(), bytes.size())});
  const std::string manifest = ManifestText(entries);

  std::random_device rd;
  const fs::path tmp = outDir / (std::string(kNewPrefix) + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  Step();
  if (!fs::create_directory(tmp)) throw std::runtime_error(tmp.string() + ": already exists");
  fs::path placed;
  try {
    for (const auto& [name, bytes] : files) {
      Step();
      WriteFileSynced(tmp / name, bytes);
    }
    // The manifest last: a set directory with a manifest is complete.
    Step();
    WriteFileSynced(tmp / ManifestName, manifest);
    SyncDir(tmp);

    // The set's name comes from its manifest; the same set compiled again
    // keeps its name.
    const std::string base = std::string(SetDirPrefix) + Hex8(Crc32c(0, manifest.data(), manifest.size()));
    const std::optional<std::string> current = LinkTarget(link);
    std::string name = base;
    for (int n = 2; fs::exists(fs::symlink_status(outDir / name, ec)) && name != current; ++n)
      name = base + "-" + std::to_string(n);
    if (current && name == *current) {
      // In use already, unless it was damaged since: then it is replaced below under a new name.
      DataSetDir same = DataSetDir::Open(outDir);
      const auto had = same.ReadManifest();
      if (same.Generation() == name && had && *had == entries && !same.VerifyManifest()) {
        fs::remove_all(tmp, ec);
        RemoveOldSets(outDir, name);
        return;
      }
      for (int n = 2; fs::exists(fs::symlink_status(outDir / name, ec)); ++n) name = base + "-" + std::to_string(n);
    }
    Step();
    fs::rename(tmp, outDir / name);
    placed = outDir / name;
    SyncDir(outDir);

    const fs::path newLink = outDir / (std::string(kLinkPrefix) + std::to_string(::getpid()));
    fs::remove(newLink, ec);
    Step();
    fs::create_directory_symlink(name, newLink);
    // The switch: one rename(2) replaces the link.
    Step();
    fs::rename(newLink, link);
    SyncDir(outDir);

    // Files of the layout before sets had their own directory.
    for (std::string_view old : DataFileNames) {
      const fs::path p = outDir / old;
      if (fs::is_regular_file(fs::symlink_status(p, ec))) {
        Step();
        fs::remove(p, ec);
      }
    }
    RemoveOldSets(outDir, name);
  } catch (...) {
    // Before the switch nothing the readers see has changed: drop what was written.
    if (!placed.empty() && LinkTarget(link) != placed.filename().string()) fs::remove_all(placed, ec);
    fs::remove_all(tmp, ec);
    throw;
  }
}

DataFiles ReadDataDir(const fs::path& dir, std::vector<std::string>* problems) {
  const DataSetDir set = DataSetDir::Open(dir);
  DataFiles files;
  for (std::string_view name : DataFileNames) {
    std::optional<DataFile> f = set.OpenFile(name);
    if (!f) continue;  // reported as missing
    const std::uint64_t limit = MaxDataFileBytes(name);
    if (f->Size() > limit) {
      // Not read: a sound file of this kind cannot be that large.
      if (problems)
        problems->push_back(std::string(name) + ": " + std::to_string(f->Size()) + " bytes, more than the " +
                            std::to_string(limit) + " any data set can have; not read");
      continue;
    }
    std::string bytes(static_cast<std::size_t>(f->Size()), '\0');
    bytes.resize(f->Read(bytes.data(), bytes.size()));
    files[std::string(name)] = std::move(bytes);
  }
  return files;
}

std::vector<std::string> CheckManifest(const fs::path& dir, bool& hasManifest) {
  const DataSetDir set = DataSetDir::Open(dir);
  const std::string manifest(ManifestName);
  hasManifest = false;
  switch (set.Manifest()) {
    case DataSetDir::ManifestKind::Missing:
      if (set.NeedsManifest())
        return {manifest + ": missing (a data set in use through the link " + std::string(SetLinkName) +
                " always has one)"};
      return {};
    case DataSetDir::ManifestKind::NotRegular:
      return {manifest + ": not a regular file"};
    case DataSetDir::ManifestKind::Regular:
      break;
  }
  hasManifest = true;
  std::vector<std::string> problems;
  const auto entries = set.ReadManifest();
  if (!entries) return {manifest + ": damaged (its own checksum or a line does not read)"};
  for (std::string_view name : DataFileNames) {
    bool listed = false;
    for (const auto& e : *entries) listed = listed || e.Name == name;
    if (!listed && set.HasFile(name)) problems.push_back(std::string(name) + ": not listed in the manifest");
  }
  for (const ManifestEntry& want : *entries) {
    std::optional<DataFile> f = set.OpenFile(want.Name);
    if (!f) {
      problems.push_back(want.Name + ": listed in the manifest but missing");
      continue;
    }
    if (f->Size() != want.Size) {
      problems.push_back(want.Name + ": " + std::to_string(f->Size()) + " bytes; the manifest lists " +
                         std::to_string(want.Size));
      continue;
    }
    // Read in bounded pieces, whatever the size of the file.
    ManifestEntry got{want.Name, 0, 0};
    std::vector<unsigned char> buf(1 << 16);
    for (std::size_t n; (n = f->Read(buf.data(), buf.size())) > 0;) {
      got.Crc = Crc32c(got.Crc, buf.data(), n);
      got.Size += n;
    }
    if (got.Size != want.Size)
      problems.push_back(want.Name + ": " + std::to_string(got.Size) + " bytes; the manifest lists " +
                         std::to_string(want.Size));
    else if (got.Crc != want.Crc)
      problems.push_back(want.Name + ": its CRC-32C is " + Hex8(got.Crc) + "; the manifest lists " +
                         Hex8(want.Crc) + " (the file has been changed or damaged)");
  }
  return problems;
}

}  // namespace orvex::mkdata
