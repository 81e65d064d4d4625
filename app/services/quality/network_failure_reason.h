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

// The reason of an HTTP client error without a status.
NetworkFailureReason describeUnreachableFailure(const toolkit::http::HttpException& error);
// "hostLookupFailed", "connectionRefused", ... (the enumerator's own name).
std::string_view networkFailureReasonName(NetworkFailureReason reason);
// The translation key shown for the reason ("network_host_lookup_failed", ...).
std::string_view networkFailureReasonKey(NetworkFailureReason reason);

}  // namespace korvel::app
