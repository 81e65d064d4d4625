/*
 * Starts openvpn as a child, follows it over its management socket and keeps the device's DNS in
 * step with the tunnel. runOpenVpn forks, connectManagement waits for the socket, and followTunnel
 * feeds each line to TunnelEvents and acts on the event until the socket closes. Only then is the
 * child reaped and the earlier DNS put back. The signal handler shares nothing with this path but
 * the child's process id.
 */
#include "platform/win/tools/linux/openvpn/openvpn_child.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/win/tools/linux/openvpn/pushed_dns.h"
#include "platform/win/tools/linux/openvpn/tunnel_events.h"
#include "platform/win/tools/linux/tunnel_dns.h"

namespace korvel::platform::win::tools {

namespace {

using namespace std::chrono_literals;

// With a pause of 50 ms between tries, this allows about 200 of them.
constexpr auto kSocketWait = 10s;

// Of a type a signal handler may read while the main flow writes it. Zero means there is no child
// yet.
volatile sig_atomic_t childProcess = 0;

void passOn(int signal) {
  // The check matters because kill with 0 would signal this program's own process group, and with
  // -1 every process it may reach.
  if (childProcess > 0) ::kill(static_cast<pid_t>(childProcess), signal);
}

void say(const std::string& line) { std::fprintf(stderr, "openvpn.exe: %s\n", line.c_str()); }

// A folder of this program's alone (0700) for the management socket, removed with it.
class SocketFolder {
 public:
  SocketFolder() {
    for (const char* base : {"/run", "/tmp"}) {
      // mkdtemp writes the final name over the six X in place, so the string must be one of its
      // own for each try.
      std::string folder = std::string(base) + "/korvel-openvpn-XXXXXX";
      if (::mkdtemp(folder.data()) != nullptr) {
        _folder = folder;
        return;
      }
    }
  }
  ~SocketFolder() {
    std::error_code ignored;
    if (!_folder.empty()) std::filesystem::remove_all(_folder, ignored);
  }
  bool made() const { return !_folder.empty(); }
  std::string socket() const { return _folder + "/management.sock"; }

 private:
  std::string _folder;
};

// Connects to openvpn's management socket once it is there; -1 when openvpn ended first or
// it did not appear in time.
int connectManagement(const std::string& path, pid_t child) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its closing zero. Under /run it has 42 characters, well within the 108
  // bytes Linux gives sun_path.
  if (path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const auto end = std::chrono::steady_clock::now() + kSocketWait;
  while (std::chrono::steady_clock::now() < end) {
    siginfo_t ended{};
    // With WNOHANG a running child leaves si_pid at the zero set above. WNOWAIT leaves an ended
    // child unreaped, so that waitpid in runOpenVpn still gets its exit status.
    if (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0) {
      return -1;
    }
    // A fresh socket for each try; connect fails until openvpn listens on the path.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    ::close(fd);
    std::this_thread::sleep_for(50ms);
  }
  return -1;
}

void sendLine(int fd, const std::string& line) {
  const std::string text = line + "\n";
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// Acts on openvpn's reports until the socket closes (openvpn ends).
void followTunnel(int fd, const std::string& device) {
  const TunnelDnsPlace place = TunnelDnsPlace::fromEnvironment();
  TunnelEvents events;
  std::string pending;
  bool overlong = false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // A signal passed on to openvpn also interrupts this call. Reading goes on, because openvpn
    // may still report the tunnel going down.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    pending.append(buffer, static_cast<std::size_t>(n));
    // One read may bring several lines or part of one: after "a\nb", line a is handled and b waits
    // for the rest.
    for (std::size_t cut; (cut = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, cut);
      pending.erase(0, cut + 1);
      // This is only the end of a line whose start was dropped below; fed on, it could pass for a
      // report of its own.
      if (overlong) {
        overlong = false;
        continue;
      }
      switch (events.feed(line)) {
        case TunnelEvents::Event::holdRelease:
          // openvpn holds again before each restart of its connection, so every such report is
          // answered, not just the first.
          sendLine(fd, "hold release");
          break;
        case TunnelEvents::Event::up: {
          const auto pushed = pushedDns(events.environment());
          for (const auto& refused : pushed.refused) say("left out a pushed DNS entry that does not read: " + refused);
          const auto result = applyTunnelDns(place, device, pushed.dns);
          if (!result.failure.empty()) say(result.failure);
          // Without pushed DNS there was nothing to set, so a skipped step is not worth a message.
          if (!result.skipped.empty() && !pushed.dns.empty()) say(result.skipped);
          break;
        }
        case TunnelEvents::Event::down:
          if (const auto failure = restoreTunnelDns(place, device); !failure.empty()) say(failure);
          break;
        case TunnelEvents::Event::none:
          break;
      }
    }
    // A line longer than any report is dropped up to its end.
    if (pending.size() > kMaxManagementLine) {
      // No line break is left in pending here, so all of it belongs to the one long line.
      pending.clear();
      overlong = true;
    }
  }
}

}  // namespace

int runOpenVpn(const std::string& program, const std::vector<std::string>& arguments, const std::string& device) {
  if (::access(program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "openvpn.exe: %s is not installed\n", program.c_str());
    return 1;
  }
  SocketFolder folder;
  if (!folder.made()) {
    say("cannot make a folder for openvpn's management socket");
    return 1;
  }
  // What a stand-in that was killed left in place.
  if (const auto failure = restoreTunnelDns(TunnelDnsPlace::fromEnvironment(), device); !failure.empty()) say(failure);

  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // Last, so that they stand over any the profile names.
  argv.insert(argv.end(), {"--management", folder.socket(), "unix", "--management-hold", "--management-up-down"});
  // These pointers lead into the strings of argv, which must not change from here until execv. The
  // null pointer marks the end of the list.
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);

  // SA_RESTART is not set, so a signal makes blocking calls return EINTR; the loops around recv,
  // send and waitpid rely on trying again.
  struct sigaction forward {};
  forward.sa_handler = passOn;
  sigemptyset(&forward.sa_mask);
  ::sigaction(SIGTERM, &forward, nullptr);
  ::sigaction(SIGINT, &forward, nullptr);

  // Taken before the fork, so the child can tell whether its parent is still this process.
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    std::fprintf(stderr, "openvpn.exe: cannot fork: %s\n", std::strerror(errno));
    return 1;
  }
  if (child == 0) {
    ::setpgid(0, 0);
    // In the child childProcess is still 0, so the inherited handler would swallow a SIGTERM that
    // came before execv.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(SIGTERM, &standard, nullptr);
    ::sigaction(SIGINT, &standard, nullptr);
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) ::_exit(1);
    // The stand-in may have gone before the signal was asked for.
    if (::getppid() != parent) ::_exit(1);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  childProcess = child;
  if (const int fd = connectManagement(folder.socket(), child); fd >= 0) {
    followTunnel(fd, device);
    ::close(fd);
  } else if (::kill(child, 0) == 0) {
    // openvpn waits on its hold for a client that cannot come.
    say("cannot reach openvpn's management socket");
    ::kill(child, SIGTERM);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Also covers an openvpn that ended without reporting its tunnel down, or whose socket was never
  // reached.
  if (const auto failure = restoreTunnelDns(TunnelDnsPlace::fromEnvironment(), device); !failure.empty()) say(failure);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // An openvpn ended by SIGTERM, signal 15, gives 143.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace korvel::platform::win::tools
