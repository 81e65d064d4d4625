#include "app/services/lan_proxy/proxy_request_head.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <vector>

#include "lib/text/ascii_case.h"
#include "lib/text/split.h"
#include "lib/text/url.h"
#include "platform/toolkit/io/net/ip_address.h"

namespace korvel::app {

namespace {

// Digits only, at least one; the value may be out of the port range.
std::optional<std::int64_t> number(std::string_view text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) return std::nullopt;
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::optional<ProxyTarget> connectTarget(std::string_view target) {
  ProxyTarget result;
  result.tunnel = true;
  result.port = 443;
  if (!target.empty() && target.front() == '[') {
    const std::size_t close = target.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    result.host = std::string(target.substr(1, close - 1));
    const std::string_view rest = target.substr(close + 1);
    if (rest.size() > 1 && rest.front() == ':') {
      if (auto port = number(rest.substr(1))) result.port = *port;
    }
  } else {
    result.host = std::string(target.substr(0, target.find(':')));
    const std::size_t lastColon = target.rfind(':');
    if (lastColon != std::string_view::npos) {
      if (auto port = number(target.substr(lastColon + 1))) result.port = *port;
    }
  }
  if (result.host.empty()) return std::nullopt;
  return result;
}

// An absolute URI with a host; its port, else 80 whatever the scheme.
std::optional<ProxyTarget> absoluteUriTarget(std::string_view target) {
  const std::optional<text::Url> url = text::Url::parse(target);
  if (!url || !url->hasAuthority()) return std::nullopt;
  return ProxyTarget{std::string(url->bareHost()), url->port().value_or(80), false};
}

}  // namespace

std::optional<ProxyTarget> parseProxyHead(std::string_view head) {
  const std::size_t lineEnd = head.find("\r\n");
  const std::string_view firstLine = head.substr(0, lineEnd);
  const auto parts = text::split(firstLine, ' ');
  if (parts.size() < 2) return std::nullopt;
  if (text::equalsIgnoringAsciiCase(parts[0], "CONNECT")) return connectTarget(parts[1]);
  return absoluteUriTarget(parts[1]);
}

std::optional<std::size_t> socksGreetingLength(std::string_view buffer) {
  if (buffer.size() < 2) return std::nullopt;
  const std::size_t length = 2 + static_cast<unsigned char>(buffer[1]);
  if (buffer.size() < length) return std::nullopt;
  return length;
}

SocksParse parseSocksRequest(std::string_view buffer, SocksRequest& out) {
  if (buffer.size() < 5) return SocksParse::incomplete;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(buffer[i]); };
  if (byte(0) != kSocksVersion || byte(2) != 0) return SocksParse::malformed;
  std::size_t addressEnd = 0;
  std::string host;
  switch (byte(3)) {
    case 1: {
      addressEnd = 4 + 4;
      if (buffer.size() < addressEnd) return SocksParse::incomplete;
      host = toolkit::io::net::IpAddress::v4(byte(4), byte(5), byte(6), byte(7)).toString();
      break;
    }
    case 3: {
      const std::size_t nameLength = byte(4);
      if (nameLength == 0) return SocksParse::malformed;
      addressEnd = 5 + nameLength;
      if (buffer.size() < addressEnd) return SocksParse::incomplete;
      host = std::string(buffer.substr(5, nameLength));
      break;
    }
    case 4: {
      addressEnd = 4 + 16;
      if (buffer.size() < addressEnd) return SocksParse::incomplete;
      std::array<std::uint8_t, 16> bytes{};
      for (std::size_t i = 0; i < 16; ++i) bytes[i] = byte(4 + i);
      host = toolkit::io::net::IpAddress::v6(bytes).toString();
      break;
    }
    default:
      return SocksParse::malformed;
  }
  if (buffer.size() < addressEnd + 2) return SocksParse::incomplete;
  out.length = addressEnd + 2;
  out.command = byte(1);
  out.target.host = std::move(host);
  out.target.port = (static_cast<std::int64_t>(byte(addressEnd)) << 8) | byte(addressEnd + 1);
  out.target.tunnel = true;
  return SocksParse::complete;
}

std::string socksReply(std::uint8_t status) {
  return std::string{static_cast<char>(kSocksVersion), static_cast<char>(status), 0, 1, 0, 0, 0, 0, 0, 0};
}

}  // namespace korvel::app
