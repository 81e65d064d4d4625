#pragma once

// Settings of one CurlHttpAdapter.

#include <memory>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/http/peer_certificate.h"
#include "platform/toolkit/http/security_context.h"
#include "platform/toolkit/io/net/name_lookup.h"

namespace korvel::toolkit::http {

struct CurlAdapterSettings {
  // Trusted roots; null: SecurityContext::defaultContext().
  std::shared_ptr<SecurityContext> security;
  // Consulted only for a certificate that failed chain or host-name verification.
  BadCertificateCallback badCertificateCallback;
  // Fixed name resolutions, "host:port:address" ("api.example.test:443:127.0.0.1").
  std::vector<std::string> resolve;
  // Connection redirections, "host:port:connect-host:connect-port"; the request (and the
  // certificate check) keeps its own host and port.
  std::vector<std::string> connectTo;
  // Pooled connections idle longer than this are not reused.
  time::Duration idleConnectionTimeout = std::chrono::seconds(15);
  // 0: no limit.
  long maxConnectionsPerHost = 0;
  // Whether compressed answers are asked for ("Accept-Encoding" of every decoding libcurl
  // has) and decoded. Off: no "Accept-Encoding" of the adapter's own, and bodies are handed
  // on as they came over the wire.
  bool decompress = true;
  // Connect to IPv4 addresses only (names resolve to their IPv4 addresses).
  bool ipv4Only = false;
  // Where the request's names are looked up (the system's resolver configuration).
  io::net::NameLookupSettings names;
  std::string userAgent;
};

}  // namespace korvel::toolkit::http
