#include "app/services/site/web_url.h"

#include <charconv>
#include <vector>

#include "app/services/domain_config/host_names.h"

namespace korvel::app {
namespace {

bool validScheme(std::string_view s) {
  if (s.empty()) return false;
  const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(s.front())) return false;
  for (char c : s) {
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

bool hasSpaceOrControl(std::string_view s) {
  for (unsigned char c : s) {
    if (c <= 0x20 || c == 0x7F) return true;
  }
  return false;
}

// RFC 3986 5.2.4.
std::string removeDotSegments(std::string_view input) {
  std::vector<std::string_view> segments;
  const bool absolute = input.starts_with('/');
  std::string_view rest = absolute ? input.substr(1) : input;
  bool trailingSlash = false;
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    const bool last = slash == std::string_view::npos;
    if (segment == ".") {
      trailingSlash = last;
    } else if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      trailingSlash = last;
    } else {
      segments.push_back(segment);
      trailingSlash = false;
    }
    if (last) break;
    rest = rest.substr(slash + 1);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out += '/';
    out += segments[i];
  }
  if (trailingSlash && !out.empty() && out.back() != '/') out += '/';
  return out;
}

struct Reference {
  std::optional<std::string> scheme;
  std::optional<std::string> authority;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

Reference split(std::string_view text) {
  Reference r;
  if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
    r.fragment = std::string(text.substr(hash + 1));
    text = text.substr(0, hash);
  }
  if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
    r.query = std::string(text.substr(question + 1));
    text = text.substr(0, question);
  }
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos && validScheme(text.substr(0, colon)) &&
      text.substr(0, colon).find('/') == std::string_view::npos) {
    r.scheme = std::string(text.substr(0, colon));
    text = text.substr(colon + 1);
  }
  if (text.starts_with("//")) {
    text = text.substr(2);
    const std::size_t end = text.find('/');
    r.authority = std::string(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end);
  }
  r.path = std::string(text);
  return r;
}

std::string join(const Reference& r) {
  std::string out;
  if (r.scheme) out += *r.scheme + ":";
  if (r.authority) out += "//" + *r.authority;
  out += r.path;
  if (r.query) out += "?" + *r.query;
  if (r.fragment) out += "#" + *r.fragment;
  return out;
}

}  // namespace

std::optional<WebUrl> WebUrl::parse(std::string_view text) {
  if (text.empty() || hasSpaceOrControl(text)) return std::nullopt;
  const Reference r = split(text);
  if (!r.scheme || !r.authority) return std::nullopt;
  WebUrl url;
  url._scheme = asciiLower(*r.scheme);
  std::string_view authority = *r.authority;
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    url._userInfo = std::string(authority.substr(0, at));
    authority = authority.substr(at + 1);
  }
  std::string_view host = authority;
  const std::size_t bracket = authority.rfind(']');
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    url._portText = std::string(authority.substr(colon + 1));
    if (!url._portText.empty()) {
      int port = 0;
      const char* begin = url._portText.data();
      const char* end = begin + url._portText.size();
      const auto [stop, error] = std::from_chars(begin, end, port);
      if (error != std::errc() || stop != end || port < 0 || port > 65535 || url._portText.front() == '+') {
        return std::nullopt;
      }
      url._port = port;
    }
  }
  if (host.empty()) return std::nullopt;
  if (host.starts_with('[') != host.ends_with(']')) return std::nullopt;
  url._host = asciiLower(host);
  url._path = r.path;
  url._query = r.query;
  url._fragment = r.fragment;
  return url;
}

int WebUrl::effectivePort() const {
  if (_port) return *_port;
  if (_scheme == "https") return 443;
  if (_scheme == "http") return 80;
  return 0;
}

WebUrl WebUrl::withHost(std::string host) const {
  WebUrl copy = *this;
  copy._host = asciiLower(host);
  return copy;
}

std::optional<WebUrl> WebUrl::resolve(std::string_view reference) const {
  // RFC 3986 5.2.2, with this URL as the base.
  const Reference ref = split(reference);
  Reference target;
  const std::string baseAuthority = [this] {
    std::string a = _userInfo ? *_userInfo + "@" : "";
    a += _host;
    if (_port || !_portText.empty()) a += ":" + _portText;
    return a;
  }();
  if (ref.scheme) {
    target = ref;
    target.path = removeDotSegments(ref.path);
  } else {
    target.scheme = _scheme;
    if (ref.authority) {
      target.authority = ref.authority;
      target.path = removeDotSegments(ref.path);
      target.query = ref.query;
    } else {
      target.authority = baseAuthority;
      if (ref.path.empty()) {
        target.path = _path;
        target.query = ref.query ? ref.query : _query;
      } else {
        if (ref.path.starts_with('/')) {
          target.path = removeDotSegments(ref.path);
        } else {
          std::string merged;
          if (_path.empty()) {
            merged = "/" + ref.path;
          } else {
            merged = _path.substr(0, _path.rfind('/') + 1) + ref.path;
          }
          target.path = removeDotSegments(merged);
        }
        target.query = ref.query;
      }
    }
  }
  target.fragment = ref.fragment;
  return parse(join(target));
}

std::string WebUrl::text() const {
  std::string out = _scheme + "://";
  if (_userInfo) out += *_userInfo + "@";
  out += _host;
  if (_port || !_portText.empty()) out += ":" + _portText;
  out += _path;
  if (_query) out += "?" + *_query;
  if (_fragment) out += "#" + *_fragment;
  return out;
}

}  // namespace korvel::app
