#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/crypto/bytes.h"
#include "lib/runtime/result.h"

namespace korvel::core::draxo {

// The destination of a flow opened through a node: an address or name with a port, the
// node's own DNS service, or an ICMP echo target, optionally with the domain it was
// resolved under (for the node's routing) and an exit hint.
struct Endpoint {
  std::string RoutingDomain;
  std::string Host;  // IP literal or domain name; empty for the DNS service
  std::uint16_t Port = 0;
  bool DNSService = false;
  bool ICMPEcho = false;
  std::string ExitHint;  // decimal exit identifier, or empty

  // "dns-service:53", "icmp:10.0.0.1", "1.2.3.4:22", "[2001:db8::1]:443"; routing domain
  // and exit hint are not shown.
  std::string String() const;
  // The compact binary form carried by the open frames (kind byte, fields, port).
  runtime::Result<crypto::Bytes> MarshalBinary() const;

  bool operator==(const Endpoint&) const = default;
};

// The longest binary form: kind 12 with a 253-byte routing domain and an 18-digit hint.
inline constexpr std::size_t kMaxEndpointBinary = 292;

// A dial address ("host:port", "[v6]:port") as an endpoint with only Host and Port set.
// An address that does not split into host and port fails with an invalid-argument error;
// every other failure is ErrProtocol.
runtime::Result<Endpoint> ParseEndpoint(std::string_view address);

// Reads the binary form; the bytes are not kept. Every failure is ErrProtocol.
runtime::Result<Endpoint> DecodeEndpoint(crypto::ByteView p);

// 1 to 253 bytes of dot-separated labels, each 1 to 63 of A-Z, a-z, 0-9 and "-", not
// beginning or ending with "-".
bool validDomain(std::string_view name);

// 1 to 18 decimal digits, the first not "0" (so it always fits a signed 64-bit number).
bool ValidExitHint(std::string_view hint);

}  // namespace korvel::core::draxo
