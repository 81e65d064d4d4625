#include "app/services/api_base/api_bases.h"

#include <algorithm>

#include "lib/text/url.h"

namespace korvel::app {
namespace {

constexpr std::string_view kRegionalLabels[] = {"ru", "ru1", "ru2", "ru3"};

std::string base(std::string_view host, std::string_view path) {
  if (host.empty()) return {};
  return trimBase("https://" + std::string(host) + std::string(path));
}

// A URL the base arithmetic can work with: one with a host.
std::optional<text::Url> withHost(std::string_view url) {
  std::optional<text::Url> parsed = text::Url::parse(url);
  if (!parsed || !parsed->hasAuthority()) return std::nullopt;
  return parsed;
}

// "?query#fragment" as written, or "".
std::string tailOf(const text::Url& url) {
  std::string tail;
  if (url.query()) tail += "?" + *url.query();
  if (url.fragment()) tail += "#" + *url.fragment();
  return tail;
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

std::string trimBase(std::string_view base) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base);
}

std::optional<std::string> matchingBase(std::string_view url, const std::vector<std::string>& known) {
  const std::optional<text::Url> target = withHost(url);
  if (!target || target->userInfo()) return std::nullopt;
  const std::string& path = target->path();
  for (const std::string& candidate : known) {
    const std::optional<text::Url> b = withHost(candidate);
    if (!b || b->schemeLower() != target->schemeLower() || b->hostLower() != target->hostLower() ||
        b->effectivePort() != target->effectivePort()) {
      continue;
    }
    const std::string& basePath = b->path();
    if (path == basePath) return candidate;
    if (path.size() > basePath.size() && path.starts_with(basePath) && path[basePath.size()] == '/') return candidate;
  }
  return std::nullopt;
}

std::string replaceBase(std::string_view url, std::string_view from, std::string_view to) {
  const std::optional<text::Url> source = withHost(url);
  const std::optional<text::Url> fromParts = withHost(from);
  const std::optional<text::Url> toParts = withHost(to);
  if (!source || !fromParts || !toParts) return std::string(url);
  const std::string& path = source->path();
  const std::size_t fromLength = fromParts->path().size();
  const std::string rest = path.size() >= fromLength ? path.substr(fromLength) : std::string();
  std::string out = toParts->schemeLower() + "://" + toParts->hostLower();
  if (toParts->effectivePort() != text::Url::defaultPort(toParts->schemeLower())) {
    out += ":" + std::to_string(toParts->effectivePort());
  }
  return out + toParts->path() + rest + tailOf(*source);
}

std::string hostOf(std::string_view url) {
  const std::optional<text::Url> parts = withHost(url);
  return parts ? parts->hostLower() : std::string();
}

void appendUnique(std::vector<std::string>& list, const std::vector<std::string>& more) {
  for (const std::string& item : more) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
  }
}

}  // namespace korvel::app
