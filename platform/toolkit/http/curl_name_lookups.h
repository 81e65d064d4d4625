#pragma once

// The names a libcurl request's connection would look up, so the adapter looks them up
// itself beforehand as the program's own (io/net/name_lookup.h: sockets carrying the
// program's mark) and hands libcurl the answers as fixed resolutions; libcurl's own lookup
// would run the C library's resolver in sockets no filter can tell apart.
//
//   for (const NameToLookUp& name : namesToLookUp(url, proxy, settings)) ...
//   resolveEntry(name, addresses);   // "api.example.net:443:203.0.113.7,[2001:db8::7]"
//
// Without a proxy that is the URL's host (or the connect-host a connection redirection
// names for it); through a proxy it is the proxy's host, and the URL's host too for the
// SOCKS kinds libcurl resolves for ("socks4://", "socks5://"). Numeric hosts and names a
// fixed resolution already settles are left out. The TLS host-name check is not touched: it
// keeps the URL's host.

#include <string>
#include <vector>

#include "platform/toolkit/http/curl_adapter_settings.h"
#include "platform/toolkit/io/net/ip_address.h"

namespace korvel::toolkit::http {

struct NameToLookUp {
  std::string host;
  int port = 0;
  friend bool operator==(const NameToLookUp&, const NameToLookUp&) = default;
};

// `proxy`: the proxy URL the request goes through, empty for none.
std::vector<NameToLookUp> namesToLookUp(const std::string& url, const std::string& proxy,
                                        const CurlAdapterSettings& settings);

// The fixed resolution (CURLOPT_RESOLVE) of `name` to `addresses`.
std::string resolveEntry(const NameToLookUp& name, const std::vector<io::net::IpAddress>& addresses);

}  // namespace korvel::toolkit::http
