#include "platform/toolkit/http/curl_name_lookups.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "lib/text/ascii_case.h"
#include "platform/toolkit/io/net/host_resolver.h"

namespace korvel::toolkit::http {

namespace {

// libcurl's ports for a proxy URL that names none.
constexpr int kDefaultProxyPort = 1080;
constexpr int kDefaultHttpsProxyPort = 443;

struct Parsed {
  std::string scheme;
  std::string host;  // without IPv6 brackets
  std::optional<int> port;
};

// A URL's scheme, host and port; a proxy without a scheme is an HTTP one.
std::optional<Parsed> parse(const std::string& text, bool defaultPort) {
  CURLU* u = curl_url();
  if (u == nullptr) return std::nullopt;
  std::optional<Parsed> out;
  if (curl_url_set(u, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      out = Parsed{text::asciiLower(scheme), host, std::nullopt};
      if (out->host.size() > 2 && out->host.front() == '[' && out->host.back() == ']') {
        out->host = out->host.substr(1, out->host.size() - 2);
      }
      if (curl_url_get(u, CURLUPART_PORT, &port, defaultPort ? CURLU_DEFAULT_PORT : 0) == CURLUE_OK) {
        out->port = std::atoi(port);
      }
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(u);
  return out;
}

bool startsWith(const std::vector<std::string>& entries, const std::string& prefix) {
  return std::any_of(entries.begin(), entries.end(), [&](const std::string& e) { return e.starts_with(prefix); });
}

// Where a connection to host:port goes under the connection redirections
// ("host:port:connect-host:connect-port", either connect part empty for the same).
NameToLookUp redirected(const NameToLookUp& name, const std::vector<std::string>& connectTo) {
  const std::string prefix = name.host + ":" + std::to_string(name.port) + ":";
  for (const std::string& entry : connectTo) {
    if (!entry.starts_with(prefix)) continue;
    std::string rest = entry.substr(prefix.size());
    NameToLookUp out = name;
    const auto colon = rest.rfind(':');
    std::string host = colon == std::string::npos ? rest : rest.substr(0, colon);
    if (colon != std::string::npos && colon + 1 < rest.size()) out.port = std::atoi(rest.c_str() + colon + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (!host.empty()) out.host = host;
    return out;
  }
  return name;
}

void add(std::vector<NameToLookUp>& out, const NameToLookUp& name, const CurlAdapterSettings& settings) {
  if (name.host.empty() || name.port <= 0 || io::net::HostResolver::numeric(name.host)) return;
  if (startsWith(settings.resolve, name.host + ":" + std::to_string(name.port) + ":")) return;
  if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
}

}  // namespace

std::vector<NameToLookUp> namesToLookUp(const std::string& url, const std::string& proxy,
                                        const CurlAdapterSettings& settings) {
  std::vector<NameToLookUp> out;
  const std::optional<Parsed> target = parse(url, true);
  if (!target || !target->port) return out;
  const NameToLookUp direct{target->host, *target->port};
  if (proxy.empty()) {
    add(out, redirected(direct, settings.connectTo), settings);
    return out;
  }
  const std::optional<Parsed> through = parse(proxy, false);
  if (!through) return out;
  const int defaultPort = through->scheme == "https" ? kDefaultHttpsProxyPort : kDefaultProxyPort;
  add(out, {through->host, through->port.value_or(defaultPort)}, settings);
  if (through->scheme == "socks4" || through->scheme == "socks5") add(out, direct, settings);
  return out;
}

std::string resolveEntry(const NameToLookUp& name, const std::vector<io::net::IpAddress>& addresses) {
  std::string entry = name.host + ":" + std::to_string(name.port) + ":";
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (i > 0) entry += ',';
    entry += addresses[i].isV4() ? addresses[i].toString() : "[" + addresses[i].toString() + "]";
  }
  return entry;
}

}  // namespace korvel::toolkit::http
