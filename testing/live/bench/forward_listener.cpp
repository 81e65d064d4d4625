/*
 * Accepts loopback connections on one thread and spawns a program for each, with a further thread
 * per program that reaps it and records its CPU time. The runs are kept in accept order and are
 * never removed, so an index stays valid for the listener's life. The mutex guards them, and the
 * condition variable wakes callers waiting for a run to end.
 */
#include "testing/live/bench/forward_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "testing/live/live_support.h"

extern char** environ;

namespace korvel::testing::live {

using runtime::Error;
using runtime::ErrorKind;

runtime::Result<std::unique_ptr<ForwardListener>> ForwardListener::start(const netns::NetworkNamespace& ns,
                                                                         std::vector<std::string> argv) {
  if (argv.empty()) return Error::make(ErrorKind::invalidArgument, "no program to run");
  std::unique_ptr<ForwardListener> listener(new ForwardListener());
  listener->_ip = ipTool();
  listener->_namespace = ns.name();
  listener->_argv = std::move(argv);
  auto fd = ns.socket(AF_INET, SOCK_STREAM);
  if (!fd) return fd.error();
  // Stored before the calls that can fail, so that the destructor closes the socket on an early
  // return.
  listener->_listenFd = *fd;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // The port in the zeroed address is 0, so the kernel picks a free one, and getsockname reads it
  // back.
  if (::bind(*fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(*fd, 16) != 0 ||
      ::getsockname(*fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return Error::make(ErrorKind::other, std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno));
  }
  listener->_port = ntohs(address.sin_port);
  // The raw pointer stays good because the object is on the heap and its destructor joins this
  // thread.
  listener->_acceptor = std::thread([self = listener.get()] { self->acceptLoop(); });
  return listener;
}

ForwardListener::~ForwardListener() {
  _stopping = true;
  // The acceptor goes first: once it has ended, no run or waiter can be added behind the loop
  // below.
  if (_acceptor.joinable()) _acceptor.join();
  if (_listenFd >= 0) ::close(_listenFd);
  std::vector<std::thread> waiters;
  {
    std::lock_guard lock(_mutex);
    for (const Run& run : _runs) {
      if (!run.ended && run.pid > 0) ::kill(run.pid, SIGTERM);
    }
    // Taken out under the lock but joined after it is released, because each waiter needs the
    // mutex to record its result and would otherwise deadlock with the join.
    waiters.swap(_waiters);
  }
  for (std::thread& waiter : waiters) waiter.join();
}

// Counts connections whose program failed to start as well.
std::size_t ForwardListener::accepted() const {
  std::lock_guard lock(_mutex);
  return _runs.size();
}

std::optional<double> ForwardListener::waitCpu(std::size_t index, std::chrono::milliseconds limit) {
  std::unique_lock lock(_mutex);
  // The index is checked first, as that connection may not have arrived yet. A failed spawn is
  // marked ended with pid -1, so its caller gets nullopt without sitting out the limit.
  const bool ended = _changed.wait_for(lock, limit, [&] { return index < _runs.size() && _runs[index].ended; });
  if (!ended || _runs[index].pid <= 0) return std::nullopt;
  return _runs[index].cpu;
}

void ForwardListener::acceptLoop() {
  while (!_stopping.load()) {
    pollfd ready{_listenFd, POLLIN, 0};
    // The timeout bounds how long a stop goes unnoticed to about 200 ms.
    if (::poll(&ready, 1, 200) <= 0) continue;
    // The flag keeps this descriptor from staying open in the program; the copies dup2 makes on 0
    // and 1 do not inherit it.
    const int connection = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    serve(connection);
  }
}

void ForwardListener::serve(int connection) {
  // ip netns exec enters the namespace and execs the program: one process from start to end.
  std::vector<std::string> words{_ip, "netns", "exec", _namespace};
  words.insert(words.end(), _argv.begin(), _argv.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, connection, 0);
  posix_spawn_file_actions_adddup2(&actions, connection, 1);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(connection);
  std::lock_guard lock(_mutex);
  const std::size_t index = _runs.size();
  _runs.push_back({.pid = spawned == 0 ? pid : -1, .ended = spawned != 0});
  _changed.notify_all();
  if (spawned != 0) return;
  // The waiter keeps an index, not a reference, since a later push_back can move the runs.
  _waiters.emplace_back([this, pid, index] {
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    std::lock_guard done(_mutex);
    _runs[index].ended = true;
    // 1.25 s of user time and 0.5 s of system time are kept as 1.75.
    _runs[index].cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    _changed.notify_all();
  });
}

}  // namespace korvel::testing::live
