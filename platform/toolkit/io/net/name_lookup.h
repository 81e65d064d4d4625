#pragma once

// The program's own name lookups: host names to addresses through c-ares, whose every socket
// carries the program's socket mark (program_socket.h) before it sends, so the runner's
// filters (the DNS limit among them) let the program's queries to its resolvers through. The
// system's C library resolves in sockets that cannot be marked.
//
//   NameLookupResult found = lookUpName("api.example.net", {}, {.ipv4Only = true});
//   if (found.failure.empty()) ... found.addresses
//
// The resolver configuration is read as the C library reads it: resolv.conf's name servers,
// search list, ndots, timeout and attempts (and LOCALDOMAIN, RES_OPTIONS), the hosts file
// first as nsswitch.conf orders it. The library's own time-outs and retries apply; the
// lookup's limit ends it in any case. It blocks the calling thread.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/io/net/ip_address.h"

namespace korvel::toolkit::io::net {

struct NameLookupSettings {
  // The resolver configuration.
  std::string resolvConf = "/etc/resolv.conf";
  // The port the configuration's name servers are asked on (UDP and TCP).
  std::uint16_t port = 53;
};

struct NameLookupBounds {
  // IPv4 addresses only.
  bool ipv4Only = false;
  // The whole lookup, every server and retry included.
  std::chrono::milliseconds limit = std::chrono::seconds(30);
};

// Names longer than this are refused without a lookup.
inline constexpr std::size_t kMaxHostNameLength = 253;
// Addresses kept of one answer.
inline constexpr std::size_t kMaxLookupAddresses = 64;

struct NameLookupResult {
  // In the resolver's order, without repeats; empty on failure.
  std::vector<IpAddress> addresses;
  // Why there are none ("no such name", "time-out"); empty on success.
  std::string failure;
  // The lookup ran out of its limit, or of the library's own time-outs.
  bool timedOut = false;
};

NameLookupResult lookUpName(const std::string& host, const NameLookupSettings& settings = {},
                            NameLookupBounds bounds = {});

}  // namespace korvel::toolkit::io::net
