#pragma once

#include "lib/netstack/ip/ip_address.h"
#include "lib/runtime/result.h"
#include "platform/wintun/adapter_library.h"
#include "platform/wintun/tun_adapter_library.h"
#include "testing/netns/network_namespace.h"

#include <cstddef>
#include <memory>
#include <string>

namespace korvel::testing::netns {

// A TUN adapter whose descriptor stays in the test process while its interface lives in
// a namespace of its own, set up as a machine whose every route goes into the tunnel:
//  - the device is made in the test's namespace, then moved (the descriptor keeps
//    working);
//  - an IPv4 and an IPv6 address (the IPv6 one without duplicate address detection),
//    default routes of both versions through the device, no reverse-path filtering;
//  - no router solicitations, router advertisements or link-local address, and ping
//    sockets allowed for root, so the kernel's own ping can run from a thread inside;
//  - create() answers once the kernel takes packets to both addresses as its own: an
//    IPv6 address sends before the kernel's deferred address work gives it its local
//    route, and a reply to it before then is dropped.
// Whatever the namespace's kernel then sends to any address outside it comes out of the
// session, and what the session sends goes to that kernel.
class TunNamespace {
 public:
  struct Options {
    netstack::IpAddress address = netstack::IpAddress::v4(10, 77, 0, 2);
    netstack::IpAddress address6 = *netstack::IpAddress::parse("fd77::2");
    std::size_t mtu = 1500;
    std::size_t ringCapacity = 4194304;
  };

  static runtime::Result<std::unique_ptr<TunNamespace>> create(Options options);
  static runtime::Result<std::unique_ptr<TunNamespace>> create() { return create(Options{}); }
  // Ends the session, closes the adapter (the device goes) and deletes the namespace.
  ~TunNamespace();

  NetworkNamespace& ns() const { return *_ns; }
  platform::wintun::Adapter& adapter() const { return *_adapter; }
  const std::shared_ptr<platform::wintun::Session>& session() const { return _session; }
  const std::string& device() const { return _adapter->interfaceName(); }
  const Options& options() const { return _options; }

 private:
  TunNamespace() = default;

  Options _options;
  std::unique_ptr<NetworkNamespace> _ns;
  platform::wintun::TunAdapterLibrary _library;
  std::shared_ptr<platform::wintun::Adapter> _adapter;
  std::shared_ptr<platform::wintun::Session> _session;
};

}  // namespace korvel::testing::netns
