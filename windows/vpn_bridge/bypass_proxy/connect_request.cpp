/*
 * Parses a complete CONNECT head into host, port and raw authorization value, and checks that
 * value against the expected credentials. parseConnectHead() takes the request line apart, lets
 * readTarget() and portOf() judge the target, then scans the headers. Parsing does not look at
 * whether the credentials are right; the caller has to ask authorizes() separately.
 */
#include "windows/vpn_bridge/bypass_proxy/connect_request.h"

#include <charconv>

#include "lib/crypto/base64.h"
#include "lib/crypto/secure_memory.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::runner::bypass {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// Lower case for the case-insensitive prefix test. The trailing space is part of it, so "Basic"
// with nothing behind it, as left by trimming, does not match.
constexpr std::string_view kBasic = "basic ";

std::optional<std::uint16_t> portOf(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so "443x" fails on the end position;
  // "70000" parses and fails on the range, and a number too big for unsigned fails on the error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// "host:port" or "[v6]:port".
bool readTarget(std::string_view target, ConnectRequest& out) {
  // The last colon splits off the port: "[::1]:443" gives "[::1]" and 443, and the brackets then
  // come off.
  const std::size_t colon = target.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view host = target.substr(0, colon);
  const std::optional<std::uint16_t> port = portOf(target.substr(colon + 1));
  if (!port) return false;
  if (!host.empty() && host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    // More than one colon without brackets is ambiguous, as in "a:b:443", so it is rejected.
    return false;
  }
  if (host.empty()) return false;
  out.host = text::asciiLower(host);
  out.port = *port;
  return true;
}

}  // namespace

std::optional<ConnectRequest> parseConnectHead(std::string_view head) {
  const std::size_t firstEnd = head.find(kLineEnd);
  if (firstEnd == std::string_view::npos) return std::nullopt;
  const std::string_view first = head.substr(0, firstEnd);
  const std::size_t space = first.find(' ');
  // A missing first space is carried on as npos, so one test covers both spaces.
  const std::size_t secondSpace = space == std::string_view::npos ? space : first.find(' ', space + 1);
  if (secondSpace == std::string_view::npos) return std::nullopt;
  if (!text::equalsIgnoringAsciiCase(first.substr(0, space), "CONNECT")) return std::nullopt;
  if (!text::startsWithIgnoringAsciiCase(first.substr(secondSpace + 1), "HTTP/1.")) return std::nullopt;
  ConnectRequest request;
  if (!readTarget(first.substr(space + 1, secondSpace - space - 1), request)) return std::nullopt;
  std::string_view rest = head.substr(firstEnd + kLineEnd.size());
  while (!rest.empty()) {
    const std::size_t end = rest.find(kLineEnd);
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + kLineEnd.size());
    const std::size_t colon = line.find(':');
    // Lines without a colon, among them the empty one that ends the head, are skipped rather than
    // failing the request.
    if (colon == std::string_view::npos) continue;
    if (text::equalsIgnoringAsciiCase(text::trim(line.substr(0, colon)), "Proxy-Authorization")) {
      // A repeated header overwrites the earlier value, so the last one counts.
      request.authorization = std::string(text::trim(line.substr(colon + 1)));
    }
  }
  return request;
}

bool ConnectRequest::authorizes(std::string_view user, std::string_view secret) const {
  if (!text::startsWithIgnoringAsciiCase(authorization, kBasic)) return false;
  const std::optional<crypto::Bytes> decoded =
      crypto::base64Decode(text::trim(std::string_view(authorization).substr(kBasic.size())));
  if (!decoded) return false;
  // The whole "user:secret" text is compared, so the decoded bytes need no splitting at a colon.
  const std::string expected = std::string(user) + ":" + std::string(secret);
  return crypto::constantTimeEqual(*decoded, crypto::asBytes(expected));
}

}  // namespace korvel::runner::bypass
