#include "platform/posix/lock_file_objects.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace orvex::platform {
namespace {

// Makes (or accepts) a private folder that is ours: a folder planted by
// someone else in /tmp, or a symbolic link, is refused.
bool ensurePrivateDir(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
  return true;
}

// The runtime folder itself is the session's: used when it is a real folder
// of ours, never changed.
bool ownedDir(const char* dir) {
  struct stat st {};
  return ::lstat(dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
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

LockFileObjects::LockFileObjects(std::string dir) {
  if (dir.empty()) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && ownedDir(runtime)) {
      dir = std::string(runtime) + "/orvex";
    } else {
      dir = "/tmp/orvex-" + std::to_string(::getuid());
    }
  }
  if (ensurePrivateDir(dir)) dir_ = std::move(dir);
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
  Fd guard(::open((base + ".guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (guard.get() < 0 || flockRetry(guard.get(), LOCK_EX) != 0) return nullptr;

  int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
  Fd fd(::open((base + ".lock").c_str(), flags, 0600));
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
