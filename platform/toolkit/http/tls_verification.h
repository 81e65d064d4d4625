#pragma once

// Our own certificate check for libcurl connections (internal to the curl adapter).
// libcurl's host-name check is off; installTlsVerification, run from libcurl's SSL_CTX hook
// for each new connection, puts the security context's shared trust store in place and
// replaces OpenSSL's chain check with ours: the chain against the trusted roots, then the
// host name (or IP address) against the leaf, then, when either failed, the bad-certificate
// decision (the pin check) with the leaf, host and port.
//
// A resumed TLS session presents no certificate, so OpenSSL runs no check for it:
// verifyResumedSession runs the same check on the certificates the session was made with,
// before the first request goes out on the connection.

#include <memory>
#include <string>

#include "platform/toolkit/http/peer_certificate.h"
#include "platform/toolkit/http/security_context.h"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace korvel::toolkit::http::detail {

// What the check found, read by the transfer when its connection fails.
struct VerifyOutcome {
  bool rejected = false;
  std::string reason;
};

struct VerifyJob {
  std::string host;
  int port = 0;
  BadCertificateCallback decide;
  std::shared_ptr<SecurityContext> security;
  std::shared_ptr<VerifyOutcome> outcome;
};

// Takes the job into the context's keeping (freed with the context). False on failure.
bool installTlsVerification(SSL_CTX* ctx, VerifyJob job);

// For a connection whose session was resumed: the chain, name and decision check of its
// context's job on the session's certificates, once per connection (the verdict is kept
// on the connection). True for a connection that was not resumed. A refusal is written to
// outcome.
bool verifyResumedSession(SSL* ssl, VerifyOutcome& outcome);

}  // namespace korvel::toolkit::http::detail
