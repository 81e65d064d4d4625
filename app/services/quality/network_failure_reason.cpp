/*
 * Sorts an HTTP failure that came without an answer into one reason and turns that reason into two
 * texts, a short name and a translation key. The failure's kind is looked at first and its
 * transport cause second, so a time-out or a refused certificate wins over whatever cause the
 * transport reports.
 */
#include "app/services/quality/network_failure_reason.h"

namespace korvel::app {

namespace http = toolkit::http;

namespace {

constexpr int kConnectionRefused = 111;  // ECONNREFUSED

}  // namespace

NetworkFailureReason describeUnreachableFailure(const http::HttpException& error) {
  switch (error.kind()) {
    case http::FailureKind::connectTimeout:
    case http::FailureKind::sendTimeout:
    case http::FailureKind::receiveTimeout:
      return NetworkFailureReason::timedOut;
    case http::FailureKind::badCertificate:
      return NetworkFailureReason::certificateRejected;
    default:
      break;
  }
  const http::TransportError& transport = error.transportError();
  switch (transport.cause) {
    case http::FailureCause::hostLookup:
      return NetworkFailureReason::hostLookupFailed;
    case http::FailureCause::tlsHandshake:
      return NetworkFailureReason::handshakeInterrupted;
    case http::FailureCause::socket:
      // 111 is the Linux number for a refused connection. The message is searched as well, which
      // also catches a platform that numbers it differently, such as macOS with 61, if its text
      // has these words.
      if (transport.osError == kConnectionRefused ||
          transport.message.find("Connection refused") != std::string::npos) {
        return NetworkFailureReason::connectionRefused;
      }
      return NetworkFailureReason::unreachable;
    default:
      return NetworkFailureReason::unreachable;
  }
}

std::string_view networkFailureReasonName(NetworkFailureReason reason) {
  switch (reason) {
    case NetworkFailureReason::hostLookupFailed:
      return "hostLookupFailed";
    case NetworkFailureReason::connectionRefused:
      return "connectionRefused";
    case NetworkFailureReason::certificateRejected:
      return "certificateRejected";
    case NetworkFailureReason::handshakeInterrupted:
      return "handshakeInterrupted";
    case NetworkFailureReason::timedOut:
      return "timedOut";
    // The switch has no default label, so a compiler that warns about unhandled enumerators can
    // point out a new reason without a name. A value outside the enum still gets the text below.
    case NetworkFailureReason::unreachable:
      break;
  }
  return "unreachable";
}

std::string_view networkFailureReasonKey(NetworkFailureReason reason) {
  switch (reason) {
    case NetworkFailureReason::hostLookupFailed:
      return "network_host_lookup_failed";
    case NetworkFailureReason::connectionRefused:
      // The key's wording differs from the enumerator's, so keys cannot be built from the names.
      return "network_connection_filtered";
    case NetworkFailureReason::certificateRejected:
      return "network_certificate_rejected";
    case NetworkFailureReason::handshakeInterrupted:
      return "network_tls_interrupted";
    case NetworkFailureReason::timedOut:
      return "connection_timeout_please_try_again";
    case NetworkFailureReason::unreachable:
      break;
  }
  return "no_connection_to_korvelvpn";
}

}  // namespace korvel::app
