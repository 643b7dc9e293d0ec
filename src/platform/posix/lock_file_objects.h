#pragma once
// Named objects as lock files held by flock(2). The kernel drops a process's
// flock locks when the process ends however it ends, so a name is never left
// taken by a dead process even though its file stays behind.
#include <string>
#include <vector>

#include "platform/named_objects.h"

namespace orvex::platform {

class LockFileObjects : public NamedObjects {
 public:
  // dir: where the lock files live; empty picks the first of defaultDirs()
  // that is, or can be made, a private folder of ours. The folder is made
  // private (0700); one that is not ours, or a link, is never used.
  explicit LockFileObjects(std::string dir = {});

  // In order: $XDG_RUNTIME_DIR/orvex when that is a folder of ours;
  // ${TMPDIR:-/tmp}/orvex-UID; and, since another user can plant a folder or
  // link of that name in a shared /tmp first, ${XDG_CACHE_HOME:-~/.cache}/
  // orvex/run-HOST, which nobody else can.
  static std::vector<std::string> defaultDirs();

  std::unique_ptr<NamedObject> open(const std::string& name) override;
  std::unique_ptr<NamedObject> create(const std::string& name, std::size_t size) override;

  // The folder in use; empty when it could not be made safe to use.
  const std::string& dir() const { return dir_; }

 private:
  std::unique_ptr<NamedObject> acquire(const std::string& name, std::size_t size, bool create);
  std::string dir_;
};

}  // namespace orvex::platform
