#pragma once

// A small DNS stub resolver whose every exchange goes through a dial the caller gives:
// the split dialer resolves names through the tunnel's DNS service or through its own
// split DNS, never through the system's resolver. It asks A and/or AAAA questions over UDP
// (TCP when a reply comes back truncated), two tries of 2 s each per question.

#include "lib/netstack/ip/ip_address.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace korvel::core::split {

inline constexpr auto kStubExchangeTimeout = std::chrono::seconds(2);
inline constexpr int kStubTries = 2;

enum class LookupFamily { ip4, ip6, ip };

// Opens one exchange on "udp" or "tcp".
using ExchangeDial =
    std::function<asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>>(runtime::CancelToken, std::string)>;

// The addresses of `fqdn` (a name ending in a dot), IPv4 first. A name the server says does
// not exist fails with the no-such-host kind; a server failure or silence with its error;
// a name without addresses gives an empty list.
asio::awaitable<runtime::Result<std::vector<netstack::IpAddress>>> stubLookup(runtime::Runtime& rt,
                                                                           runtime::CancelToken token,
                                                                           ExchangeDial dial, std::string fqdn,
                                                                           LookupFamily family);

// The query bytes of one question (recursion desired), and the addresses of that type in
// a reply to it; exposed for tests.
std::vector<std::byte> stubQuery(std::uint16_t id, const std::string& fqdn, std::uint16_t type);
runtime::Result<std::vector<netstack::IpAddress>> stubAnswers(std::span<const std::byte> reply, std::uint16_t id,
                                                               std::uint16_t type);

}  // namespace korvel::core::split
