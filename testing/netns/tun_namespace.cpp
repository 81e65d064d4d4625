#include "testing/netns/tun_namespace.h"

#include "lib/rtnl/connection.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include <linux/rtnetlink.h>
#include <unistd.h>

namespace korvel::testing::netns {

namespace {

// "kvt<pid>x<n>": unique among the test processes running at once, at most 15 bytes.
std::string uniqueDevice() {
  static std::atomic<unsigned> counter{0};
  return "kvt" + std::to_string(::getpid() % 10000000) + "x" + std::to_string(counter.fetch_add(1) % 100);
}

std::string hostPrefix(const netstack::IpAddress& address) {
  return address.toString() + (address.isV4() ? "/32" : "/128");
}

// How long the kernel may take to make the addresses its own: a bound for a kernel that
// never does, far past the tenths of a second a loaded machine holds that work back.
constexpr auto kAddressBound = std::chrono::seconds(20);

// Waits until the namespace's kernel takes packets to each of `addresses` as its own. An
// IPv4 address is local as soon as it is added; an IPv6 address is listed (and sends) at
// once, also without duplicate address detection, but its local route comes only with the
// kernel's deferred address work, and until then a packet to it takes the default route
// back into the device and is dropped, as the namespace forwards nothing. lib/rtnl has no
// route notifications, so the kernel's routing is asked until it answers "local".
runtime::Error awaitLocalAddresses(const NetworkNamespace& space, const std::vector<netstack::IpAddress>& addresses) {
  rtnl::Answer<std::unique_ptr<rtnl::Connection>> opened;
  if (auto e = space.runInside([&] { opened = rtnl::Connection::open(); })) return e;
  if (!opened.ok()) return runtime::Error::make(runtime::ErrorKind::other, "rtnetlink: " + opened.status.text);
  const auto until = std::chrono::steady_clock::now() + kAddressBound;
  for (const auto& address : addresses) {
    for (;;) {
      const auto route = opened.value->lookup(address);
      if (route.ok() && route.value.type == RTN_LOCAL) break;
      if (std::chrono::steady_clock::now() > until) {
        const std::string why = route.ok() ? "" : ": " + route.status.text;
        return runtime::Error::make(runtime::ErrorKind::deadlineExceeded,
                                    address.toString() + " never became local" + why);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return {};
}

}  // namespace

runtime::Result<std::unique_ptr<TunNamespace>> TunNamespace::create(Options options) {
  std::unique_ptr<TunNamespace> tun(new TunNamespace());
  tun->_options = options;
  auto ns = NetworkNamespace::create();
  if (!ns) return ns.error().wrap("make namespace");
  tun->_ns = std::move(*ns);
  auto& space = *tun->_ns;

  // Defaults first: a device moved in takes its IPv6 settings from them.
  const std::pair<const char*, const char*> defaults[] = {
      {"net.ipv6.conf.default.accept_ra", "0"},
      {"net.ipv6.conf.default.router_solicitations", "0"},
      {"net.ipv6.conf.default.accept_dad", "0"},
      {"net.ipv6.conf.default.dad_transmits", "0"},
      {"net.ipv6.conf.default.addr_gen_mode", "1"},  // no link-local address
      {"net.ipv6.conf.all.accept_ra", "0"},
      {"net.ipv6.conf.all.router_solicitations", "0"},
      {"net.ipv4.conf.all.rp_filter", "0"},
      {"net.ipv4.conf.default.rp_filter", "0"},
      {"net.ipv4.ping_group_range", "0 2147483647"},
  };
  for (const auto& [key, value] : defaults) {
    if (auto e = space.sysctl(key, value)) return e.wrap("namespace settings");
  }

  auto adapter = tun->_library.createAdapter(uniqueDevice(), platform::wintun::kTunnelType, std::nullopt);
  if (!adapter) return adapter.error().wrap("create TUN device");
  tun->_adapter = std::move(*adapter);
  const std::string dev = tun->_adapter->interfaceName();
  const std::vector<std::string> move{"ip", "link", "set", dev, "netns", space.name()};
  auto moved = runCommand(move);
  if (!moved.ok()) return runtime::Error::make(runtime::ErrorKind::other, describe(move, moved));

  std::vector<std::string> batch{
      "link set lo up",
      // A transmit queue as deep as the adapter's ring holds packets, so that bursts of
      // the kernel wait for the pump instead of being dropped.
      "link set dev " + dev + " mtu " + std::to_string(options.mtu) + " txqueuelen 4096 multicast off up",
      "address add " + hostPrefix(options.address) + " dev " + dev,
      "address add " + hostPrefix(options.address6) + " dev " + dev + " nodad",
  };
  // In a batch the family comes from the prefix.
  batch.push_back("route add 0.0.0.0/0 dev " + dev);
  batch.push_back("route add ::/0 dev " + dev);
  if (auto e = space.ipBatch(batch)) return e.wrap("configure " + dev);
  const std::pair<std::string, const char*> perDevice[] = {
      {"net.ipv6.conf." + dev + ".accept_ra", "0"},
      {"net.ipv6.conf." + dev + ".router_solicitations", "0"},
      {"net.ipv4.conf." + dev + ".rp_filter", "0"},
  };
  for (const auto& [key, value] : perDevice) {
    if (auto e = space.sysctl(key, value)) return e.wrap("device settings");
  }

  if (auto e = awaitLocalAddresses(space, {options.address, options.address6})) return e.wrap("addresses of " + dev);

  auto session = tun->_adapter->startSession(options.ringCapacity);
  if (!session) return session.error().wrap("start session");
  tun->_session = std::move(*session);
  return tun;
}

TunNamespace::~TunNamespace() {
  if (_session) _session->end();
  if (_adapter) _adapter->close();
  _ns.reset();
}

}  // namespace korvel::testing::netns
