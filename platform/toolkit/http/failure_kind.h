#pragma once

// The one table of HTTP failure kinds and of what lies beneath a transport failure.
// Every layer (adapters, client, interceptors, the app's classifiers) speaks in these names.

#include <string_view>

namespace korvel::toolkit::http {

enum class FailureKind {
  connectTimeout,   // no connection (TCP and TLS) within the connect time-out
  sendTimeout,      // the request was not sent within the send time-out
  receiveTimeout,   // no answer, or a pause in the answer, longer than the receive time-out
  badCertificate,   // the peer's certificate failed verification and nobody accepted it
  badStatus,        // an answer whose status the request does not accept (carries the response)
  cancelled,        // given up on purpose (cancel token, an interceptor's rejection)
  connectionError,  // the connection could not be made (host lookup, refused, unreachable, proxy)
  other,            // anything else; the transport error says what lies beneath
};

// What a transport failure was caused by.
enum class FailureCause {
  none,          // no transport error (a status, a cancel, an interceptor's own failure)
  hostLookup,    // the name did not resolve (a socket error too)
  socket,        // a socket error: refused, reset, unreachable, broken pipe...
  tlsHandshake,  // the TLS handshake failed or was interrupted
  httpProtocol,  // the peer broke HTTP: empty reply, cut-off body, garbage
  redirect,      // a redirect could not be followed (too many, bad target)
  responseTooLarge,  // the answer's body, or its Content-Length, passed the request's bound;
                     // the transfer was stopped there (kind other, no response kept)
};

// "connect_timeout", "send_timeout", "receive_timeout", "bad_certificate", "bad_status",
// "cancelled", "connection_error", "other".
std::string_view failureKindName(FailureKind kind);
// "none", "host_lookup", "socket", "tls_handshake", "http_protocol", "redirect",
// "response_too_large".
std::string_view failureCauseName(FailureCause cause);

// Host lookup failures count as socket errors.
constexpr bool isSocketCause(FailureCause cause) {
  return cause == FailureCause::socket || cause == FailureCause::hostLookup;
}

}  // namespace korvel::toolkit::http
