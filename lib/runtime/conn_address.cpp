/*
 * Builds and prints connection addresses, and splits, joins and checks the host, port and IP texts
 * they are made of. Parsing reports bad input as nullopt. IPv4 addresses mapped into IPv6 are
 * treated as plain IPv4 both when printed and when matched to a family.
 */
#include "lib/runtime/conn_address.h"

#include <charconv>

namespace korvel::runtime {

ConnAddress ConnAddress::ip(std::string network, const asio::ip::address& address,
                            std::uint16_t port) {
  ConnAddress a;
  a._network = std::move(network);
  a._ip = address;
  a._port = port;
  return a;
}

ConnAddress ConnAddress::named(std::string network, std::string text) {
  ConnAddress a;
  a._network = std::move(network);
  a._text = std::move(text);
  return a;
}

std::string ConnAddress::host() const {
  if (!_ip) return {};
  return unmapAddress(*_ip).to_string();
}

std::string ConnAddress::toString() const {
  if (!_ip) return _text;
  return joinHostPort(host(), std::to_string(_port));
}

// Splits only: host and port may come back empty, as in ":80", and the port is not checked to be a
// number.
std::optional<HostPort> splitHostPort(std::string_view address) {
  HostPort out;
  if (!address.empty() && address.front() == '[') {
    const auto close = address.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // In "[::1]:80" the bracket closes at index 4 and the colon is at 5, so the host is the 3
    // characters from 1 and the port starts at 6.
    if (close + 1 >= address.size() || address[close + 1] != ':') return std::nullopt;
    out.host = std::string(address.substr(1, close - 1));
    out.port = std::string(address.substr(close + 2));
  } else {
    const auto colon = address.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto host = address.substr(0, colon);
    // "::1:80" is ambiguous: an IPv6 host needs brackets.
    if (host.find(':') != std::string_view::npos) return std::nullopt;
    out.host = std::string(host);
    out.port = std::string(address.substr(colon + 1));
  }
  // Refuses stray brackets that got past the split, such as "a]:80" or "[[::1]:80".
  if (out.host.find_first_of("[]") != std::string::npos ||
      out.port.find_first_of("[]") != std::string::npos) {
    return std::nullopt;
  }
  return out;
}

std::string joinHostPort(std::string_view host, std::string_view port) {
  std::string out;
  if (host.find(':') != std::string_view::npos) {
    out.append("[").append(host).append("]");
  } else {
    out.append(host);
  }
  out.append(":").append(port);
  return out;
}

std::optional<std::uint16_t> parsePort(std::string_view text) {
  // Five digits give at most 99999, which fits in unsigned, so the range test below sees the true
  // value.
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing characters, as in "80a"; from_chars itself takes no sign or
  // leading space. Port 0 is accepted.
  if (ec != std::errc{} || end != text.data() + text.size() || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<asio::ip::address> parseIpLiteral(std::string_view host) {
  std::error_code ec;
  auto address = asio::ip::make_address(host, ec);
  if (ec) return std::nullopt;
  return address;
}

bool inFamily(const asio::ip::address& address, IpFamily family) {
  switch (family) {
    case IpFamily::any: return true;
    case IpFamily::v4: return unmapAddress(address).is_v4();
    case IpFamily::v6: return !unmapAddress(address).is_v4();
  }
  return false;
}

asio::ip::address unmapAddress(const asio::ip::address& address) {
  // The order matters: to_v6() throws on an IPv4 address, and the mapped conversion throws on an
  // IPv6 address that is not mapped.
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  }
  return address;
}

}  // namespace korvel::runtime
