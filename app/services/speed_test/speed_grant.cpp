/*
 * Turns a lease reply into a grant, or into nothing when a member is missing, has the wrong type
 * or holds a value that is not accepted. The form of the reply is checked first, then the URL, the
 * size and last the expiry. Host and port are taken from the checked URL, not from members of
 * their own.
 */
#include "app/services/speed_test/speed_grant.h"

#include "app/services/speed_test/speed_point_leases.h"
#include "app/services/speed_test/speed_point_port.h"
#include "lib/text/url.h"
#include "platform/toolkit/io/net/ip_address.h"

namespace korvel::app {

namespace {

// Points into the reply, so the result is valid only while the reply lives.
const std::string* textOf(const json::Json& reply, const char* key) {
  auto it = reply.find(key);
  return it != reply.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

std::optional<std::int64_t> integerOf(const json::Json& reply, const char* key) {
  auto it = reply.find(key);
  if (it == reply.end() || !it->is_number_integer()) return std::nullopt;
  // A value above INT64_MAX, such as 9223372036854775808, would turn negative in the conversion
  // below.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return it->get<std::int64_t>();
}

}  // namespace

bool SpeedGrant::acceptableUrl(const std::string& address, std::string* host, int* port) {
  const std::optional<text::Url> url = text::Url::parse(address);
  if (!url || url->schemeLower() != "https" || !url->hasAuthority() || url->userInfo()) return false;
  // Even a lone trailing slash is a path and is refused.
  if (!url->path().empty() || url->query() || url->fragment()) return false;
  if (!url->port() || *url->port() != acceptedSpeedPointPort()) return false;
  const std::string& name = url->host();
  // Digits and dots only, which rules out host names and IPv6 forms before the address is parsed.
  if (name.empty() || name.find_first_not_of("0123456789.") != std::string::npos) return false;
  const std::optional<toolkit::io::net::IpAddress> ip = toolkit::io::net::IpAddress::parse(name);
  if (!ip || !ip->isV4()) return false;
  // Written only after every check has passed, so a refused URL leaves the caller's variables as
  // they were.
  if (host != nullptr) *host = name;
  if (port != nullptr) *port = *url->port();
  return true;
}

std::optional<SpeedGrant> SpeedGrant::parse(const json::Json& reply) {
  if (!reply.is_object()) return std::nullopt;
  const std::string* id = textOf(reply, "id");
  const std::string* token = textOf(reply, "token");
  const std::string* url = textOf(reply, "url");
  const std::string* pem = textOf(reply, "certificate_pem");
  const std::optional<std::int64_t> maxBytes = integerOf(reply, "max_bytes");
  const std::optional<std::int64_t> expires = integerOf(reply, "expires");
  if (id == nullptr || token == nullptr || url == nullptr || pem == nullptr || !maxBytes || !expires) return std::nullopt;
  SpeedGrant grant{.id = *id, .token = *token, .url = *url, .certificatePem = *pem};
  if (!acceptableUrl(*url, &grant.host, &grant.port)) return std::nullopt;
  if (*maxBytes != kGrantBytes) return std::nullopt;
  // Last because it is the one check that needs the server clock and may throw; a malformed reply
  // is refused without it.
  if (!speedGrantHasTime(*expires)) return std::nullopt;
  return grant;
}

}  // namespace korvel::app
