/*
 * Starts a program through `ip netns exec` and owns its process until it is reaped. endsWithin()
 * does the waiting for running(), the destructor and outside callers, and _reaped records that the
 * pid is no longer ours to signal.
 */
#include "testing/world/namespace_daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

namespace korvel::testing::world {

using runtime::Error;
using runtime::ErrorKind;

namespace {

constexpr const char* kIp = "/usr/sbin/ip";
constexpr auto kGrace = std::chrono::seconds(5);

}  // namespace

runtime::Result<std::unique_ptr<NamespaceDaemon>> NamespaceDaemon::start(const netns::NetworkNamespace& ns,
                                                                          const std::vector<std::string>& argv) {
  std::vector<std::string> args{kIp, "netns", "exec", ns.name()};
  args.insert(args.end(), argv.begin(), argv.end());
  std::vector<char*> pointers;
  // These point into the strings of args, which must not change or go before posix_spawn()
  // returns.
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  std::string path = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
  char* env[] = {path.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, kIp, &actions, nullptr, pointers.data(), env);
  posix_spawn_file_actions_destroy(&actions);
  // Only a failure to start `ip` itself shows here; a missing program or namespace shows later, as
  // a process that soon ended.
  if (rc != 0) return Error::make(ErrorKind::other, "cannot start " + argv.front() + " in " + ns.name());
  return std::unique_ptr<NamespaceDaemon>(new NamespaceDaemon(pid));
}

bool NamespaceDaemon::endsWithin(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!_reaped) {
    int status = 0;
    const pid_t r = ::waitpid(_pid, &status, WNOHANG);
    // An error from waitpid() counts as ended too, so the destructor never signals a pid that may
    // since belong to another process. The clock is read after this, so a limit of 0 still checks
    // once.
    if (r == _pid || r < 0) {
      _reaped = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool NamespaceDaemon::running() { return !endsWithin(std::chrono::milliseconds(0)); }

NamespaceDaemon::~NamespaceDaemon() {
  if (_reaped) return;
  ::kill(_pid, SIGTERM);
  if (!endsWithin(kGrace)) {
    ::kill(_pid, SIGKILL);
    endsWithin(kGrace);
  }
}

}  // namespace korvel::testing::world
