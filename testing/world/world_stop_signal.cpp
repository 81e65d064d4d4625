#include "testing/world/world_stop_signal.h"

#include "testing/world/world_network.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

namespace korvel::testing::world {

namespace {

// The handler only passes the signal on to the remover's thread: the removal runs
// processes and waits for them, which no signal handler may do.
int gSignalPipe[2] = {-1, -1};
pid_t gOwner = 0;

void onStopSignal(int signal) {
  if (::getpid() != gOwner) {
    // A forked child between its fork and its exec: the signal's own action.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  (void)!::write(gSignalPipe[1], &number, 1);
  errno = saved;
}

}  // namespace

void removeWorldOnStopSignal(const WorldSettings& settings) {
  if (gOwner != 0) return;
  if (::pipe2(gSignalPipe, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "a stop signal will leave the world behind: %s\n", std::strerror(errno));
    return;
  }
  gOwner = ::getpid();
  std::thread([settings] {
    unsigned char number = 0;
    ssize_t got = 0;
    do {
      got = ::read(gSignalPipe[0], &number, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1) return;
    std::fprintf(stderr, "%s, removing the world\n", strsignal(number));
    WorldNetwork::sweep(settings);
    std::error_code ignored;
    std::filesystem::remove_all(settings.workFolder(), ignored);
    std::fflush(nullptr);
    ::_exit(128 + number);
  }).detach();
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace korvel::testing::world
