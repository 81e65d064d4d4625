/*
 * Boils an HTTP failure without an answer down to one reason, and turns a reason into a fixed name
 * or a translation key. The decision starts with the client's failure kind, goes on to the
 * transport's cause and looks at the general message texts last. The first match wins, so the
 * order of the tests is part of the result. Nothing is stored between calls.
 */
#include "app/services/quality/diagnostics/network_failure_reason.h"

#include <string>

#include "lib/text/ascii_case.h"

namespace korvel::app {

namespace http = toolkit::http;

namespace {

// These must stay in lower case, because they are searched in text that was lowered first.
constexpr std::string_view kCertificateWords[] = {"certificate", "cert_", "hostname mismatch", "self signed",
                                                  "self-signed", "issuer"};

// Case matters here, unlike in the certificate test.
bool mentionsHostLookup(std::string_view message) {
  return message.find("Failed host lookup") != std::string_view::npos ||
         message.find("No address associated with hostname") != std::string_view::npos;
}

}  // namespace

bool tlsFailureLooksLikeCertificate(std::string_view textIn) {
  const std::string lower = text::asciiLower(textIn);
  for (std::string_view word : kCertificateWords) {
    // A word may sit anywhere in the text: "CERT_HAS_EXPIRED" is lowered and then found by
    // "cert_".
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

NetworkFailureReason describeUnreachableFailure(const http::HttpException& error) {
  // A time-out or a refused certificate is settled here, whatever cause the transport names as
  // well.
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
    case http::FailureCause::tlsHandshake:
      return tlsFailureLooksLikeCertificate(transport.message) ? NetworkFailureReason::certificateRejected
                                                               : NetworkFailureReason::handshakeInterrupted;
    case http::FailureCause::hostLookup:
      return NetworkFailureReason::hostLookupFailed;
    case http::FailureCause::socket:
      // A socket failure can be a failed lookup that only its text reveals; any other socket text
      // counts as refused.
      return mentionsHostLookup(transport.message) ? NetworkFailureReason::hostLookupFailed
                                                   : NetworkFailureReason::connectionRefused;
    default:
      break;
  }
  // Reached for the remaining causes. It has to come before the connectionError test, which would
  // turn a lookup known only by its text into a refused connection.
  if (mentionsHostLookup(transport.message) || mentionsHostLookup(error.what())) {
    return NetworkFailureReason::hostLookupFailed;
  }
  if (error.kind() == http::FailureKind::connectionError) return NetworkFailureReason::connectionRefused;
  return NetworkFailureReason::unreachable;
}

std::string_view networkFailureReasonName(NetworkFailureReason reason) {
  // With no default label, a compiler can warn about an enumerator that was left out; the return
  // after the switch serves unreachable.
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
    case NetworkFailureReason::unreachable:
      break;
  }
  return "unreachable";
}

// Keys do not follow the names: connectionRefused is shown as "network_connection_filtered", so
// neither can be derived from the other.
std::string_view networkFailureReasonKey(NetworkFailureReason reason) {
  switch (reason) {
    case NetworkFailureReason::hostLookupFailed:
      return "network_host_lookup_failed";
    case NetworkFailureReason::connectionRefused:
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
