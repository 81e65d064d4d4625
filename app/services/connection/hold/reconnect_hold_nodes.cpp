// The nodes a reconnect hold lets through: the addresses of a service and of the hosts its
// configuration names.

#include "app/services/connection/hold/reconnect_hold.h"

#include <algorithm>

#include "lib/json/reader.h"
#include "lib/text/trim.h"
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

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool isSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+';
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `line` at `at` starts with `word` (in any case when `anyCase`).
bool startsWith(std::string_view line, std::size_t at, std::string_view word, bool anyCase) {
  if (line.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = line[at + i];
    if (anyCase ? lower(c) != word[i] : c != word[i]) return false;
  }
  return true;
}

std::size_t skipBlanks(std::string_view line, std::size_t at) {
  while (at < line.size() && isBlank(line[at])) ++at;
  return at;
}

// The run of non-blank characters at `at`; empty when none.
std::string_view word(std::string_view line, std::size_t at) {
  std::size_t end = at;
  while (end < line.size() && !isBlank(line[end])) ++end;
  return line.substr(at, end - at);
}

// "host:port" loses the port; a bracketed address or one with several colons stays whole.
std::string withoutPort(std::string_view value) {
  std::string text = std::string(text::trim(value));
  if (!text.starts_with('[') && std::count(text.begin(), text.end(), ':') == 1) text.resize(text.find(':'));
  return text;
}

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

template <class Visit>
void forEachLine(std::string_view text, Visit visit) {
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    visit(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

// Endpoint = host:port (the key in any case).
void wireGuardEndpoints(std::string_view text, HostList& hosts) {
  forEachLine(text, [&](std::string_view line) {
    std::size_t at = skipBlanks(line, 0);
    if (!startsWith(line, at, "endpoint", true)) return;
    at = skipBlanks(line, at + 8);
    if (at >= line.size() || line[at] != '=') return;
    const std::string_view value = word(line, skipBlanks(line, at + 1));
    if (!value.empty()) hosts.add(withoutPort(value));
  });
}

// remote host [port]
void openVpnRemotes(std::string_view text, HostList& hosts) {
  forEachLine(text, [&](std::string_view line) {
    const std::size_t at = skipBlanks(line, 0);
    if (!startsWith(line, at, "remote", false)) return;
    const std::size_t valueAt = skipBlanks(line, at + 6);
    if (valueAt == at + 6) return;  // "remote" must be followed by blanks
    const std::string_view value = word(line, valueAt);
    if (!value.empty()) hosts.add(value);
  });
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
    while (at < text.size() && text[at] != '@' && text[at] != '/' && !isBlank(text[at])) ++at;
    if (at >= text.size() || text[at] != '@') continue;
    const std::size_t hostAt = at + 1;
    std::size_t end = hostAt;
    if (hostAt < text.size() && text[hostAt] == '[') {
      const std::size_t close = text.find(']', hostAt + 1);
      if (close != std::string_view::npos && close > hostAt + 1) end = close + 1;
    }
    if (end == hostAt) {
      while (end < text.size() && !isBlank(text[end]) && text[end] != ':' && text[end] != '/' && text[end] != '?' &&
             text[end] != '#') {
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
  const std::string_view body = text.substr(std::min(text.size(), text.find_first_not_of(" \t\n\r\f\v")));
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
        hosts.add(peers ? withoutPort(host) : host);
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
