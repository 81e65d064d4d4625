/*
 * Opens benchmark connections by starting one ssh client per connection, with one end of a socket
 * pair as its input and output, and handing the other end to the caller. The children are kept in
 * a list shared by the opener's copies, which each open trims and whose destructor waits for the
 * rest.
 */
#include "testing/live/bench/ssh_stdio_opener.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace korvel::testing::live {

using runtime::Error;
using runtime::ErrorKind;

namespace {

Error failure(const std::string& what) { return Error::make(ErrorKind::other, what); }

// The `ssh -W` clients started so far and not yet reaped.
class Clients {
 public:
  ~Clients() {
    // Each ends with its channel; one still waiting a while after its socket closed is stopped.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (reap() > 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Locked after the loop, because reap() takes this same non-recursive mutex itself.
    std::lock_guard lock(_mutex);
    for (pid_t pid : _pids) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }

  void add(pid_t pid) {
    std::lock_guard lock(_mutex);
    _pids.push_back(pid);
  }

  // Reaps those that ended; how many still run.
  std::size_t reap() {
    std::lock_guard lock(_mutex);
    // WNOHANG returns 0 for a child still running, which therefore stays listed.
    std::erase_if(_pids, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == pid; });
    return _pids.size();
  }

 private:
  std::mutex _mutex;
  std::vector<pid_t> _pids;
};

}  // namespace

BenchOpener sshStdioOpener(std::string sshPath, std::string controlPath, std::string address, BenchPorts ports) {
  auto clients = std::make_shared<Clients>();
  return [sshPath = std::move(sshPath), controlPath = std::move(controlPath), address = std::move(address),
          ports = std::move(ports), clients](BenchService service) -> runtime::Result<int> {
    clients->reap();
    int pair[2];
    // Close-on-exec keeps the client from inheriting pair[0]; holding that end itself, it would
    // never see its input end when the caller closes. The dup2 copies on 0 and 1 do not carry the
    // flag.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      return failure(std::string("socketpair: ") + std::strerror(errno));
    }
    const std::string target = address + ":" + std::to_string(ports(service));
    // The master knows the node; the host name here only names the control socket's peer.
    std::vector<std::string> words{sshPath, "-F", "/dev/null", "-S", controlPath, "-o", "ControlMaster=no",
                                   "-o", "LogLevel=ERROR", "-W", target, "node"};
    // These pointers reach into `words`, which must stay unchanged until the spawn returns.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, and does not search PATH.
    // Afterwards the parent drops its copy of pair[1], or reads on pair[0] would not end when the
    // client exits.
    const int spawned = ::posix_spawn(&pid, sshPath.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pair[1]);
    if (spawned != 0) {
      ::close(pair[0]);
      return failure("cannot start " + sshPath + ": " + std::strerror(spawned));
    }
    clients->add(pid);
    // The caller owns this descriptor, and closing it is what lets the client finish.
    return pair[0];
  };
}

}  // namespace korvel::testing::live
