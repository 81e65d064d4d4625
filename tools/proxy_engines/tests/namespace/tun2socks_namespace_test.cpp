// korvel_tun2socks as the bridge runs it, with the Linux kernel and Debian's v2ray as its
// peers: in a client namespace of its own the adapter carries the default route, v2ray's
// SOCKS5 inbound (TCP and UDP) listens on the namespace's loopback, and its freedom outbound
// leaves from the address of a link to a destination namespace, the one address whose
// packets policy routing lets out past the adapter. A TCP fetch and a DNS-port datagram
// from the client reach the destination only through the adapter, and the destination sees
// them come from v2ray.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "testing/netns/network_namespace.h"
#include "testing/support/peer.h"
#include "testing/support/spawned_program.h"

namespace korvel::tools::proxy_engines {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using korvel::testing::SpawnedProgram;
using korvel::testing::netns::NetworkNamespace;

// The world of the test; every address is inside its two namespaces.
struct Settings {
  std::string v2ray = "/usr/bin/v2ray";
  std::string clientLink = "kvc0";
  std::string destinationLink = "kvd0";
  std::string clientAddress = "10.77.0.1";
  std::string destinationAddress = "10.77.0.2";
  std::string adapterAddress = "198.18.0.1/30";
  int bypassTable = 66;
  std::uint16_t socksPort = 10808;
  std::uint16_t webPort = 8080;
  std::uint16_t dnsPort = 53;
};

// The host must be a dotted IPv4 literal: inet_pton resolves no names.
sockaddr_in addressOf(const std::string& host, std::uint16_t port) {
  sockaddr_in out{};
  out.sin_family = AF_INET;
  out.sin_port = htons(port);
  ::inet_pton(AF_INET, host.c_str(), &out.sin_addr);
  return out;
}

std::string peerText(const sockaddr_in& from) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
  return text;
}

// Bounds each later blocking call on the socket. On Linux the send timeout also limits connect, so
// fetch sets it before connecting and a lost handshake cannot hang the test.
void limitWaits(int fd, std::chrono::seconds limit) {
  const timeval tv{.tv_sec = static_cast<time_t>(limit.count()), .tv_usec = 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

// The destination: a TCP server that answers each connection with one line and closes, and
// a UDP server that sends each datagram back; both remember whom they last served.
class Destination {
 public:
  // A socket stays in the namespace it was created in, so these two belong to the destination
  // although an ordinary thread of the test process serves them. When a bind or the listen fails,
  // _ready stays false and no thread starts; the test checks ready() before going on.
  Destination(const NetworkNamespace& ns, const Settings& s) {
    auto web = ns.socket(AF_INET, SOCK_STREAM);
    auto dns = ns.socket(AF_INET, SOCK_DGRAM);
    if (!web || !dns) return;
    _web = *web;
    _dns = *dns;
    const int on = 1;
    ::setsockopt(_web, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    const sockaddr_in webAt = addressOf(s.destinationAddress, s.webPort);
    const sockaddr_in dnsAt = addressOf(s.destinationAddress, s.dnsPort);
    if (::bind(_web, reinterpret_cast<const sockaddr*>(&webAt), sizeof(webAt)) != 0 || ::listen(_web, 8) != 0 ||
        ::bind(_dns, reinterpret_cast<const sockaddr*>(&dnsAt), sizeof(dnsAt)) != 0) {
      return;
    }
    _ready = true;
    // Started last: serve reads _web and _dns without a lock, so both must be final before the
    // thread exists.
    _thread = std::thread([this] { serve(); });
  }
  ~Destination() {
    // The order matters: the flag ends the loop, the join waits for it, and only then are the
    // descriptors closed, so serve never polls a closed one. An idle loop notices the flag within
    // 100 ms; one serving a connection finishes that first.
    _stop = true;
    if (_thread.joinable()) _thread.join();
    if (_web >= 0) ::close(_web);
    if (_dns >= 0) ::close(_dns);
  }
  bool ready() const { return _ready; }
  // Returns a copy made under the lock, since the serving thread may be writing the string.
  std::string webPeer() const {
    std::lock_guard lock(_mutex);
    return _webPeer;
  }
  std::string dnsPeer() const {
    std::lock_guard lock(_mutex);
    return _dnsPeer;
  }

  static constexpr std::string_view kAnswer = "through the adapter\n";

 private:
  // One thread takes both sockets in turn, so a connection being served holds back waiting
  // datagrams until it is closed.
  void serve() {
    while (!_stop) {
      pollfd fds[2] = {{.fd = _web, .events = POLLIN, .revents = 0}, {.fd = _dns, .events = POLLIN, .revents = 0}};
      // A quiet 100 ms returns 0 and goes back to the _stop check; without the timeout the
      // destructor's join would wait for traffic.
      if (::poll(fds, 2, 100) <= 0) continue;
      if ((fds[0].revents & POLLIN) != 0) {
        sockaddr_in from{};
        socklen_t size = sizeof(from);
        const int conn = ::accept(_web, reinterpret_cast<sockaddr*>(&from), &size);
        if (conn >= 0) {
          {
            // Recorded before the answer is sent, so a client that has read the answer finds its
            // own peer in webPeer().
            std::lock_guard lock(_mutex);
            _webPeer = peerText(from);
          }
          limitWaits(conn, 5s);
          // The content is not looked at, but it has to be read: closing a TCP socket with unread
          // input makes Linux send a reset, which can cost the client the answer. The 18 bytes
          // fetch sends fit easily.
          char request[512];
          (void)::recv(conn, request, sizeof(request), 0);
          (void)::send(conn, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL);
          ::close(conn);
        }
      }
      if ((fds[1].revents & POLLIN) != 0) {
        char datagram[2048];
        sockaddr_in from{};
        socklen_t size = sizeof(from);
        const ssize_t n = ::recvfrom(_dns, datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr*>(&from), &size);
        // Zero is an empty datagram, which is echoed like others; only a negative result is a
        // failure.
        if (n >= 0) {
          {
            std::lock_guard lock(_mutex);
            _dnsPeer = peerText(from);
          }
          (void)::sendto(_dns, datagram, static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), size);
        }
      }
    }
  }

  int _web = -1;
  int _dns = -1;
  bool _ready = false;
  std::atomic<bool> _stop{false};
  mutable std::mutex _mutex;
  std::string _webPeer;
  std::string _dnsPeer;
  std::thread _thread;
};

// SetUp builds the two namespaces, their link and v2ray's configuration, but starts no program;
// the test does that itself, so it can first try the fetch without an adapter.
class Tun2SocksNamespaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) KORVEL_PEER_UNAVAILABLE("the namespaces need root");
    if (!fs::exists(s.v2ray)) KORVEL_PEER_UNAVAILABLE(s.v2ray + " is not installed (apt-get install v2ray)");
    auto c = NetworkNamespace::create();
    auto d = NetworkNamespace::create();
    if (!c || !d) KORVEL_PEER_UNAVAILABLE("no network namespace: " + (c ? d.error() : c.error()).message());
    client = std::move(*c);
    destination = std::move(*d);
    // The link's address takes no route of the main table: only packets sent from it, as
    // v2ray's outbound sends them, find the destination (in the bypass table).
    const std::string table = std::to_string(s.bypassTable);
    if (auto e = client->ipBatch({"link set lo up",
                                  "link add " + s.clientLink + " type veth peer name " + s.destinationLink +
                                      " netns " + destination->name(),
                                  "address add " + s.clientAddress + "/30 dev " + s.clientLink + " noprefixroute",
                                  "link set " + s.clientLink + " up",
                                  "route add " + s.destinationAddress + "/32 dev " + s.clientLink + " table " + table,
                                  "rule add from " + s.clientAddress + " lookup " + table})) {
      FAIL() << e.message();
    }
    if (auto e = destination->ipBatch({"link set lo up",
                                       "address add " + s.destinationAddress + "/30 dev " + s.destinationLink,
                                       "link set " + s.destinationLink + " up"})) {
      FAIL() << e.message();
    }
    folder = fs::temp_directory_path() / ("korvel-tun2socks-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "v2ray.json") << R"({"log": {"loglevel": "warning"},
      "inbounds": [{"listen": "127.0.0.1", "port": )" << s.socksPort << R"(, "protocol": "socks",
                    "settings": {"auth": "noauth", "udp": true, "ip": "127.0.0.1"}}],
      "outbounds": [{"protocol": "freedom", "sendThrough": ")" << s.clientAddress << R"(", "settings": {}}]})";
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp stopped early, and then the folder may not have
    // been named yet.
    if (!folder.empty()) fs::remove_all(folder);
  }

  std::unique_ptr<SpawnedProgram> inClient(std::vector<std::string> argv, std::vector<std::string> env) {
    // {v2ray, -config, file} becomes {ip, netns, exec, name, v2ray, -config, file}. ip replaces
    // itself with the program, so pid() is the program's own and the SIGTERM at the end of the
    // test reaches it.
    argv.insert(argv.begin(), {"/usr/sbin/ip", "netns", "exec", client->name()});
    env.push_back("PATH=/usr/sbin:/usr/bin:/sbin:/bin");
    return std::make_unique<SpawnedProgram>(argv, env, korvel::testing::SpawnOptions{.withStdout = true});
  }

  // A fetch from the client: the destination's line, or the failure.
  std::string fetch() {
    auto fd = client->socket(AF_INET, SOCK_STREAM);
    if (!fd) return "no socket: " + fd.error().message();
    limitWaits(*fd, 10s);
    const sockaddr_in to = addressOf(s.destinationAddress, s.webPort);
    std::string out;
    // The "connect: " prefix is part of the contract with the test, which tells a missing route
    // from other failures by it.
    if (::connect(*fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != 0) {
      out = std::string("connect: ") + std::strerror(errno);
    } else {
      const std::string request = "GET / HTTP/1.0\r\n\r\n";
      (void)::send(*fd, request.data(), request.size(), MSG_NOSIGNAL);
      char buffer[512];
      // Reads until the destination closes; a timeout or error also ends the loop, leaving
      // whatever had arrived.
      for (ssize_t n; (n = ::recv(*fd, buffer, sizeof(buffer), 0)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(*fd);
    return out;
  }

  // A datagram to the destination's DNS port and what came back within the limit.
  std::string askDns(const std::string& query) {
    auto fd = client->socket(AF_INET, SOCK_DGRAM);
    if (!fd) return "no socket: " + fd.error().message();
    limitWaits(*fd, 10s);
    const sockaddr_in to = addressOf(s.destinationAddress, s.dnsPort);
    std::string out;
    // Connecting a UDP socket sends nothing, but makes the kernel pass up only datagrams from this
    // address and port. An answer therefore counts only if the adapter delivers it with the
    // destination as its source.
    if (::connect(*fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != 0 ||
        ::send(*fd, query.data(), query.size(), 0) < 0) {
      out = std::string("send: ") + std::strerror(errno);
    } else {
      char buffer[2048];
      const ssize_t n = ::recv(*fd, buffer, sizeof(buffer), 0);
      out = n >= 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string("recv: ") + std::strerror(errno);
    }
    ::close(*fd);
    return out;
  }

  Settings s;
  // As fixture members, the namespaces outlive the test body's locals, so the programs and the
  // Destination are destroyed first.
  std::unique_ptr<NetworkNamespace> client;
  std::unique_ptr<NetworkNamespace> destination;
  fs::path folder;
};

TEST_F(Tun2SocksNamespaceTest, TcpAndDnsOverUdpReachTheDestinationOnlyThroughTheAdapter) {
  Destination served(*destination, s);
  ASSERT_TRUE(served.ready());
  // rfind from position 0 is a starts-with test. This baseline gives the later fetch its meaning:
  // the link alone does not lead to the destination.
  ASSERT_EQ(fetch().rfind("connect: ", 0), 0u) << "without the adapter the client has no route to the destination";

  // v2ray has to be listening before the adapter can hand it flows, hence the wait for its output.
  auto v2ray = inClient({s.v2ray, "-config", (folder / "v2ray.json").string()}, {});
  ASSERT_TRUE(v2ray->waitForOutput("started", 20s)) << v2ray->output();
  auto adapter = inClient({KORVEL_TUN2SOCKS_PATH, "-device", "tun://wintun", "-proxy",
                           "socks5://127.0.0.1:" + std::to_string(s.socksPort), "-loglevel", "debug"},
                          {"KORVEL_LINUX_IP_HELPER=1"});
  ASSERT_TRUE(adapter->waitForOutput("carries TCP and UDP", 20s)) << adapter->output();
  // Configured only after the program reports that it is carrying traffic, since the device has to
  // exist first. From here on, unbound client sockets find the destination through the default
  // route.
  if (auto e = client->ipBatch({"address add " + s.adapterAddress + " dev wintun", "route add default dev wintun"})) {
    FAIL() << e.message();
  }

  EXPECT_EQ(fetch(), Destination::kAnswer) << adapter->output();
  EXPECT_EQ(served.webPeer(), s.clientAddress) << "the fetch left through v2ray's outbound";
  // askDns opens a new socket for each query, so the second one sets up an association of its own.
  for (const std::string query : {"first query", "second query"}) {
    EXPECT_EQ(askDns(query), query) << adapter->output();
  }
  EXPECT_EQ(served.dnsPeer(), s.clientAddress) << "the datagrams left through v2ray's outbound";

  ::kill(adapter->pid(), SIGTERM);
  // A process killed by an unhandled SIGTERM has no exit status 0, so this also requires an
  // orderly shutdown.
  EXPECT_EQ(adapter->waitForExit(10s), 0) << adapter->output();
  EXPECT_NE(client->ip({"link", "show", "wintun"}).exitCode, 0) << "the adapter goes with the program";
}

}  // namespace
}  // namespace korvel::tools::proxy_engines
