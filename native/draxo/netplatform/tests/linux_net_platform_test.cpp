// The Linux platform and the protector over it, in network namespaces of the test's own:
// a client namespace with two veth links to a peer namespace. v1 stands for the tunnel's
// adapter and holds the better default route; v0 is the physical network.
#include "native/draxo/netplatform/linux_net_platform.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "lib/netif/program_socket_mark.h"
#include "lib/rtnl/tests/link_cases.h"
#include "lib/text/ascii_case.h"
#include "lib/time/system_clock.h"
#include "native/draxo/appowner/owner.h"
#include "native/draxo/netplatform/physical_protect.h"
#include "native/draxo/netplatform/physical_socket_hook.h"
#include "testing/netns/network_namespace.h"
#include "testing/support/peer.h"

namespace korvel::core::netplatform {
namespace {

using testing::netns::NetworkNamespace;

// A link's type (and so its LUID) is the one link-type map's, the type the host port gives
// the same link (PPP links PPP, links of no known framing other).
TEST(LinuxNetPlatformTypes, EveryLinkHasTheMapsType) {
  for (const auto& c : korvel::testing::linkTypeCases()) {
    EXPECT_EQ(ifTypeOf(c.link), static_cast<std::uint32_t>(c.type)) << c.name;
    // The type sits in the top 16 bits of the LUID, above the interface index (5 here), so the
    // shift leaves the type alone.
    EXPECT_EQ(luidOf(ifTypeOf(c.link), 5) >> 48, static_cast<std::uint32_t>(c.type)) << c.name;
  }
}

constexpr std::uint16_t kPeerPort = 8443;  // on the peer's own address, inside its namespace

// Owns one descriptor and closes it on destruction. Copying is deleted because two owners would
// close the same number twice, and by then it may belong to another file.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  // The source is left at -1, which its destructor skips.
  Fd(Fd&& other) noexcept : fd(other.fd) { other.fd = -1; }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Takes the port in host byte order and stores it in network order.
sockaddr_in v4(const char* address, std::uint16_t port) {
  sockaddr_in out{};
  out.sin_family = AF_INET;
  out.sin_port = htons(port);
  ::inet_pton(AF_INET, address, &out.sin_addr);
  return out;
}

std::string addressOf(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
  return text;
}

// Answers the name of the interface the socket is bound to, or "" for an unbound socket. The
// length reported by the kernel caps the scan for the terminating zero.
std::string boundDevice(int fd) {
  char name[IFNAMSIZ] = {};
  socklen_t length = sizeof(name);
  if (::getsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, name, &length) != 0) return "error";
  return std::string(name, strnlen(name, length));
}

// Serves both families: the port lies at the same offset in sockaddr_in and sockaddr_in6, and the
// larger structure has room for either.
std::uint16_t localPort(int fd) {
  sockaddr_in6 address{};
  socklen_t length = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin6_port);
}

class LinuxNetPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto client = NetworkNamespace::create();
    if (!client) {
      KORVEL_PEER_UNAVAILABLE("network namespaces: " + client.error().message());
      return;
    }
    auto peer = NetworkNamespace::create();
    if (!peer) {
      KORVEL_PEER_UNAVAILABLE("network namespaces: " + peer.error().message());
      return;
    }
    _client = std::move(client.value());
    _peer = std::move(peer.value());
    // Both ends of each veth pair start in the client, and p0 and p1 are then moved to the peer.
    // They get their addresses only afterwards, because an interface loses its addresses when it
    // changes namespace.
    auto made = _client->ipBatch({"link set lo up", "link add v0 type veth peer name p0",
                                  "link add v1 type veth peer name p1", "link set p0 netns " + _peer->name(),
                                  "link set p1 netns " + _peer->name(), "addr add 10.1.0.2/24 dev v0",
                                  "addr add 10.2.0.2/24 dev v1", "link set v0 up", "link set v1 up"});
    // `made` is an error value: false means that everything so far worked, so each further step
    // runs only after success.
    if (!made) {
      made = _peer->ipBatch({"link set lo up", "addr add 198.51.100.9/32 dev lo", "addr add 10.1.0.1/24 dev p0",
                             "addr add 10.2.0.1/24 dev p1", "link set p0 up", "link set p1 up"});
    }
    if (!made) {
      // The lower metric wins, so unbound traffic leaves through v1 (1) rather than v0 (100).
      // These routes come last because each gateway must already be reachable over a link that is
      // up and has an address.
      made = _client->ipBatch({"route add default via 10.2.0.1 dev v1 metric 1",
                               "route add default via 10.1.0.1 dev v0 metric 100"});
    }
    if (made) {
      KORVEL_PEER_UNAVAILABLE("veth links: " + made.message());
      return;
    }
    // The process id keeps test processes that run at the same time from sharing a file.
    _resolverPath = std::filesystem::temp_directory_path() / ("korvel-resolv-" + std::to_string(::getpid()));
    std::ofstream(_resolverPath) << "nameserver 10.1.0.1\nnameserver fd00::53\nsearch home.test corp.test\n";

    // Starts out as an error, so it reads as a failure unless open() replaces it.
    runtime::Result<std::unique_ptr<LinuxNetPlatform>> opened = runtime::Error::make(runtime::ErrorKind::other, "");
    // Interface names and indexes belong to a network namespace; v0 and v1 can be looked up only
    // from inside the client.
    ASSERT_FALSE(_client->runInside([&] {
      opened = LinuxNetPlatform::open({.resolverConfigPath = _resolverPath.string()});
      _v0 = ::if_nametoindex("v0");
      _v1 = ::if_nametoindex("v1");
    }));
    ASSERT_TRUE(opened) << opened.error();
    _platform = std::shared_ptr<LinuxNetPlatform>(std::move(opened.value()));
    // if_nametoindex answers 0 for a name it does not know.
    ASSERT_NE(_v0, 0u);
    ASSERT_NE(_v1, 0u);
  }

  void TearDown() override {
    // TearDown also runs when SetUp returned early, and the path is still empty if that happened
    // before the file was written.
    if (!_resolverPath.empty()) std::filesystem::remove(_resolverPath);
  }

  // The protector with v1 as the tunnel's adapter.
  std::unique_ptr<physicalProtect> protector() {
    // If the facts cannot be read, the expectation below records the failure and the protector is
    // built with LUID 0 instead of reading an empty result.
    auto v1 = _platform->interfaceFacts(_v1);
    EXPECT_TRUE(v1) << v1.error();
    return std::make_unique<physicalProtect>(_platform, time::SystemClock::instance(), v1 ? v1->luid : 0);
  }

  // Listens inside the peer namespace; the caller owns the returned descriptor.
  Fd peerListener() {
    auto fd = _peer->socket(AF_INET, SOCK_STREAM);
    EXPECT_TRUE(fd) << fd.error();
    Fd out(fd.valueOr(-1));
    // One test connects twice, each time with a new listener. This lets the second one bind the
    // port while the earlier connection may still linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(out.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    auto address = v4("198.51.100.9", kPeerPort);
    EXPECT_EQ(::bind(out.fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << strerror(errno);
    EXPECT_EQ(::listen(out.fd, 4), 0);
    return out;
  }

  // Connects a client socket (after `prepare`) to the peer and answers the address the
  // peer saw it come from.
  std::string connectFromClient(const std::function<void(int)>& prepare) {
    const Fd listener = peerListener();
    auto fd = _client->socket(AF_INET, SOCK_STREAM);
    EXPECT_TRUE(fd) << fd.error();
    const Fd socket(fd.valueOr(-1));
    // On Linux the send timeout also bounds a blocking connect, so a lost route ends in an error
    // after five seconds instead of a long hang.
    timeval timeout{.tv_sec = 5, .tv_usec = 0};
    ::setsockopt(socket.fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    // Must come before connect, which is where the kernel picks the route and the source address.
    prepare(socket.fd);
    auto address = v4("198.51.100.9", kPeerPort);
    if (::connect(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
      // Returned as text so that the caller's address comparison fails with the reason in its
      // output.
      return std::string("connect failed: ") + strerror(errno);
    }
    sockaddr_in from{};
    socklen_t length = sizeof(from);
    // The handshake is already complete, so the connection is waiting in the listener's queue.
    const Fd accepted(::accept(listener.fd, reinterpret_cast<sockaddr*>(&from), &length));
    if (accepted.fd < 0) return "accept failed";
    return addressOf(from);
  }

  // Members are destroyed in reverse order, so the fixture lets go of _platform before the
  // namespaces.
  std::unique_ptr<NetworkNamespace> _client;
  std::unique_ptr<NetworkNamespace> _peer;
  std::shared_ptr<LinuxNetPlatform> _platform;
  std::filesystem::path _resolverPath;
  // 0 is not a valid interface index, so it stands for "not looked up".
  unsigned _v0 = 0;
  unsigned _v1 = 0;
};

TEST_F(LinuxNetPlatformTest, ReadsDefaultRoutesWithTheirInterfaces) {
  auto protect = protector();
  const auto routes = protect->defaultRoutes();
  ASSERT_EQ(routes.size(), 2u);
  // Searched by index, so the test does not depend on the order of the routes.
  const auto v0 = std::find_if(routes.begin(), routes.end(), [&](const auto& r) { return r.InterfaceIndex == _v0; });
  ASSERT_NE(v0, routes.end());
  EXPECT_EQ(v0->RouteMetric, 100u);
  EXPECT_TRUE(v0->Connected);
  EXPECT_TRUE(v0->HasGateway);
  EXPECT_FALSE(v0->IsTunnel);
  // The LUID is derived from type and index, so the expected value can be computed here; a veth
  // link counts as Ethernet.
  EXPECT_EQ(v0->InterfaceLUID, luidOf(ifTypeEthernet, _v0));
  // The better route belongs to the adapter: the physical interface is v0.
  const auto choice = protect->physicalIndex();
  EXPECT_TRUE(choice.ok);
  EXPECT_EQ(choice.index, _v0);
}

TEST_F(LinuxNetPlatformTest, ProtectedSocketLeavesThroughThePhysicalLink) {
  auto protect = protector();
  EXPECT_EQ(connectFromClient([](int) {}), "10.2.0.2");  // unbound: the adapter's route
  // The same destination as above now sees v0's address although v1's route has the better metric:
  // the device binding overrides the metric.
  EXPECT_EQ(connectFromClient([&](int fd) {
              EXPECT_TRUE(protect->Protect(fd));
              EXPECT_EQ(boundDevice(fd), "v0");
            }),
            "10.1.0.2");
}

// The kernel holds the program's mark on a protected socket, so the runner's filter rules
// let it through.
TEST_F(LinuxNetPlatformTest, AProtectedSocketCarriesTheProgramsMark) {
  auto protect = protector();
  // The mark is a socket-level option, so it is checked for both address families.
  for (const int family : {AF_INET, AF_INET6}) {
    auto fd = _client->socket(family, SOCK_DGRAM);
    ASSERT_TRUE(fd) << fd.error();
    const Fd socket(*fd);
    EXPECT_TRUE(protect->Protect(socket.fd));
    std::uint32_t mark = 0;
    socklen_t length = sizeof mark;
    ASSERT_EQ(::getsockopt(socket.fd, SOL_SOCKET, SO_MARK, &mark, &length), 0) << strerror(errno);
    EXPECT_EQ(mark, netif::kProgramSocketMark);
  }
}

// The fixture sets up IPv4 addresses and routes only, yet an IPv6 socket is expected on v0 as
// well.
TEST_F(LinuxNetPlatformTest, ProtectBindsIpv6SocketsToo) {
  auto protect = protector();
  auto fd = _client->socket(AF_INET6, SOCK_DGRAM);
  ASSERT_TRUE(fd) << fd.error();
  const Fd socket(*fd);
  EXPECT_TRUE(protect->Protect(socket.fd));
  EXPECT_EQ(boundDevice(socket.fd), "v0");
}

TEST_F(LinuxNetPlatformTest, TheDialersHookBindsThroughTheProtector) {
  auto protect = std::shared_ptr<physicalProtect>(protector());
  const auto hook = physicalSocketHook(protect);
  EXPECT_EQ(connectFromClient([&](int fd) {
              runtime::SocketControl control(fd, false);
              // The hook answers an error value, so false means success, while protectFunction
              // below answers true for success.
              EXPECT_FALSE(hook(control));
            }),
            "10.1.0.2");
  auto fd = _client->socket(AF_INET, SOCK_STREAM);
  ASSERT_TRUE(fd) << fd.error();
  const Fd socket(*fd);
  EXPECT_TRUE(protectFunction(protect)(socket.fd));
  EXPECT_EQ(boundDevice(socket.fd), "v0");
}

TEST_F(LinuxNetPlatformTest, BindingToAVanishedInterfaceIsAFailure) {
  auto protect = protector();  // v0 is remembered for a second, and as the last one after
  // Removing one end of a veth pair removes the other, and v0's routes go with it. The default
  // route through v1 remains, so an unpinned socket would still have a way out, through the
  // adapter.
  ASSERT_TRUE(_client->ipBatch({"link del v0"}).ok());
  auto fd = _client->socket(AF_INET, SOCK_STREAM);
  ASSERT_TRUE(fd) << fd.error();
  const Fd socket(*fd);
  EXPECT_FALSE(protect->Protect(socket.fd));
  // True here means that an error came back: no interface has this index.
  EXPECT_TRUE(_platform->bindToInterface(socket.fd, 999999));
}

TEST_F(LinuxNetPlatformTest, RouteLeavesPhysicalAsksTheKernelsBestRoute) {
  auto protect = protector();
  EXPECT_FALSE(protect->routeLeavesPhysical(*netstack::IpAddress::parse("198.51.100.9")));  // the adapter's
  EXPECT_TRUE(protect->routeLeavesPhysical(*netstack::IpAddress::parse("10.1.0.1")));
  auto best = _platform->bestInterface(*netstack::IpAddress::parse("10.2.0.1"));
  ASSERT_TRUE(best) << best.error();
  EXPECT_EQ(*best, _v1);
}

TEST_F(LinuxNetPlatformTest, LocalDnsComesFromTheResolverFileGiven) {
  auto protect = protector();
  // The file also names fd00::53, which is left out because only IPv4 servers are reported.
  EXPECT_EQ(protect->LocalDNSServers(), "10.1.0.1");
  EXPECT_EQ(protect->LocalDNSSuffixes(), "home.test,corp.test");
  // This registry value has no counterpart on Linux, so the read finds nothing.
  EXPECT_EQ(_platform->registryString("SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", "Domain"),
            std::nullopt);
}

TEST_F(LinuxNetPlatformTest, FindsTheOwnersOfThisProcesssSockets) {
  auto listenerFd = _client->socket(AF_INET, SOCK_STREAM);
  ASSERT_TRUE(listenerFd) << listenerFd.error();
  const Fd listener(*listenerFd);
  // Port 0 lets the kernel pick a free port, which localPort reads back after the bind.
  auto any = v4("0.0.0.0", 0);
  ASSERT_EQ(::bind(listener.fd, reinterpret_cast<sockaddr*>(&any), sizeof(any)), 0);
  ASSERT_EQ(::listen(listener.fd, 4), 0);
  const auto listenPort = localPort(listener.fd);

  auto udpFd = _client->socket(AF_INET6, SOCK_DGRAM);  // dual-stack wildcard
  ASSERT_TRUE(udpFd) << udpFd.error();
  const Fd udp(*udpFd);
  // All zero apart from the family: the address :: and a port of the kernel's choice.
  sockaddr_in6 any6{};
  any6.sin6_family = AF_INET6;
  ASSERT_EQ(::bind(udp.fd, reinterpret_cast<sockaddr*>(&any6), sizeof(any6)), 0);
  const auto udpPort = localPort(udp.fd);

  // Called outside runInside, yet it has to list the sockets of the client namespace.
  auto rows = _platform->Sockets();
  ASSERT_TRUE(rows) << rows.error();
  const auto me = static_cast<std::uint32_t>(::getpid());
  const auto row = std::find_if(rows->begin(), rows->end(), [&](const appowner::Socket& s) {
    return s.Proto == appowner::protoTCP && s.Local.port == listenPort;
  });
  ASSERT_NE(row, rows->end());
  EXPECT_EQ(row->PID, me);

  // A connection from the client namespace to the listener, owned by this process on both ends.
  auto clientFd = _client->socket(AF_INET, SOCK_STREAM);
  ASSERT_TRUE(clientFd) << clientFd.error();
  const Fd client(*clientFd);
  // The target is the client's own address, so both ends stay within one namespace and one
  // process.
  auto to = v4("10.1.0.2", listenPort);
  ASSERT_EQ(::connect(client.fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)), 0) << strerror(errno);

  // The owner lookup answers lower-case paths with backslashes, so /opt/Test becomes \opt\test
  // before comparing.
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::replace(exe.begin(), exe.end(), '/', '\\');
  exe = text::asciiLower(exe);
  appowner::Owner owner(_platform, time::SystemClock::instance());
  EXPECT_EQ(owner.OwnerPackages(appowner::protoTCP, "10.1.0.2", localPort(client.fd), "10.1.0.2", listenPort), exe);
  // The socket is bound to the IPv6 wildcard, and still owns an IPv4 flow from its port.
  EXPECT_EQ(owner.OwnerPackages(appowner::protoUDP, "10.1.0.2", udpPort, "10.1.0.1", 53), exe);
  // No socket here has local port 1. The listener matches the destination only, which does not
  // make it the owner.
  EXPECT_EQ(owner.OwnerPackages(appowner::protoTCP, "10.1.0.2", 1, "10.1.0.2", listenPort), "");
}

}  // namespace
}  // namespace korvel::core::netplatform
