/*
 * Converts flow destinations between dial text, the Endpoint struct and a binary form of one kind
 * byte, the fields of that kind and a big-endian port. The encoder picks the kind from which
 * fields are set and the decoder switches on it, so a change to one layout has to be made on both
 * sides. Both apply the same checks on names, hints and ports, and ParseEndpoint borrows the
 * encoder as its validator. Addresses are normalized on the way, with IPv4-mapped IPv6 turned into
 * plain IPv4.
 */
#include "native/draxo/core/wire/endpoint.h"

#include <asio/ip/address.hpp>
#include <optional>

#include "lib/runtime/conn_address.h"
#include "lib/text/dns_name.h"
#include "lib/text/number_text.h"
#include "native/draxo/core/wire/protocol_error.h"

namespace korvel::core::draxo {
namespace {

using crypto::Bytes;
using crypto::ByteView;

// These values are the first byte on the wire, so they can't be renumbered. MarshalBinary also
// relies on each domain echo kind being exactly 2 above the plain domain kind of the same address
// family.
enum Kind : std::uint8_t {
  kIpv4 = 1,
  kIpv6 = 2,
  kName = 3,
  kDnsService = 4,
  kEchoIpv4 = 5,
  kEchoIpv6 = 6,
  kDomainIpv4 = 7,
  kDomainIpv6 = 8,
  kDomainEchoIpv4 = 9,
  kDomainEchoIpv6 = 10,
  kHintIpv4 = 11,
  kHintIpv6 = 12,
};

constexpr std::uint16_t kDnsPort = 53;
// An echo target has no port of its own, yet the form still ends in one. It must be exactly this
// value, because port 0 is refused for every kind.
constexpr std::uint16_t kEchoPort = 1;

// An IP literal without a zone, IPv4-mapped IPv6 read as IPv4; nothing for any other text.
std::optional<asio::ip::address> zonelessAddress(std::string_view host) {
  // A zone such as "%eth0" has no place in the 4 or 16 address bytes, so the literal is refused
  // here instead of losing its zone silently.
  if (host.find('%') != std::string_view::npos) return std::nullopt;
  auto address = runtime::parseIpLiteral(host);
  if (!address) return std::nullopt;
  return runtime::unmapAddress(*address);
}

void appendAddress(Bytes& out, const asio::ip::address& address) {
  if (address.is_v4()) {
    const auto bytes = address.to_v4().to_bytes();
    out.insert(out.end(), bytes.begin(), bytes.end());
  } else {
    const auto bytes = address.to_v6().to_bytes();
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
}

// The length goes into a single byte, so callers check the text first: a valid domain has at most
// 253 bytes and an exit hint at most 18. Empty text becomes a lone zero byte.
void appendShortText(Bytes& out, std::string_view text) {
  out.push_back(static_cast<std::uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// Ends every kind with the port, high byte first: 443 is 0x01BB and is written as 1, 187.
Bytes finish(Bytes out, std::uint16_t port) {
  out.push_back(static_cast<std::uint8_t>(port >> 8));
  out.push_back(static_cast<std::uint8_t>(port));
  return out;
}

// The text of an address of 4 or 16 bytes; IPv4-mapped IPv6 reads as dotted IPv4.
std::string addressText(ByteView bytes) {
  // Any size other than 4 is copied into a 16-byte array, so callers must have checked the size
  // before.
  if (bytes.size() == 4) {
    asio::ip::address_v4::bytes_type raw;
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    return asio::ip::address_v4(raw).to_string();
  }
  asio::ip::address_v6::bytes_type raw;
  std::copy(bytes.begin(), bytes.end(), raw.begin());
  return runtime::unmapAddress(asio::ip::address_v6(raw)).to_string();
}

// Borrows the input bytes; DecodeEndpoint copies the text into the endpoint's own strings before
// it returns.
std::string_view textOf(ByteView bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

bool validDomain(std::string_view name) { return text::isDnsName(name, text::DnsLetters::anyCase); }

bool ValidExitHint(std::string_view hint) {
  // The size test comes before front(), which must not be called on an empty view. Refusing a
  // leading zero gives each number one spelling: "7" passes, "07" and "0" do not.
  if (hint.empty() || hint.size() > 18 || hint.front() == '0') return false;
  for (const char c : hint) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string Endpoint::String() const {
  if (DNSService) return "dns-service:53";
  if (ICMPEcho) return "icmp:" + Host;
  return runtime::joinHostPort(Host, std::to_string(Port));
}

// The tests run from the most specific form to the plainest. A hint may come with a routing
// domain, and a domain with an echo flag, so testing the simpler form first would drop the extra
// field from the output. Combinations that no kind can express fail with ErrProtocol.
runtime::Result<Bytes> Endpoint::MarshalBinary() const {
  if (Port == 0) return ErrProtocol();
  Bytes out;
  if (!ExitHint.empty()) {
    const auto address = zonelessAddress(Host);
    if (!address || !ValidExitHint(ExitHint) || DNSService || ICMPEcho) return ErrProtocol();
    // The domain is optional beside a hint; without one a zero length byte still holds its place.
    if (!RoutingDomain.empty() && !validDomain(RoutingDomain)) return ErrProtocol();
    out.push_back(address->is_v4() ? kHintIpv4 : kHintIpv6);
    appendShortText(out, RoutingDomain);
    appendShortText(out, ExitHint);
    appendAddress(out, *address);
    return finish(std::move(out), Port);
  }
  if (!RoutingDomain.empty()) {
    const auto address = zonelessAddress(Host);
    if (!address || !validDomain(RoutingDomain) || DNSService) return ErrProtocol();
    if (ICMPEcho && Port != kEchoPort) return ErrProtocol();
    const std::uint8_t kind = address->is_v4() ? kDomainIpv4 : kDomainIpv6;
    // Moves to the echo kind of the same family: 7 becomes 9 for IPv4 and 8 becomes 10 for IPv6.
    out.push_back(ICMPEcho ? kind + 2 : kind);
    appendShortText(out, RoutingDomain);
    appendAddress(out, *address);
    return finish(std::move(out), Port);
  }
  if (ICMPEcho) {
    const auto address = zonelessAddress(Host);
    if (!address || Port != kEchoPort || DNSService) return ErrProtocol();
    out.push_back(address->is_v4() ? kEchoIpv4 : kEchoIpv6);
    appendAddress(out, *address);
    return finish(std::move(out), Port);
  }
  if (DNSService) {
    if (Port != kDnsPort || !Host.empty()) return ErrProtocol();
    out.push_back(kDnsService);
    return finish(std::move(out), Port);
  }
  if (runtime::parseIpLiteral(Host)) {
    const auto address = zonelessAddress(Host);
    if (!address) return ErrProtocol();
    out.push_back(address->is_v4() ? kIpv4 : kIpv6);
    appendAddress(out, *address);
    return finish(std::move(out), Port);
  }
  if (!validDomain(Host)) return ErrProtocol();
  out.push_back(kName);
  appendShortText(out, Host);
  return finish(std::move(out), Port);
}

runtime::Result<Endpoint> ParseEndpoint(std::string_view address) {
  const auto split = runtime::splitHostPort(address);
  if (!split) {
    return runtime::Error::make(runtime::ErrorKind::invalidArgument,
                                "address " + std::string(address) + ": not a host and port");
  }
  const auto port = text::wholeNumber(split->port);
  if (!port || *port == 0 || *port > 65535) return ErrProtocol();
  Endpoint endpoint;
  endpoint.Host = split->host;
  endpoint.Port = static_cast<std::uint16_t>(*port);
  // Encodes only to learn whether the host is acceptable; the bytes are dropped. A port of 0 or
  // above 65535 was refused earlier, before the cast to 16 bits could wrap it.
  if (auto binary = endpoint.MarshalBinary(); !binary) return binary.error();
  return endpoint;
}

runtime::Result<Endpoint> DecodeEndpoint(ByteView p) {
  const std::size_t length = p.size();
  // One kind byte and two port bytes are the least any kind has, and the region arithmetic below
  // would underflow on less.
  if (length < 3) return ErrProtocol();
  Endpoint endpoint;
  endpoint.Port = static_cast<std::uint16_t>((p[length - 2] << 8) | p[length - 1]);
  if (endpoint.Port == 0) return ErrProtocol();
  const std::uint8_t kind = p[0];
  const ByteView region = p.subspan(1, length - 3);
  switch (kind) {
    case kIpv4:
    case kIpv6:
      if (region.size() != (kind == kIpv4 ? 4u : 16u)) return ErrProtocol();
      endpoint.Host = addressText(region);
      return endpoint;
    case kName: {
      // The length byte must account for the whole region: the total less the kind byte, the
      // length byte itself and two port bytes. For "a.io" the total is 8 and the byte is 4.
      if (region.size() < 2 || region[0] != length - 4) return ErrProtocol();
      const std::string_view name = textOf(region.subspan(1));
      if (!validDomain(name)) return ErrProtocol();
      endpoint.Host = std::string(name);
      return endpoint;
    }
    case kDnsService:
      if (length != 3 || endpoint.Port != kDnsPort) return ErrProtocol();
      endpoint.DNSService = true;
      return endpoint;
    case kEchoIpv4:
    case kEchoIpv6:
      if (region.size() != (kind == kEchoIpv4 ? 4u : 16u) || endpoint.Port != kEchoPort) return ErrProtocol();
      endpoint.Host = addressText(region);
      endpoint.ICMPEcho = true;
      return endpoint;
    case kDomainIpv4:
    case kDomainIpv6:
    case kDomainEchoIpv4:
    case kDomainEchoIpv6: {
      if (region.size() < 2) return ErrProtocol();
      const std::size_t domainLength = region[0];
      const bool v4 = kind == kDomainIpv4 || kind == kDomainEchoIpv4;
      const std::size_t addressLength = v4 ? 4 : 16;
      // The exact match is what keeps the subspans below in range, and it refuses trailing bytes.
      // With an 11-byte domain and IPv4 the region must be 11 + 1 + 4 = 16 bytes.
      if (region.size() != domainLength + 1 + addressLength) return ErrProtocol();
      const std::string_view domain = textOf(region.subspan(1, domainLength));
      if (!validDomain(domain)) return ErrProtocol();
      const bool echo = kind == kDomainEchoIpv4 || kind == kDomainEchoIpv6;
      if (echo && endpoint.Port != kEchoPort) return ErrProtocol();
      endpoint.RoutingDomain = std::string(domain);
      endpoint.Host = addressText(region.subspan(1 + domainLength));
      endpoint.ICMPEcho = echo;
      return endpoint;
    }
    case kHintIpv4:
    case kHintIpv6: {
      if (region.size() < 2) return ErrProtocol();
      const std::size_t domainLength = region[0];
      // The hint's length byte lies just after the domain, at index 1 + domainLength, so the
      // region must reach past it before it is read.
      if (domainLength + 2 > region.size()) return ErrProtocol();
      const std::size_t hintLength = region[1 + domainLength];
      const std::size_t addressLength = kind == kHintIpv4 ? 4 : 16;
      if (region.size() != domainLength + hintLength + 2 + addressLength) return ErrProtocol();
      const std::string_view domain = textOf(region.subspan(1, domainLength));
      const std::string_view hint = textOf(region.subspan(2 + domainLength, hintLength));
      if (!domain.empty() && !validDomain(domain)) return ErrProtocol();
      if (!ValidExitHint(hint)) return ErrProtocol();
      endpoint.RoutingDomain = std::string(domain);
      endpoint.ExitHint = std::string(hint);
      endpoint.Host = addressText(region.subspan(2 + domainLength + hintLength));
      return endpoint;
    }
    default:
      return ErrProtocol();
  }
}

}  // namespace korvel::core::draxo
