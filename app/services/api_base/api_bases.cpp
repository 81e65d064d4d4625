#include "app/services/api_base/api_bases.h"

#include <algorithm>
#include <charconv>

namespace korvel::app {
namespace {

constexpr std::string_view kRegionalLabels[] = {"ru", "ru1", "ru2", "ru3"};

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

std::string base(std::string_view host, std::string_view path) {
  if (host.empty()) return {};
  return trimBase("https://" + std::string(host) + std::string(path));
}

int defaultPort(std::string_view scheme) {
  if (scheme == "https") return 443;
  if (scheme == "http") return 80;
  return 0;
}

}  // namespace

BuiltInBases BuiltInBases::from(const ApiHostSettings& hosts) {
  BuiltInBases b;
  b.primary = base(hosts.primaryHost, "/api");
  b.fallback = base(hosts.fallbackHost, "/api");
  b.mirror = base(hosts.siteMirrorDomain, "/__api/api");
  for (std::string_view label : kRegionalLabels) {
    if (!hosts.siteMirrorDomain.empty()) {
      b.regional.push_back(base(std::string(label) + "." + hosts.siteMirrorDomain, "/__api/api"));
    }
    if (!hosts.fallbackDomain.empty()) {
      b.regional.push_back(base(std::string(label) + "." + hosts.fallbackDomain, "/api"));
    }
  }
  return b;
}

std::vector<std::string> BuiltInBases::all() const {
  std::vector<std::string> out;
  for (const std::string* b : {&primary, &fallback, &mirror}) {
    if (!b->empty()) out.push_back(*b);
  }
  for (const std::string& r : regional) {
    if (!r.empty()) out.push_back(r);
  }
  return out;
}

std::optional<UrlParts> UrlParts::parse(std::string_view url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return std::nullopt;
  UrlParts parts;
  parts.scheme = lower(url.substr(0, schemeEnd));
  std::string_view rest = url.substr(schemeEnd + 3);
  const std::size_t authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    parts.hasUserInfo = true;
    authority = authority.substr(at + 1);
  }
  std::string_view host = authority;
  parts.port = defaultPort(parts.scheme);
  const std::size_t bracket = authority.rfind(']');
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    const std::string_view digits = authority.substr(colon + 1);
    if (!digits.empty()) {
      int port = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
      if (error != std::errc() || end != digits.data() + digits.size() || port < 0 || port > 65535) {
        return std::nullopt;
      }
      parts.port = port;
    }
  }
  if (host.empty()) return std::nullopt;
  parts.host = lower(host);
  const std::size_t tailStart = rest.find_first_of("?#");
  parts.path = std::string(rest.substr(0, tailStart));
  if (tailStart != std::string_view::npos) parts.tail = std::string(rest.substr(tailStart));
  return parts;
}

std::string trimBase(std::string_view base) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base);
}

std::optional<std::string> matchingBase(std::string_view url, const std::vector<std::string>& known) {
  const std::optional<UrlParts> target = UrlParts::parse(url);
  if (!target || target->hasUserInfo) return std::nullopt;
  for (const std::string& candidate : known) {
    const std::optional<UrlParts> b = UrlParts::parse(candidate);
    if (!b || b->scheme != target->scheme || b->host != target->host || b->port != target->port) continue;
    if (target->path == b->path) return candidate;
    if (target->path.size() > b->path.size() && target->path.compare(0, b->path.size(), b->path) == 0 &&
        target->path[b->path.size()] == '/') {
      return candidate;
    }
  }
  return std::nullopt;
}

std::string replaceBase(std::string_view url, std::string_view from, std::string_view to) {
  const std::optional<UrlParts> source = UrlParts::parse(url);
  const std::optional<UrlParts> fromParts = UrlParts::parse(from);
  const std::optional<UrlParts> toParts = UrlParts::parse(to);
  if (!source || !fromParts || !toParts) return std::string(url);
  const std::string rest =
      source->path.size() >= fromParts->path.size() ? source->path.substr(fromParts->path.size()) : std::string();
  std::string out = toParts->scheme + "://" + toParts->host;
  if (toParts->port != defaultPort(toParts->scheme)) out += ":" + std::to_string(toParts->port);
  return out + toParts->path + rest + source->tail;
}

std::string hostOf(std::string_view url) {
  const std::optional<UrlParts> parts = UrlParts::parse(url);
  return parts ? parts->host : std::string();
}

void appendUnique(std::vector<std::string>& list, const std::vector<std::string>& more) {
  for (const std::string& item : more) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
  }
}

}  // namespace korvel::app
