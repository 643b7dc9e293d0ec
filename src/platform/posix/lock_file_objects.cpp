#include "platform/posix/lock_file_objects.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/xdg_dirs.h"

namespace orvex::platform {
namespace {

// Makes (or accepts) a private folder that is ours. Checked with lstat, so a
// folder that another user planted under our name, a symbolic link or a
// plain file there is refused, never used or changed.
bool ensurePrivateDir(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
  return true;
}

// mkdir -p for the folders above a private folder; they may already exist
// in any form the user chose (a link to another disk, say).
void makeParents(const std::string& dir) {
  for (auto slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1))
    ::mkdir(dir.substr(0, slash).c_str(), 0700);
}

// The runtime folder itself is the session's: used when it is a real folder
// of ours, never changed.
bool ownedDir(const char* dir) {
  struct stat st {};
  return ::lstat(dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

std::string absoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? value : "";
}

std::string hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
  std::string host = name;
  for (char& c : host)
    if (c == '/') c = '_';
  return host;
}

bool validName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { if (fd_ >= 0) ::close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { int f = fd_; fd_ = -1; return f; }

 private:
  int fd_;
};

// Opens (or creates) one of our files in the folder. A symbolic link or a
// file that is not ours there (planted before the folder was made private)
// is removed and the file made anew, so it cannot hold our names hostage.
int openOwned(const std::string& path, int flags) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0 && errno != ELOOP) return -1;
    if (fd >= 0) {
      struct stat st {};
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) return fd;
      ::close(fd);
    }
    if (::unlink(path.c_str()) != 0) return -1;
  }
  return -1;
}

int flockRetry(int fd, int op) {
  int r;
  do r = ::flock(fd, op); while (r != 0 && errno == EINTR);
  return r;
}

class LockFileObject : public NamedObject {
 public:
  LockFileObject(int fd, bool existed, void* map, std::size_t size)
      : fd_(fd), existed_(existed), map_(map), size_(size) {}
  ~LockFileObject() override {
    if (map_) ::munmap(map_, size_);
    ::close(fd_);  // drops our shared lock
  }
  bool alreadyExisted() const override { return existed_; }
  std::span<std::byte> memory() override {
    return {static_cast<std::byte*>(map_), map_ ? size_ : 0};
  }

 private:
  int fd_;
  bool existed_;
  void* map_;
  std::size_t size_;
};

}  // namespace

std::vector<std::string> LockFileObjects::defaultDirs() {
  std::vector<std::string> dirs;
  const std::string runtime = absoluteEnv("XDG_RUNTIME_DIR");
  if (!runtime.empty() && ownedDir(runtime.c_str())) dirs.push_back(runtime + "/orvex");
  std::string tmp = absoluteEnv("TMPDIR");
  dirs.push_back((tmp.empty() ? std::string("/tmp") : tmp) + "/orvex-" + std::to_string(::getuid()));
  const std::string cache = XdgBaseDir("XDG_CACHE_HOME", ".cache");
  // A home shared between machines must not share a running instance.
  if (!cache.empty()) dirs.push_back(cache + "/orvex/run-" + hostName());
  return dirs;
}

LockFileObjects::LockFileObjects(std::string dir) {
  if (!dir.empty()) {
    if (ensurePrivateDir(dir)) dir_ = std::move(dir);
    return;
  }
  for (const std::string& candidate : defaultDirs()) {
    makeParents(candidate);
    if (ensurePrivateDir(candidate)) {
      dir_ = candidate;
      return;
    }
  }
}

std::unique_ptr<NamedObject> LockFileObjects::open(const std::string& name) {
  return acquire(name, 0, false);
}

std::unique_ptr<NamedObject> LockFileObjects::create(const std::string& name, std::size_t size) {
  return acquire(name, size, true);
}

// Every holder keeps a shared lock on NAME.lock. Whether anybody holds the name
// is learnt by trying an exclusive lock; the test and the taking of the shared
// lock happen under an exclusive lock on NAME.guard, so that two processes
// cannot both find the name free.
std::unique_ptr<NamedObject> LockFileObjects::acquire(const std::string& name, std::size_t size,
                                                      bool create) {
  if (dir_.empty() || !validName(name)) return nullptr;
  const std::string base = dir_ + "/" + name;
  Fd guard(openOwned(base + ".guard", O_RDWR | O_CREAT));
  if (guard.get() < 0 || flockRetry(guard.get(), LOCK_EX) != 0) return nullptr;

  Fd fd(openOwned(base + ".lock", O_RDWR | (create ? O_CREAT : 0)));
  if (fd.get() < 0) return nullptr;  // never created: nobody holds it

  bool existed;
  if (flockRetry(fd.get(), LOCK_EX | LOCK_NB) == 0) {
    existed = false;  // the file is a leftover or new: nobody holds the name
    if (!create) return nullptr;
    // A fresh object starts zeroed, whatever a dead holder left in the file.
    if (::ftruncate(fd.get(), 0) != 0 || ::ftruncate(fd.get(), static_cast<off_t>(size)) != 0)
      return nullptr;
  } else if (errno == EWOULDBLOCK) {
    existed = true;
  } else {
    return nullptr;
  }
  if (flockRetry(fd.get(), LOCK_SH) != 0) return nullptr;

  void* map = nullptr;
  std::size_t mapSize = 0;
  if (existed) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return nullptr;
    mapSize = static_cast<std::size_t>(st.st_size);
  } else {
    mapSize = size;
  }
  if (mapSize > 0) {
    map = ::mmap(nullptr, mapSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
    if (map == MAP_FAILED) return nullptr;
  }
  return std::make_unique<LockFileObject>(fd.release(), existed, map, mapSize);
}

}  // namespace orvex::platform
