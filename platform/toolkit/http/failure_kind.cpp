#include "platform/toolkit/http/failure_kind.h"

namespace korvel::toolkit::http {

std::string_view failureKindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::connectTimeout: return "connect_timeout";
    case FailureKind::sendTimeout: return "send_timeout";
    case FailureKind::receiveTimeout: return "receive_timeout";
    case FailureKind::badCertificate: return "bad_certificate";
    case FailureKind::badStatus: return "bad_status";
    case FailureKind::cancelled: return "cancelled";
    case FailureKind::connectionError: return "connection_error";
    case FailureKind::other: return "other";
  }
  return "other";
}

std::string_view failureCauseName(FailureCause cause) {
  switch (cause) {
    case FailureCause::none: return "none";
    case FailureCause::hostLookup: return "host_lookup";
    case FailureCause::socket: return "socket";
    case FailureCause::tlsHandshake: return "tls_handshake";
    case FailureCause::httpProtocol: return "http_protocol";
    case FailureCause::redirect: return "redirect";
    case FailureCause::responseTooLarge: return "response_too_large";
  }
  return "none";
}

}  // namespace korvel::toolkit::http
