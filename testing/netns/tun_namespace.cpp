#include "testing/netns/tun_namespace.h"

#include <atomic>
#include <utility>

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
