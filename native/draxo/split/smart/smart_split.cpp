#include "native/draxo/split/smart/smart_split.h"

#include "lib/netstack/ip/ip_prefix.h"
#include "lib/text/ascii_case.h"
#include "native/draxo/localnet/local_names.h"

#include <array>
#include <cerrno>

namespace korvel::core::split {
namespace {

bool isPrivate(const netstack::IpAddress& ip) {
  static const std::array<netstack::IpPrefix, 4> kPrivate = {
      *netstack::IpPrefix::parse("10.0.0.0/8"), *netstack::IpPrefix::parse("172.16.0.0/12"),
      *netstack::IpPrefix::parse("192.168.0.0/16"), *netstack::IpPrefix::parse("fc00::/7")};
  for (const auto& prefix : kPrivate) {
    if (prefix.contains(ip)) return true;
  }
  return false;
}

bool isGlobalUnicast(const netstack::IpAddress& ip) {
  if (ip.isV4()) {
    // 0.0.0.0/8 is "this network", 240.0.0.0/4 reserved (broadcast included).
    const auto first = std::to_integer<unsigned>(ip.bytes()[0]);
    return first != 0 && first < 224;
  }
  static const auto kGlobal = *netstack::IpPrefix::parse("2000::/3");
  return kGlobal.contains(ip) || isPrivate(ip);
}

bool textSaysBlocked(const runtime::Error& err) {
  const std::string text = text::asciiLower(err.message());
  for (std::string_view word : {"refused", "reset", "unreachable", "timeout", "timed out"}) {
    if (text.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

bool isSmartSplitWebPort(std::string_view port) { return port == "80" || port == "443" || port == "8443"; }

bool smartSplitEligibleAddress(const netstack::IpAddress& address) {
  const netstack::IpAddress ip = address.unmapped();
  if (localnet::isLocalAddress(ip) || ip.isLoopback() || isPrivate(ip) || ip.isLinkLocal() || ip.isMulticastOrBroadcast() ||
      ip.isUnspecified()) {
    return false;
  }
  return isGlobalUnicast(ip);
}

bool isSmartSplitDirectFailure(const runtime::Error& err) {
  if (!err) return false;
  using runtime::ErrorKind;
  if (err.isTimeout()) return true;
  for (ErrorKind kind : {ErrorKind::refused, ErrorKind::reset, ErrorKind::unreachable}) {
    if (runtime::is(err, kind)) return true;
  }
  const int code = err.osCode().value();
  if (err.osCode() && (code == ECONNREFUSED || code == ECONNRESET || code == EHOSTUNREACH || code == ENETUNREACH ||
                       code == ETIMEDOUT)) {
    return true;
  }
  return textSaysBlocked(err);
}

bool shouldFallbackOnFirstReadError(const runtime::Error& err) {
  if (runtime::is(err, runtime::ErrorKind::endOfStream) || runtime::is(err, runtime::ErrorKind::unexpectedEnd)) {
    return true;
  }
  return isSmartSplitDirectFailure(err);
}

bool replayableFirstBytes(std::span<const std::byte> early) {
  // An HTTP method is a token of upper-case letters before the first space.
  std::size_t i = 0;
  while (i < early.size() && i < 32) {
    const char c = static_cast<char>(early[i]);
    if (c < 'A' || c > 'Z') break;
    ++i;
  }
  if (i == 0) return true;  // not a request line: a TLS hello, a binary protocol
  const std::string_view method(reinterpret_cast<const char*>(early.data()), i);
  if (i == early.size()) {
    // Still writing the method: only a prefix of GET or HEAD may go again.
    return std::string_view("GET").starts_with(method) || std::string_view("HEAD").starts_with(method);
  }
  if (static_cast<char>(early[i]) != ' ') return true;
  return method == "GET" || method == "HEAD";
}

}  // namespace korvel::core::split
