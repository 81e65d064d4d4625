#pragma once

// Hands every TCP flow the stack takes from the adapter to a SOCKS5 listener: each
// connection request dials the listener, asks it to CONNECT to the address and port the
// application addressed, and only then completes the application's handshake; the two
// streams are then relayed both ways until both have ended (a half-close is passed on). A
// listener that cannot be reached, or that refuses the destination, resets the
// application's connection.
//
//   auto forwarder = SocksFlowForwarder::install(runtime, stack.transportAs<tcp::TcpProtocol>(...),
//                                                {.proxyHost = ..., .proxyPort = 10808});
//   // forwards while `forwarder` is kept

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lib/netstack/ip/ip_address.h"
#include "lib/netstack/tcp/tcp_forwarder.h"
#include "lib/netstack/tcp/tcp_protocol.h"
#include "lib/runtime/runtime.h"

namespace korvel::tools::proxy_engines {

struct SocksFlowOptions {
  netstack::IpAddress proxyHost;
  std::uint16_t proxyPort = 0;
  // How long the listener's TCP connect and its SOCKS answer may take.
  time::Duration dialTimeout = std::chrono::seconds(10);
  // One line per flow (opened, refused, ended); empty: none.
  std::function<void(const std::string&)> log;
};

class SocksFlowForwarder {
 public:
  static std::shared_ptr<SocksFlowForwarder> install(runtime::Runtime& runtime, netstack::tcp::TcpProtocol& tcp,
                                                     SocksFlowOptions options);

  std::uint64_t opened() const { return _opened.load(); }
  std::uint64_t refused() const { return _refused.load(); }

  struct PrivateTag {};
  SocksFlowForwarder(PrivateTag, runtime::Runtime& runtime, SocksFlowOptions options);

 private:
  static asio::awaitable<void> serve(std::shared_ptr<SocksFlowForwarder> self,
                                     std::shared_ptr<netstack::tcp::TcpForwarderRequest> request);

  runtime::Runtime& _runtime;
  SocksFlowOptions _options;
  std::shared_ptr<netstack::tcp::TcpForwarder> _forwarder;
  std::atomic<std::uint64_t> _opened{0};
  std::atomic<std::uint64_t> _refused{0};
};

}  // namespace korvel::tools::proxy_engines
