// The nodes a reconnect hold lets through: the addresses of a service and of the hosts its
// configuration names.

#include "app/services/connection/hold/reconnect_hold.h"

#include <algorithm>

#include "lib/json/reader.h"
#include "lib/text/ascii_class.h"
#include "lib/text/split.h"
#include "lib/text/trim.h"
#include "lib/wgconf/config_text.h"
#include "lib/wgconf/endpoint.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;
using toolkit::io::net::IpAddress;

namespace {

// The longest configuration text whose JSON is read for hosts (the artefact bound).
constexpr std::size_t kMaxJsonText = 20971520;

// A scheme's characters as share links use them, in any case.
bool isSchemeChar(char c) { return text::isAsciiAlphanumeric(c) || c == '+'; }

class HostList {
 public:
  // Trimmed; a bracketed part stands alone; empty and repeated hosts are dropped.
  void add(std::string_view candidate) {
    std::string host = std::string(text::trim(candidate));
    if (host.starts_with('[')) {
      const std::size_t close = host.find(']');
      if (close != std::string::npos) host = host.substr(1, close - 1);
    }
    if (host.empty() || std::find(_hosts.begin(), _hosts.end(), host) != _hosts.end()) return;
    _hosts.push_back(std::move(host));
  }
  std::vector<std::string> take() { return std::move(_hosts); }

 private:
  std::vector<std::string> _hosts;
};

// The host of every "Endpoint" entry, as the one WireGuard configuration reader reads them
// (in any section: the text may be of any kind).
void wireGuardEndpoints(std::string_view text, HostList& hosts) {
  const std::optional<wgconf::ConfigText> config = wgconf::readConfigText(text);
  if (!config) return;
  for (const wgconf::Entry* endpoint : config->all("endpoint")) {
    if (const std::optional<wgconf::EndpointParts> parts = wgconf::splitEndpoint(endpoint->value)) {
      hosts.add(parts->host);
    }
  }
}

// remote host [port]
void openVpnRemotes(std::string_view text, HostList& hosts) {
  for (const std::string_view line : text::split(text, '\n')) {
    const std::string_view body = text::trimStart(line);
    if (!body.starts_with("remote")) continue;
    const std::string_view rest = body.substr(6);
    if (rest.empty() || !text::isAsciiSpace(rest.front())) continue;  // "remote" must be followed by blanks
    if (const std::string_view value = text::firstWord(rest); !value.empty()) hosts.add(value);
  }
}

// scheme://user-info@host: a bracketed address, or the host up to its port, path, query or
// fragment. Scanned by hand, in one pass, whatever the text's size.
void shareLinkHosts(std::string_view text, HostList& hosts) {
  std::size_t from = 0;  // a link starts at or after the end of the previous one
  std::size_t search = 0;
  while (true) {
    const std::size_t mark = text.find("://", search);
    if (mark == std::string_view::npos) return;
    search = mark + 1;
    std::size_t schemeStart = mark;
    while (schemeStart > from && isSchemeChar(text[schemeStart - 1])) --schemeStart;
    if (schemeStart == mark) continue;
    std::size_t at = mark + 3;
    while (at < text.size() && text[at] != '@' && text[at] != '/' && !text::isAsciiSpace(text[at])) ++at;
    if (at >= text.size() || text[at] != '@') continue;
    const std::size_t hostAt = at + 1;
    std::size_t end = hostAt;
    if (hostAt < text.size() && text[hostAt] == '[') {
      const std::size_t close = text.find(']', hostAt + 1);
      if (close != std::string_view::npos && close > hostAt + 1) end = close + 1;
    }
    if (end == hostAt) {
      while (end < text.size() && !text::isAsciiSpace(text[end]) && text[end] != ':' && text[end] != '/' &&
             text[end] != '?' && text[end] != '#') {
        ++end;
      }
    }
    if (end == hostAt) continue;
    hosts.add(text.substr(hostAt, end - hostAt));
    from = end;
    search = end;
  }
}

// The proxy engine's JSON: outbounds[].settings.{vnext,servers,peers}[].address (or endpoint).
void proxyEngineHosts(std::string_view text, HostList& hosts) {
  const std::string_view body = text::trimStart(text);
  if (!body.starts_with('{') || body.size() > kMaxJsonText) return;
  const json::Result<json::Json> decoded = json::parseStrict(body);
  if (!decoded.ok()) return;
  const json::Json& root = decoded.value();
  const auto outbounds = root.find("outbounds");
  if (outbounds == root.end() || !outbounds->is_array()) return;
  for (const json::Json& outbound : *outbounds) {
    if (!outbound.is_object()) continue;
    const auto settings = outbound.find("settings");
    if (settings == outbound.end() || !settings->is_object()) continue;
    for (const char* key : {"vnext", "servers", "peers"}) {
      const auto list = settings->find(key);
      if (list == settings->end() || !list->is_array()) continue;
      const bool peers = std::string_view(key) == "peers";
      for (const json::Json& entry : *list) {
        if (!entry.is_object()) continue;
        auto value = entry.find("address");
        if (value == entry.end() || value->is_null()) value = entry.find("endpoint");
        if (value == entry.end() || !value->is_string()) continue;
        const std::string& host = value->get_ref<const std::string&>();
        if (!peers) {
          hosts.add(host);
        } else if (const std::optional<wgconf::EndpointParts> parts = wgconf::splitEndpoint(text::trim(host))) {
          hosts.add(parts->host);
        }
      }
    }
  }
}

Task<ResolvedNodes> resolveNodesTask(std::vector<std::string> hosts) {
  ResolvedNodes out;
  const auto add = [&out](std::string address) {
    if (std::find(out.addresses.begin(), out.addresses.end(), address) == out.addresses.end()) {
      out.addresses.push_back(std::move(address));
    }
  };
  const ReconnectHold::Lookup lookup = ReconnectHold::config().lookup;
  for (std::string& host : hosts) {
    if (IpAddress::parse(host)) {
      add(std::move(host));
      continue;
    }
    std::vector<IpAddress> found;
    if (lookup) {
      try {
        found = co_await async::timeout(lookup(host), ReconnectHold::kLookupBound);
      } catch (...) {
        found.clear();  // a failed or overlong lookup counts as no answer
      }
    }
    if (found.empty()) out.needsDns = true;
    for (const IpAddress& address : found) add(address.toString());
  }
  co_return out;
}

}  // namespace

std::vector<std::string> ReconnectHold::nodeAddresses(const std::vector<std::optional<std::string>>& list) {
  std::vector<std::string> out;
  for (const std::optional<std::string>& entry : list) {
    std::string node = entry ? std::string(text::trim(*entry)) : std::string();
    if (node.empty() || std::find(out.begin(), out.end(), node) != out.end()) continue;
    out.push_back(std::move(node));
  }
  return out;
}

Future<ResolvedNodes> ReconnectHold::resolveNodes(std::vector<std::string> hosts) {
  return resolveNodesTask(std::move(hosts)).future();
}

std::vector<std::string> ReconnectHold::endpointHosts(std::string_view text) {
  HostList hosts;
  wireGuardEndpoints(text, hosts);
  openVpnRemotes(text, hosts);
  shareLinkHosts(text, hosts);
  proxyEngineHosts(text, hosts);
  return hosts.take();
}

}  // namespace korvel::app
