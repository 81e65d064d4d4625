#pragma once

// What a client of the bypass proxy asks for: an HTTP CONNECT request head, the only request
// the proxy serves. The head ends at the first empty line ("\r\n\r\n"); its first line is
// "CONNECT host:port HTTP/1.x" (the method in any case, a bracketed IPv6 host keeps its
// colons); the header "Proxy-Authorization" (name in any case) carries the client's
// credentials as "Basic " and the Base64 of "user:secret".
//
//   if (auto end = text::httpHeadEnd(buffer)) {
//     std::optional<ConnectRequest> request = parseConnectHead(buffer.substr(0, *end));
//     bool mayPass = request && request->authorizes(user, secret);
//   }

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::runner::bypass {

// The longest head the proxy waits for.
inline constexpr std::size_t kMaxConnectHeadBytes = 8192;

struct ConnectRequest {
  std::string host;  // lower case, without IPv6 brackets
  std::uint16_t port = 0;
  // The value of Proxy-Authorization, trimmed; empty when the header is absent.
  std::string authorization;

  // Whether the authorization is "Basic" with exactly these credentials (compared in
  // constant time).
  bool authorizes(std::string_view user, std::string_view secret) const;
};

// The request of a complete head; none when it is no CONNECT or its target is malformed.
std::optional<ConnectRequest> parseConnectHead(std::string_view head);

}  // namespace korvel::runner::bypass
