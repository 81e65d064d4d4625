#include "lib/text/url.h"

#include "lib/text/ascii_case.h"

namespace korvel::text {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isScheme(std::string_view s) {
  if (s.empty() || !isAlpha(s.front())) return false;
  for (const char c : s) {
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

bool hasSpaceOrControl(std::string_view s) {
  for (const unsigned char c : s) {
    if (c <= 0x20 || c == 0x7F) return true;
  }
  return false;
}

// Digits only, at most 65535; an empty text is no port.
std::optional<std::optional<int>> portOf(std::string_view text) {
  if (text.empty()) return std::optional<std::optional<int>>(std::in_place, std::nullopt);
  int value = 0;
  for (const char c : text) {
    if (!isDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 65535) return std::nullopt;
  }
  return std::optional<int>(value);
}

// Removes the last segment and its "/" from the output (RFC 3986 5.2.4).
void dropLastSegment(std::string& out) {
  const std::size_t slash = out.rfind('/');
  out.erase(slash == std::string::npos ? 0 : slash);
}

std::string removeDotSegments(std::string_view in) {
  std::string out;
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../")) {
      in.remove_prefix(3);
      dropLastSegment(out);
    } else if (in == "/..") {
      in = "/";
      dropLastSegment(out);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      const std::size_t end = in.find('/', in.starts_with('/') ? 1 : 0);
      out.append(in.substr(0, end));
      in = end == std::string_view::npos ? std::string_view() : in.substr(end);
    }
  }
  return out;
}

}  // namespace

std::string_view urlScheme(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || !isScheme(text.substr(0, colon))) return {};
  return text.substr(0, colon);
}

std::optional<Url> Url::parseReference(std::string_view text) {
  if (hasSpaceOrControl(text)) return std::nullopt;
  Url url;
  if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
    url._fragment = std::string(text.substr(hash + 1));
    text = text.substr(0, hash);
  }
  if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
    url._query = std::string(text.substr(question + 1));
    text = text.substr(0, question);
  }
  if (const std::string_view scheme = urlScheme(text); !scheme.empty()) {
    url._scheme = std::string(scheme);
    url._schemeLower = asciiLower(scheme);
    text = text.substr(scheme.size() + 1);
  }
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    const std::size_t end = text.find('/');
    std::string_view authority = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    url._hasAuthority = true;
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
      url._userInfo = std::string(authority.substr(0, at));
      authority = authority.substr(at + 1);
    }
    std::string_view host = authority;
    std::optional<std::string_view> portText;
    if (authority.starts_with('[')) {
      const std::size_t close = authority.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      host = authority.substr(0, close + 1);
      const std::string_view rest = authority.substr(close + 1);
      if (!rest.empty()) {
        if (rest.front() != ':') return std::nullopt;
        portText = rest.substr(1);
      }
    } else {
      const std::size_t colon = authority.find(':');
      host = authority.substr(0, colon);
      if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
      if (host.find_first_of("[]") != std::string_view::npos) return std::nullopt;
    }
    if (host.empty() || host == "[]") return std::nullopt;
    if (portText) {
      const std::optional<std::optional<int>> port = portOf(*portText);
      if (!port) return std::nullopt;
      url._portText = std::string(*portText);
      url._port = *port;
    }
    url._host = std::string(host);
    url._hostLower = asciiLower(host);
  }
  url._path = std::string(text);
  return url;
}

std::optional<Url> Url::parse(std::string_view text) {
  std::optional<Url> url = parseReference(text);
  if (!url || url->_scheme.empty()) return std::nullopt;
  return url;
}

std::string_view Url::bareHost() const {
  std::string_view host = _host;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return host;
}

int Url::defaultPort(std::string_view schemeLower) {
  if (schemeLower == "https") return 443;
  if (schemeLower == "http") return 80;
  return 0;
}

int Url::effectivePort() const { return _port ? *_port : defaultPort(_schemeLower); }

std::string Url::text() const {
  std::string out;
  if (!_scheme.empty()) out += _scheme + ":";
  if (_hasAuthority) {
    out += "//";
    if (_userInfo) out += *_userInfo + "@";
    out += _host;
    if (_portText) out += ":" + *_portText;
  }
  out += _path;
  if (_query) out += "?" + *_query;
  if (_fragment) out += "#" + *_fragment;
  return out;
}

Url Url::withHost(std::string host) const {
  Url copy = *this;
  copy._hostLower = asciiLower(host);
  copy._host = std::move(host);
  return copy;
}

Url Url::caseNormalized() const {
  Url copy = *this;
  copy._scheme = _schemeLower;
  copy._host = _hostLower;
  return copy;
}

std::optional<Url> Url::resolve(std::string_view text) const {
  std::optional<Url> reference = parseReference(text);
  if (!reference) return std::nullopt;
  const Url& ref = *reference;
  Url target;
  if (!ref._scheme.empty()) {
    target = ref;
    target._path = removeDotSegments(ref._path);
  } else {
    if (ref._hasAuthority) {
      target = ref;
      target._path = removeDotSegments(ref._path);
    } else {
      target = *this;
      if (ref._path.empty()) {
        if (ref._query) target._query = ref._query;
      } else {
        if (ref._path.starts_with('/')) {
          target._path = removeDotSegments(ref._path);
        } else if (_hasAuthority && _path.empty()) {
          target._path = removeDotSegments("/" + ref._path);
        } else {
          const std::size_t slash = _path.rfind('/');
          const std::string base = slash == std::string::npos ? std::string() : _path.substr(0, slash + 1);
          target._path = removeDotSegments(base + ref._path);
        }
        target._query = ref._query;
      }
    }
    target._scheme = _scheme;
    target._schemeLower = _schemeLower;
  }
  target._fragment = ref._fragment;
  return target;
}

}  // namespace korvel::text
