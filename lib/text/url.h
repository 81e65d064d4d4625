#pragma once

// Url: a URL split into the parts of RFC 3986's generic syntax, each kept as written
// (scheme, user information, host, port, path, query, fragment), with the scheme and the
// host also in lower case for comparing. Percent-escapes stay as they are
// (percent_encoding.h decodes a part).
//
//   auto u = Url::parse("HTTPS://me@Site.TEST:8443/a%20b?x=1#top");
//   u->scheme() == "HTTPS";  u->schemeLower() == "https";  u->host() == "Site.TEST";
//   u->hostLower() == "site.test";  u->port() == 8443;  u->path() == "/a%20b";
//   u->text() == "HTTPS://me@Site.TEST:8443/a%20b?x=1#top"
//   u->resolve("../c")->text() == "HTTPS://me@Site.TEST:8443/c"
//
// What parses: no byte of the text is a space, a control character or DEL; a scheme is a
// letter followed by letters, digits, "+", "-" and "."; the fragment begins at the first
// "#", the query at the first "?" before it. With an authority ("//" after the scheme):
// the user information runs to the last "@" (so it may hold "@" itself); the host is
// either a bracketed IPv6 literal, followed by nothing or by ":" and the port, or a name
// without ":", "[" or "]" running to the first ":"; the host is not empty; the port is
// digits only, at most 65535, or empty after a bare ":". Bytes outside ASCII are taken as
// they are.

#include <optional>
#include <string>
#include <string_view>

namespace korvel::text {

// The scheme the text begins with, as written (the part before the first ":" when it is a
// scheme and nothing before it is "/", "?" or "#"); "" when it begins with none.
//   urlScheme("HTTPS://x") == "HTTPS";   urlScheme("/a:b") == "";   urlScheme("c:") == "c"
std::string_view urlScheme(std::string_view text);

class Url {
 public:
  // An absolute URL: one with a scheme (an authority is optional: "mailto:x@y.test").
  static std::optional<Url> parse(std::string_view text);
  // A URL or a relative reference ("//host/x", "/x", "x", "?q", "#f", "").
  static std::optional<Url> parseReference(std::string_view text);

  // As written; "" for a relative reference.
  const std::string& scheme() const { return _scheme; }
  const std::string& schemeLower() const { return _schemeLower; }

  bool hasAuthority() const { return _hasAuthority; }
  const std::optional<std::string>& userInfo() const { return _userInfo; }
  // As written, an IPv6 literal with its brackets; "" without an authority.
  const std::string& host() const { return _host; }
  const std::string& hostLower() const { return _hostLower; }
  // The host without the brackets of an IPv6 literal.
  std::string_view bareHost() const;
  // The text after the host's ":" as written ("" for a bare ":"); none without one.
  const std::optional<std::string>& portText() const { return _portText; }
  // The written port; none when no port is written.
  std::optional<int> port() const { return _port; }
  // The written port, else the scheme's default (defaultPort).
  int effectivePort() const;
  // The port a scheme (in lower case) implies: 443 for https, 80 for http, 0 otherwise.
  static int defaultPort(std::string_view schemeLower);

  const std::string& path() const { return _path; }
  const std::optional<std::string>& query() const { return _query; }
  const std::optional<std::string>& fragment() const { return _fragment; }

  // The URL as written (the parts put back with their delimiters).
  std::string text() const;

  // The same URL with another host (taken as given); everything else as it was.
  Url withHost(std::string host) const;
  // The same URL with its scheme and host in lower case.
  Url caseNormalized() const;
  // The reference resolved against this URL (RFC 3986 section 5.2, dot segments removed);
  // none when the reference does not parse.
  std::optional<Url> resolve(std::string_view reference) const;

  friend bool operator==(const Url& a, const Url& b) { return a.text() == b.text(); }

 private:
  std::string _scheme;
  std::string _schemeLower;
  bool _hasAuthority = false;
  std::optional<std::string> _userInfo;
  std::string _host;
  std::string _hostLower;
  std::optional<std::string> _portText;
  std::optional<int> _port;
  std::string _path;
  std::optional<std::string> _query;
  std::optional<std::string> _fragment;
};

}  // namespace korvel::text
