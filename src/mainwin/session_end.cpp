#include "mainwin/session_end.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace orvex {
namespace {

constexpr int Signals[] = {SIGTERM, SIGHUP, SIGINT};
int pipeFds[2] = {-1, -1};  // written by the handler, read in the event loop
struct sigaction previous[3];

void OnSignal(int sig) {
  const int saved = errno;
  const unsigned char b = static_cast<unsigned char>(sig);
  // Non-blocking: a full pipe already holds a request.
  [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &b, 1);
  errno = saved;
}

std::function<void()>& LastChance() {
  static std::function<void()> step;
  return step;
}

void RunLastChance() {
  // Taken out first: a second exit from inside the step must not run it again.
  std::function<void()> step = std::move(LastChance());
  LastChance() = nullptr;
  if (step) step();
}

}  // namespace

TSessionEnd::TSessionEnd(QObject* parent) : QObject(parent) {
  static const bool registered = std::atexit(RunLastChance) == 0;
  (void)registered;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeFds) != 0) {
    pipeFds[0] = pipeFds[1] = -1;
    return;  // the default actions stay: better than signals lost unseen
  }
  notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TSessionEnd::Drain);
  for (std::size_t i = 0; i < std::size(Signals); ++i) {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(Signals[i], &sa, &previous[i]);
  }
}

TSessionEnd::~TSessionEnd() {
  if (pipeFds[0] < 0) return;
  for (std::size_t i = 0; i < std::size(Signals); ++i) ::sigaction(Signals[i], &previous[i], nullptr);
  delete notifier_;
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
}

void ReportUnattended(const std::string& text) {
  std::fprintf(stderr, "orvex: %s\n", text.c_str());
  std::fflush(stderr);
  ::openlog("orvex", LOG_PID, LOG_USER);
  ::syslog(LOG_ERR, "%s", text.c_str());
  ::closelog();
}

void TSessionEnd::SetLastChance(std::function<void()> step) { LastChance() = std::move(step); }

void TSessionEnd::Drain() {
  unsigned char b = 0;
  int last = 0;
  while (::read(pipeFds[0], &b, 1) == 1) last = b;
  if (last) emit Requested(last);
}

}  // namespace orvex
