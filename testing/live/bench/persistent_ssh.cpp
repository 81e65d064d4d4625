/*
 * Spawns ssh in the client namespace and returns it only once each port it was asked to listen on
 * accepts a connection. start() builds the command line and polls the ports; running() lets it
 * tell an ssh that has ended from one that is still logging in. The object returned owns the
 * process through its SpawnedProgram.
 */
#include "testing/live/bench/persistent_ssh.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "testing/live/bench/node_forward.h"
#include "testing/live/live_support.h"

namespace korvel::testing::live {

using runtime::Error;
using runtime::ErrorKind;

namespace {

// Whether 127.0.0.1:port of the namespace accepts a connection now.
bool accepts(const netns::NetworkNamespace& ns, std::uint16_t port) {
  // A socket belongs to the namespace it was made in, so this one reaches the loopback of `ns` and
  // not the caller's own.
  auto fd = ns.socket(AF_INET, SOCK_STREAM);
  if (!fd) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool connected = ::connect(*fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(*fd);
  return connected;
}

}  // namespace

runtime::Result<std::unique_ptr<PersistentSsh>> PersistentSsh::start(const world::World& world,
                                                                     const std::string& sshPath,
                                                                     const std::string& cipher,
                                                                     const std::vector<SshForward>& forwards,
                                                                     std::uint16_t socksPort,
                                                                     std::chrono::milliseconds limit,
                                                                     const std::string& controlPath) {
  // The forwards listen only once the login succeeded (ExitOnForwardFailure ends ssh when
  // one cannot), so a port that accepts is a connection that is up.
  std::vector<std::string> forwarding{"-N", "-o", "ExitOnForwardFailure=yes"};
  if (!controlPath.empty()) {
    forwarding.insert(forwarding.end(), {"-o", "ControlMaster=yes", "-o", "ControlPath=" + controlPath});
  }
  // The ports to wait for. With no forward and no SOCKS port the list stays empty, and start()
  // returns without having waited for the login.
  std::vector<std::uint16_t> ports;
  for (const SshForward& f : forwards) {
    forwarding.insert(forwarding.end(),
                      {"-L", "127.0.0.1:" + std::to_string(f.localPort) + ":" + f.host + ":" + std::to_string(f.port)});
    ports.push_back(f.localPort);
  }
  if (socksPort != 0) {
    forwarding.insert(forwarding.end(), {"-D", "127.0.0.1:" + std::to_string(socksPort)});
    ports.push_back(socksPort);
  }
  // `ip netns exec` replaces itself with the command it is given, so the pid stays the same and
  // pid() does not name a leftover ip process.
  std::vector<std::string> argv{ipTool(), "netns", "exec", world.network().client().name()};
  const std::vector<std::string> ssh = nodeSshArgv(world, sshPath, cipher, forwarding);
  argv.insert(argv.end(), ssh.begin(), ssh.end());
  std::unique_ptr<PersistentSsh> made(new PersistentSsh());
  made->_program = std::make_unique<SpawnedProgram>(argv, std::vector<std::string>{"PATH=/usr/bin:/bin"});
  if (!made->_program->started()) return Error::make(ErrorKind::other, "ssh cannot start");
  // One deadline for all ports together, not one for each.
  const auto end = std::chrono::steady_clock::now() + limit;
  for (std::uint16_t port : ports) {
    while (!accepts(world.network().client(), port)) {
      // An ssh that ended, say on a refused login, fails here at once instead of using up the
      // limit.
      if (!made->running() || std::chrono::steady_clock::now() > end) {
        // Gives the process up to a second to end before its output goes into the message.
        made->_program->waitForExit(std::chrono::seconds(1));
        return Error::make(ErrorKind::other,
                           "ssh's port " + std::to_string(port) + " did not open: " + made->_program->output());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  return made;
}

bool PersistentSsh::running() const {
  // A process that ended stays a zombie until reaped: its state in /proc tells.
  std::ifstream stat("/proc/" + std::to_string(_program->pid()) + "/stat");
  std::string text;
  std::getline(stat, text);
  // The program name stands in parentheses and may itself hold spaces or a ')', so the search is
  // for the last one. The state letter is two characters on: in "123 (ssh) S 1" the ')' is at 8
  // and the S at 10. If the file cannot be read, the text is empty and the answer is false.
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

}  // namespace korvel::testing::live
