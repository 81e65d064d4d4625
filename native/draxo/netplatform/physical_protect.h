#pragma once

// physicalProtect: the engine's physical protector. It finds the interface of the physical
// network's IPv4 default route (never the tunnel's own adapter) and pins the core's
// physical sockets to it, marking them as the program's own (NetPlatform::markProgramSocket),
// and serves that network's DNS settings. Both answers are read at
// most once a second; the last physical interface found stays in use while the routing
// table shows none. It reads the routing table only, never changes it.
//
//   auto protect = std::make_shared<netplatform::physicalProtect>(platform, clock, adapter->luid());
//   dialer.setSocketHook([protect](runtime::SocketControl& s) { return protect->bindPhysical(s.nativeHandle()); });
//   if (!protect->routeLeavesPhysical(address)) { /* an unbound dial would enter the tunnel */ }
//
// Safe from any thread. Lock order: the DNS memo, then the interface memo.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/netstack/ip/ip_address.h"
#include "lib/runtime/error.h"
#include "lib/time/clock.h"
#include "native/draxo/netplatform/net_platform.h"
#include "native/draxo/netplatform/socket_protector.h"
#include "native/draxo/physnet/compose.h"
#include "native/draxo/physnet/memo.h"
#include "native/draxo/winpolicy/route.h"

namespace korvel::core::netplatform {

// The memoised interface choice.
struct physIndex {
  std::uint32_t index = 0;
  bool ok = false;
};

// An adapter's DNS servers (IPv4, dotted) and its suffixes.
struct AdapterDNS {
  std::vector<std::string> servers;
  std::vector<std::string> suffixes;
};

class physicalProtect final : public SocketProtector {
 public:
  static constexpr time::Duration CacheFor = std::chrono::seconds(1);

  // Reads the interface choice once at once, so that it is known before the first dial.
  physicalProtect(std::shared_ptr<NetPlatform> platform, const time::Clock& clock, std::uint64_t adapterLUID);

  bool Protect(int fd) override;
  bool LocalNetworkUp() override;
  std::string LocalDNSServers() override;
  std::string LocalDNSSuffixes() override;

  // Protect with the reason: no error when bound or when no physical interface is known.
  runtime::Error bindPhysical(int fd);
  // The system's best route to the address leaves through a physical interface: the one
  // chosen, or another connected interface that is neither the tunnel's adapter, a
  // loopback nor a tunnel. False when that cannot be told (no route, unreadable).
  bool routeLeavesPhysical(const netstack::IpAddress& address);

  physIndex physicalIndex();
  // The IPv4 default routes with their interfaces' facts, read fresh.
  std::vector<winpolicy::Route> defaultRoutes();
  AdapterDNS adapterDNS(std::uint32_t index, std::uint64_t adapterLUID);
  physnet::LocalDNS localDNS();

 private:
  physIndex loadIndex();
  physnet::LocalDNS loadLocal();

  std::shared_ptr<NetPlatform> _platform;
  const time::Clock& _clock;
  std::atomic<std::uint64_t> _adapterLUID;
  std::atomic<std::uint32_t> _lastIndex{0};
  physnet::Memo<physIndex> _index;
  physnet::Memo<physnet::LocalDNS> _local;
};

}  // namespace korvel::core::netplatform
