#pragma once

// WebUrl: an absolute URL split into its parts as written (RFC 3986: scheme, user
// information, host, port, path, query, fragment), put back together (scheme and host in
// lower case, the rest as written), and a
// reference resolved against it. Only URLs with an authority ("scheme://host...") parse.
//
//   std::optional<WebUrl> u = WebUrl::parse("https://www.korvelvpn.test/pricing?x=1");
//   u->host() == "www.korvelvpn.test";  u->effectivePort() == 443;
//   u->withHost("site.example").text() == "https://site.example/pricing?x=1"
//   u->resolve("/other").text() == "https://www.korvelvpn.test/other"

#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

class WebUrl {
 public:
  static std::optional<WebUrl> parse(std::string_view text);

  // Lower case.
  const std::string& scheme() const { return _scheme; }
  const std::optional<std::string>& userInfo() const { return _userInfo; }
  // Lower case; IPv6 literals keep their brackets.
  const std::string& host() const { return _host; }
  // The port as written; none when the URL names none.
  std::optional<int> port() const { return _port; }
  // The written port, else the scheme's default (443 for https, 80 for http, 0 otherwise).
  int effectivePort() const;
  const std::string& path() const { return _path; }
  const std::optional<std::string>& query() const { return _query; }
  const std::optional<std::string>& fragment() const { return _fragment; }

  // The URL with another host; everything else as it was.
  WebUrl withHost(std::string host) const;
  // The reference (absolute, network-path, absolute-path, relative-path, query or fragment
  // only) resolved against this URL; none when the result has no authority.
  std::optional<WebUrl> resolve(std::string_view reference) const;

  std::string text() const;

 private:
  std::string _scheme;
  std::optional<std::string> _userInfo;
  std::string _host;
  std::optional<int> _port;
  std::string _portText;  // as written ("" also for a bare ":")
  std::string _path;
  std::optional<std::string> _query;
  std::optional<std::string> _fragment;
};

}  // namespace korvel::app
