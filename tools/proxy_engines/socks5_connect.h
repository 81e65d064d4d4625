#pragma once

// The client side of SOCKS5 (no authentication), as the packet-to-proxy adapter asks the
// proxy engine's local listener: a CONNECT for each TCP flow it takes from the adapter, a
// UDP ASSOCIATE for each UDP flow (socks5_udp.h frames the datagrams).
//
//   auto request = socks5ConnectRequest(destination);          // bytes to send after the greeting
//   auto conn = co_await socks5Connect(std::move(proxyConn), destination);   // ready to relay
//
// The exchange: greeting {5, 1, 0}; the proxy's choice must be {5, 0}; the request
// {5, 1, 0, type, address, port}; the reply must be {5, 0, 0, type, address, port}, whose
// bound address is read and dropped. Anything else fails the dial; the reply code names
// the proxy's reason ("connection refused", "host unreachable", ...). An ASSOCIATE is the
// same exchange with command 3 and the address 0.0.0.0:0; its reply's bound address is the
// proxy's UDP relay.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "lib/netstack/ip/ip_address.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/result.h"

namespace korvel::tools::proxy_engines {

inline constexpr std::byte kSocksVersion{5};

struct SocksDestination {
  netstack::IpAddress address;
  std::uint16_t port = 0;
};

// The greeting offering only "no authentication".
std::vector<std::byte> socks5Greeting();
// The CONNECT request for an IPv4 or IPv6 destination.
std::vector<std::byte> socks5ConnectRequest(const SocksDestination& destination);
// The UDP ASSOCIATE request, the client's address left open (0.0.0.0:0).
std::vector<std::byte> socks5UdpAssociateRequest();
// The text of a reply code other than 0 (success).
std::string socks5ReplyText(std::uint8_t code);

// The greeting and `request` on `proxy`, which stays open: the reply's bound address, or
// nullopt when the reply names it by a host name.
asio::awaitable<runtime::Result<std::optional<SocksDestination>>> socks5Request(std::shared_ptr<runtime::Conn> proxy,
                                                                               std::vector<std::byte> request);

// Runs the exchange on `proxy` (a connection to the listener) and answers it, ready to carry
// the flow's bytes; on failure the connection is closed and the error says why.
asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> socks5Connect(std::shared_ptr<runtime::Conn> proxy,
                                                                              SocksDestination destination);

}  // namespace korvel::tools::proxy_engines
