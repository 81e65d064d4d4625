/*
 * Takes snapshots of a namespace's network state and offers probes and a program runner for the
 * live tests. A snapshot is the text of several `ip` commands, stripped of what varies by itself
 * and sorted, so that states taken before and after a tunnel can be compared with ==. The UDP and
 * DNS probes send from sockets made in the namespace, while the calling thread stays where it is.
 * runUntilAnswered() drives a child over two pipes and holds its input open until the expected
 * text appears. Nothing is kept between calls.
 */
#include "testing/live/live_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>

// POSIX leaves this declaration to the program; runUntilAnswered() passes it on, so its child
// inherits the caller's environment.
extern char** environ;

#include "native/draxo/e2e/dns_test_server.h"

namespace korvel::testing::live {

namespace {

// Sorting makes the order in which `ip` lists things irrelevant; repeated lines are kept, so a
// doubled entry still shows as a difference.
std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Without the parts that change by themselves (counters, lifetimes, link state flags).
std::vector<std::string> linkNames(const std::string& text) {
  std::vector<std::string> names;
  for (const std::string& line : sortedLines(text)) {
    // "3: kv-uplink@if2: <...>"; `ip` also writes errors among them ("Error: Peer netns
    // reference is invalid.", a varying number of times), which name no link.
    const auto colon = line.find(": ");
    // Only digits may precede the first ": ". In "3: kv-uplink@if2: <...>" both positions are 1,
    // so the line counts; in "Error: Peer ..." the first non-digit is at 0 but the colon at 5, so
    // it is skipped.
    if (colon == std::string::npos || colon == 0 ||
        line.find_first_not_of("0123456789") != colon) {
      continue;
    }
    // For "3: kv-uplink@if2:" the search starts at 3 and stops at the "@" at 12, which gives the 9
    // characters "kv-uplink". The link's index and its peer are dropped, so a link made again
    // under another index compares equal.
    const auto end = line.find_first_of(":@", colon + 2);
    names.push_back(line.substr(colon + 2, end - colon - 2));
  }
  // The lines were sorted by their index as text ("10: ..." before "2: ..."), so the bare names
  // need sorting again.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> addressesOf(const std::string& text) {
  std::vector<std::string> addresses;
  for (const std::string& line : sortedLines(text)) {
    // "2: kv-uplink    inet 10.77.0.2/24 brd ... scope global kv-uplink\       valid_lft ..."
    std::istringstream words(line);
    std::string index, name, family, address;
    words >> index >> name >> family >> address;
    addresses.push_back(name + " " + family + " " + address);
  }
  std::sort(addresses.begin(), addresses.end());
  return addresses;
}

// The address must be dotted IPv4 text, as inet_pton looks up no names.
sockaddr_in ipv4(const std::string& address, std::uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  return to;
}

}  // namespace

std::string ipTool() {
  for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  // A bare name leaves the search to the PATH of whoever runs it.
  return "ip";
}

world::WorldSettings liveWorldSettings() { return world::worldSettingsFromEnvironment("kvlive"); }

NetworkState networkStateOf(const netns::NetworkNamespace& ns) {
  NetworkState state;
  state.links = linkNames(ns.ip({"-o", "link", "show"}).output);
  state.addresses = addressesOf(ns.ip({"-o", "addr", "show"}).output);
  state.routes = sortedLines(ns.ip({"-4", "route", "show", "table", "all"}).output);
  // IPv6 needs its own query, since each call lists one family. The result is the sorted IPv4
  // routes followed by the IPv6 ones, each IPv6 line cut at its expiry: "fe80::/64 dev eth0
  // expires 86sec pref medium" becomes "fe80::/64 dev eth0".
  for (std::string& line : sortedLines(ns.ip({"-6", "route", "show", "table", "all"}).output)) {
    // Kernel routes carry their expiry; that part says nothing about who owns them.
    if (const auto at = line.find(" expires "); at != std::string::npos) line.resize(at);
    state.routes.push_back(std::move(line));
  }
  return state;
}

// GoogleTest finds this function by its name and the argument's namespace; the leading line break
// puts each printed state on lines of its own.
void PrintTo(const NetworkState& state, std::ostream* out) { *out << "\n" << describe(state); }

std::string describe(const NetworkState& state) {
  std::ostringstream out;
  out << "links:";
  for (const auto& l : state.links) out << " " << l;
  out << "\naddresses:\n";
  for (const auto& a : state.addresses) out << "  " << a << "\n";
  out << "routes:\n";
  for (const auto& r : state.routes) out << "  " << r << "\n";
  return out.str();
}

std::string udpRoundTrip(const netns::NetworkNamespace& ns, const std::string& address, std::uint16_t port,
                         const std::string& text, int waitMs) {
  // A socket belongs to the namespace it was made in for as long as it lives, so the calls below
  // need no switch of namespace.
  auto made = ns.socket(AF_INET, SOCK_DGRAM);
  if (!made) return {};
  const int fd = *made;
  const sockaddr_in to = ipv4(address, port);
  std::string echoed;
  // UDP may lose either datagram, so each attempt sends anew; with the default wait, silence costs
  // up to 3 x 3000 ms. A failed send ends the attempts at once.
  for (int attempt = 0; attempt < 3 && echoed.empty(); ++attempt) {
    if (::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) break;
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, waitMs) <= 0) continue;
    char buffer[2048];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // The text is returned as it came, up to the buffer's 2048 bytes; comparing it with what was
    // sent is left to the caller.
    if (n > 0) echoed.assign(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return echoed;
}

std::vector<std::string> resolveThrough(const netns::NetworkNamespace& ns, const std::string& resolver,
                                        std::uint16_t port, const std::string& name, int waitMs) {
  auto made = ns.socket(AF_INET, SOCK_DGRAM);
  if (!made) return {};
  // The socket is made and closed here and only lent to the exchange. An empty list can also mean
  // that no socket could be made.
  const core::e2e::DnsReply reply = core::e2e::exchangeDns(*made, false, resolver, port, name, waitMs);
  ::close(*made);
  return reply.addresses;
}

netns::CommandResult runUntilAnswered(const std::vector<std::string>& argv, const std::string& input,
                                      const std::string& answered, std::chrono::milliseconds limit) {
  netns::CommandResult result;
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  // Close-on-exec keeps the parent's pipe ends out of the child; a child holding its own copy of
  // the input's write end would never see its input end. The copies that dup2 puts on 0, 1 and 2
  // do not carry the flag.
  if (argv.empty() || ::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    // The -1 start values show which ends were opened before the failure.
    for (int fd : {in[0], in[1], out[0], out[1]}) {
      if (fd >= 0) ::close(fd);
    }
    result.output = "cannot make the pipes";
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  std::vector<char*> args;
  // The pointers refer to argv's own strings, which outlive the spawn; the list must end with a
  // null pointer.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  // The parent's copies of the child's ends are closed next: while it held the output's write end,
  // reading could never reach the end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  int inputFd = in[1];
  const int outputFd = out[0];
  if (spawned != 0) {
    ::close(inputFd);
    ::close(outputFd);
    result.output = "cannot start " + argv[0];
    return result;
  }
  // Small enough for the pipe: written at once, the input kept open.
  const ssize_t written = ::write(inputFd, input.data(), input.size());
  (void)written;
  const auto end = std::chrono::steady_clock::now() + limit;
  bool ended = false;
  bool killed = false;
  while (!ended) {
    // The whole output is searched each time, so an answer split over two reads is still found. An
    // empty `answered` matches at once and closes the input on the first pass. Setting the
    // descriptor to -1 prevents a second close after the loop.
    if (inputFd >= 0 && result.output.find(answered) != std::string::npos) {
      ::close(inputFd);
      inputFd = -1;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd ready{outputFd, POLLIN, 0};
    // Waits no longer than the time left; when that runs out, the next pass finds nothing left and
    // kills the child.
    const int n = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (n < 0 && errno != EINTR) break;
    if (n <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(outputFd, buffer, sizeof buffer);
    // The output ends once no process holds its write end any more, including those the child
    // started.
    if (got <= 0) {
      ended = true;
    } else {
      result.output.append(buffer, static_cast<std::size_t>(got));
    }
  }
  if (inputFd >= 0) ::close(inputFd);
  ::close(outputFd);
  int status = 0;
  // Reaps the child so that no zombie remains; a signal that interrupts the wait must not lose the
  // status.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (killed) {
    result.output += "\n(killed after time-out)";
  } else if (WIFEXITED(status)) {
    // Set only for a normal exit: a child ended by a signal, or killed at the limit, leaves the
    // exit code as the result was created with.
    result.exitCode = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace korvel::testing::live
