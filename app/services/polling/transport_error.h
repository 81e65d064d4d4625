#pragma once

#include <optional>
#include <string>

namespace korvel::app {

// What the back-off and the diagnostics need to know of a failed API request: its failure
// kind, whether the server answered at all, and the low-level cause. The HTTP client's own
// failure is mapped to this at the client layer.
enum class TransportErrorKind {
  connectionTimeout,
  sendTimeout,
  receiveTimeout,
  badCertificate,
  badResponse,  // an HTTP status the request does not accept
  cancel,
  connectionError,
  unknown,
};

enum class TransportCause { none, socket, tls, other };

struct TransportError {
  TransportErrorKind kind = TransportErrorKind::unknown;
  bool hasResponse = false;  // an HTTP response arrived (any status)
  TransportCause cause = TransportCause::none;
  std::string causeMessage;        // the cause's own message
  std::optional<int> osErrorCode;  // the operating system's error number, for a socket cause
};

}  // namespace korvel::app
