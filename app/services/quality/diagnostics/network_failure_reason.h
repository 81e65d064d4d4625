#pragma once

// What lies beneath an HTTP failure that came without an answer, named once for every
// caller that reports or shows it ("net_timedOut", "network_host_lookup_failed").
//
//   NetworkFailureReason reason = describeUnreachableFailure(error);
//   std::string code = "net_" + std::string(networkFailureReasonName(reason));

#include <string_view>

#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

enum class NetworkFailureReason {
  hostLookupFailed,      // the name did not resolve
  connectionRefused,     // the peer (or a filter on the way) refused the connection
  certificateRejected,   // the peer's certificate was refused
  handshakeInterrupted,  // the TLS handshake failed or was cut off
  timedOut,              // connect, send or receive time-out
  unreachable,           // anything else without an answer
};

// The reason of an HTTP client error without a status: a time-out; a refused certificate;
// a TLS failure (certificate or interrupted handshake, by its text); a failed host lookup;
// any other socket error or connection error as refused; else unreachable.
NetworkFailureReason describeUnreachableFailure(const toolkit::http::HttpException& error);
// The TLS failure's text speaks of the certificate ("certificate", "cert_", "hostname
// mismatch", "self signed", "self-signed", "issuer"; any case).
bool tlsFailureLooksLikeCertificate(std::string_view text);
// "hostLookupFailed", "connectionRefused", ... (the enumerator's own name).
std::string_view networkFailureReasonName(NetworkFailureReason reason);
// The translation key shown for the reason ("network_host_lookup_failed", ...).
std::string_view networkFailureReasonKey(NetworkFailureReason reason);

}  // namespace korvel::app
