#pragma once

// Hands every UDP flow the stack takes from the adapter (one application socket and one
// destination) to a SOCKS5 listener: the flow's first datagram opens a control connection
// to the listener and asks it for a UDP association (socks5_connect.h), a UDP socket is
// connected to the relay the answer names (the listener's own host when it names none), and
// datagrams then go both ways with the SOCKS5 header (socks5_udp.h) between relay and
// adapter. A flow ends when it has been quiet for `idle` (a DNS flow, to port 53, once it
// has been quiet for `dnsIdle`), when the listener closes the control connection, or when
// it cannot be set up (its datagrams are then lost, as on any network). At most `maxFlows`
// run at once; the datagram of a flow beyond them is answered port unreachable.
//
//   auto udp = SocksUdpForwarder::install(runtime, *stack->transportAs<UdpProtocol>(kProtocolUdp),
//                                         {.proxyHost = ..., .proxyPort = 10808});
//   // forwards while `udp` is kept

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lib/netstack/ip/ip_address.h"
#include "lib/netstack/ip/transport_endpoint_id.h"
#include "lib/netstack/udp/udp_protocol.h"
#include "lib/runtime/datagram_conn.h"
#include "lib/runtime/runtime.h"

namespace korvel::tools::proxy_engines {

struct SocksUdpOptions {
  netstack::IpAddress proxyHost;
  std::uint16_t proxyPort = 0;
  // How long the listener's TCP connect and its SOCKS answer may take.
  time::Duration dialTimeout = std::chrono::seconds(10);
  time::Duration idle = std::chrono::seconds(60);
  time::Duration dnsIdle = std::chrono::seconds(10);
  std::size_t maxFlows = 512;
  // One line per flow (opened, refused); empty: none.
  std::function<void(const std::string&)> log;
};

class SocksUdpForwarder : public std::enable_shared_from_this<SocksUdpForwarder> {
 public:
  static std::shared_ptr<SocksUdpForwarder> install(runtime::Runtime& runtime, netstack::UdpProtocol& udp,
                                                    SocksUdpOptions options);
  ~SocksUdpForwarder();

  std::uint64_t opened() const { return _opened.load(); }
  std::uint64_t refused() const { return _refused.load(); }
  std::size_t running() const { return _running.load(); }

  struct PrivateTag {};
  SocksUdpForwarder(PrivateTag, runtime::Runtime& runtime, netstack::UdpProtocol& udp, SocksUdpOptions options);

 private:
  bool take(netstack::UdpForwarderRequest& request);
  static asio::awaitable<void> serve(std::shared_ptr<SocksUdpForwarder> self,
                                     std::shared_ptr<runtime::DatagramConn> application,
                                     netstack::TransportEndpointId id);

  runtime::Runtime& _runtime;
  std::weak_ptr<netstack::UdpProtocol> _udp;
  SocksUdpOptions _options;
  std::atomic<std::uint64_t> _opened{0};
  std::atomic<std::uint64_t> _refused{0};
  std::atomic<std::size_t> _running{0};
};

}  // namespace korvel::tools::proxy_engines
