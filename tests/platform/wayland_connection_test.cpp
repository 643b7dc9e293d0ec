// Our own connection to a Wayland compositor against compositors that do not
// answer as they should: every wait on them ends, with the failure told.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "platform/wayland/wayland_connection.h"

namespace orvex::platform {
namespace {

// A listening socket where a compositor's would be; what happens to the
// connections made to it is up to the case.
class FakeCompositor {
 public:
  explicit FakeCompositor(const QString& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.toLocal8Bit().constData());
    ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0;
  }
  ~FakeCompositor() {
    if (hangUp_.joinable()) hangUp_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return ok_; }
  // Takes the next connection and closes it at once.
  void hangUpOnNext() {
    hangUp_ = std::thread([fd = fd_] {
      const int c = ::accept(fd, nullptr, nullptr);
      if (c >= 0) ::close(c);
    });
  }

 private:
  int fd_;
  bool ok_ = false;
  std::thread hangUp_;
};

TEST(WaylandConnection, ACompositorThatDoesNotAnswerCannotHangTheProgram) {
  struct Case {
    const char* name;
    bool hangUp;  // otherwise the connection is taken by the backlog and never answered
  };
  const Case cases[] = {{"silent", false}, {"hangs up", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath("wayland-silent");
    FakeCompositor compositor(path);
    ASSERT_TRUE(compositor.ok());
    if (c.hangUp) compositor.hangUpOnNext();
    qputenv("WAYLAND_DISPLAY", path.toLocal8Bit());
    auto connected = std::async(std::launch::async, [] { return WaylandConnection::connect() != nullptr; });
    // Well past the connection's own bound: a wait without one never ends.
    if (connected.wait_for(std::chrono::milliseconds(WaylandConnection::RoundtripTimeoutMs * 6)) !=
        std::future_status::ready) {
      ADD_FAILURE() << "connecting still waits on the compositor";
      std::_Exit(1);  // the waiting thread cannot be ended otherwise
    }
    EXPECT_FALSE(connected.get());
  }
}

}  // namespace
}  // namespace orvex::platform
