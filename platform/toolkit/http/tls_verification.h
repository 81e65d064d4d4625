#pragma once

// Our own certificate check for libcurl connections (internal to the curl adapter).
// libcurl's host-name check is off; installTlsVerification, run from libcurl's SSL_CTX hook
// for each new connection, adds the extra roots and replaces OpenSSL's chain check with
// ours: the chain against the trusted roots, then the host name (or IP address) against the
// leaf, then, when either failed, the bad-certificate decision with the leaf, host and port.

#include <memory>
#include <string>

#include "platform/toolkit/http/peer_certificate.h"
#include "platform/toolkit/http/security_context.h"

typedef struct ssl_ctx_st SSL_CTX;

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

}  // namespace korvel::toolkit::http::detail
