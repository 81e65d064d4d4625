#pragma once

// The fixture of the end-to-end tests through the whole core (see core_through_tun_test.cpp):
// the process in namespaces of its own with the node's and the destination's addresses, the
// core loaded with dlopen, the test node under sshd behind a relay, the destination, and the
// applications' namespace the adapter moves into.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <sstream>
#include <thread>

#include "lib/crypto/base64.h"
#include "lib/crypto/hex.h"
#include "lib/time/system_clock.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/capi/tests/core_library.h"
#include "native/draxo/e2e/relay_servers.h"
#include "platform/wintun/interface_names.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"
#include "testing/draxo_signing/test_trust_root.h"
#include "testing/netns/command.h"
#include "testing/netns/network_namespace.h"
#include "testing/support/peer.h"

namespace korvel::core::e2e {

using namespace std::chrono_literals;
using korvel::testing::peerSetting;
using korvel::testing::draxo_node::DraxoNodePeer;
using korvel::testing::draxo_node::NodeSettings;
using korvel::testing::netns::NetworkNamespace;

constexpr std::size_t kBulkBytes = 4u << 20;

// The addresses of the test's networks.
struct Addresses {
  std::string node = peerSetting("KORVEL_E2E_NODE_ADDRESS", "10.201.0.1");
  std::string destination = peerSetting("KORVEL_E2E_DESTINATION_ADDRESS", "10.202.0.1");
  std::string application = peerSetting("KORVEL_E2E_APPLICATION_ADDRESS", "10.203.7.2");
  std::string adapterName = peerSetting("KORVEL_E2E_ADAPTER_NAME", "KorvelVPN e2e");
};

inline std::string readSeedBase64(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::string hex = text.str();
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == ' ')) hex.pop_back();
  auto seed = crypto::hexDecode(hex);
  if (!seed) return {};
  return crypto::base64Encode(*seed);
}

inline runtime::Error run(const std::vector<std::string>& argv) {
  auto result = korvel::testing::netns::runCommand(argv);
  if (result.ok()) return {};
  return runtime::Error::make(runtime::ErrorKind::other, korvel::testing::netns::describe(argv, result));
}

// Sends `payload` on a connected socket while reading the same number of bytes back. A send
// or receive a signal interrupts is retried.
inline std::string echoedThrough(int fd, const std::string& payload) {
  timeval wait{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  std::thread writer([fd, &payload] {
    std::size_t sent = 0;
    while (sent < payload.size()) {
      const ssize_t n = ::send(fd, payload.data() + sent, payload.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
  });
  std::string back;
  back.reserve(payload.size());
  char buffer[65536];
  while (back.size() < payload.size()) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    back.append(buffer, static_cast<std::size_t>(n));
  }
  ::shutdown(fd, SHUT_RDWR);
  writer.join();
  return back;
}

// The page the destination's web server answers.
inline constexpr std::string_view kWebPage = "reached through the Draxo tunnel\n";

class CoreThroughTunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Once for every suite of the binary: the core's threads stay where it was loaded.
    if (prepared) return;
    prepared = true;
    // The process's own network and mount namespaces, entered before the library or any
    // peer makes a thread, so that all of them (and sshd's children) live in them.
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
      whyNot = std::string("cannot enter namespaces of its own: ") + std::strerror(errno);
      return;
    }
    if (runtime::Error err = showNodeUser()) {
      whyNot = err.message();
      return;
    }
    const Addresses a;
    for (const auto& argv : std::vector<std::vector<std::string>>{
             {"ip", "link", "set", "lo", "up"},
             {"ip", "addr", "add", a.node + "/32", "dev", "lo"},
             {"ip", "addr", "add", a.destination + "/32", "dev", "lo"}}) {
      if (runtime::Error err = run(argv)) {
        whyNot = err.message();
        return;
      }
    }
    std::string error;
    if (!core.load(DRAXO_CORE_PATH, error)) whyNot = "cannot load the core: " + error;
  }

  // The node user of the sample profile's device as a second name of the current account.
  static runtime::Error showNodeUser() {
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return runtime::Error::make(runtime::ErrorKind::other, std::string("mount private: ") + std::strerror(errno));
    }
    const draxo::Profile sample =
        korvel::testing::draxo_signing::sampleProfile(time::SystemClock::instance().wallNow());
    std::ifstream in("/etc/passwd");
    std::stringstream text;
    text << in.rdbuf();
    passwdCopy = "/tmp/korvel-e2e-passwd-" + std::to_string(::getpid());
    std::ofstream out(passwdCopy, std::ios::trunc);
    out << text.str() << std::string(draxo::kNodeUserPrefix) << sample.DeviceID.substr(0, 24) << ":x:"
        << ::getuid() << ":" << ::getgid() << "::/root:/bin/sh\n";
    out.close();
    const int bound = ::mount(passwdCopy.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr);
    const int error = errno;
    // The mount keeps the file for as long as the process's mount namespace lives.
    ::unlink(passwdCopy.c_str());
    if (bound != 0) {
      return runtime::Error::make(runtime::ErrorKind::other, std::string("bind passwd: ") + std::strerror(error));
    }
    return {};
  }

  static void TearDownTestSuite() {}

  void SetUp() override {
    if (!whyNot.empty()) KORVEL_PEER_UNAVAILABLE(whyNot);
    if (::access("/dev/net/tun", R_OK | W_OK) != 0) KORVEL_PEER_UNAVAILABLE("no /dev/net/tun");
    std::string reason;
    peer = DraxoNodePeer::start(NodeSettings{}, reason);
    if (!peer) KORVEL_PEER_UNAVAILABLE(reason);
    relay = std::make_unique<TcpServer>(addresses.node, peer->sshd().port());
    destination = std::make_unique<TcpServer>(addresses.destination, 0);
    website = std::make_unique<TcpServer>(addresses.destination, std::string(kWebPage));
    if (relay->port() == 0 || destination->port() == 0 || website->port() == 0) {
      KORVEL_PEER_UNAVAILABLE("cannot listen beside the node");
    }
    auto made = NetworkNamespace::create();
    if (!made) KORVEL_PEER_UNAVAILABLE(made.error().message());
    applications = std::move(*made);
  }

  void TearDown() override {
    if (started) (void)core.take(core.StopOwned(id.c_str()));
  }

  // The profile of the test node: its relayed address, the pinned host key, the sshd user
  // and the device key whose seed sshd authorises.
  // `later` moves the profile's issue and expiry on (a renewal's envelope).
  std::string envelope(time::Duration later = time::Duration::zero()) const {
    draxo::Profile profile =
        korvel::testing::draxo_signing::sampleProfile(time::SystemClock::instance().wallNow() + later);
    profile.Endpoint.Host = addresses.node;
    profile.Endpoint.IPv6.clear();
    profile.Endpoint.Port = relay->port();
    profile.Endpoint.HostKey = peer->sshd().hostKey("ssh-ed25519").authorizedKeyText();
    profile.Credential.PublicKey = peer->sshd().clientSigner()->publicKey().authorizedKeyText();
    return korvel::testing::draxo_signing::signProfile(root, profile).marshalJSON();
  }

  // A TCP connection of the applications' namespace, or -1. A socket with a send time-out
  // does not restart an interrupted connect (signal(7)); the connection then goes on in the
  // kernel, and its outcome is waited for here.
  int connectFromApplications(const std::string& address, std::uint16_t port) const {
    auto fd = applications->socket(AF_INET, SOCK_STREAM);
    if (!fd) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    timeval wait{20, 0};
    ::setsockopt(*fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    ::setsockopt(*fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (::connect(*fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) return *fd;
    if (errno == EINTR) {
      pollfd ready{.fd = *fd, .events = POLLOUT, .revents = 0};
      int n = 0;
      do {
        n = ::poll(&ready, 1, 20000);
      } while (n < 0 && errno == EINTR);
      int error = 0;
      socklen_t length = sizeof error;
      if (n == 1 && ::getsockopt(*fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) return *fd;
    }
    ::close(*fd);
    return -1;
  }

  // Waits up to `limit` for `done`.
  static bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  // The adapter configured in the applications' namespace as the runner configures it: an
  // address, the link up and the default route into it.
  runtime::Error configureAdapter(const std::string& link) const {
    if (runtime::Error err = run({"ip", "link", "set", link, "netns", applications->name()})) return err;
    (void)applications->sysctl("net.ipv6.conf.all.disable_ipv6", "1");
    return applications->ipBatch({"link set lo up", "addr add " + addresses.application + "/24 dev " + link,
                                  "link set " + link + " mtu 1500 up", "route add default dev " + link});
  }

  static inline capi::testing::CoreLibrary core;
  static inline std::string whyNot;
  static inline bool prepared = false;
  static inline std::string passwdCopy;

  Addresses addresses;
  korvel::testing::draxo_signing::TestTrustRoot root =
      korvel::testing::draxo_signing::TestTrustRoot::generate("draxo-e2e-1");
  std::unique_ptr<DraxoNodePeer> peer;
  std::unique_ptr<TcpServer> relay;
  std::unique_ptr<TcpServer> destination;
  std::unique_ptr<TcpServer> website;  // answers kWebPage to a web client
  std::unique_ptr<NetworkNamespace> applications;
  // A fresh operation id per test: the core remembers the ids it has seen.
  std::string id = [] {
    static int next = 0;
    std::string n = std::to_string(++next);
    return "e2e" + std::string(29 - n.size(), '0') + n;
  }();
  bool started = false;
};

}  // namespace korvel::core::e2e
