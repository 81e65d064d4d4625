#include "platform/toolkit/http/curl_failure.h"

#include <curl/curl.h>

namespace korvel::toolkit::http::detail {

FailureKind timeoutKindOf(TransferPhase phase) {
  switch (phase) {
    case TransferPhase::connecting: return FailureKind::connectTimeout;
    case TransferPhase::sending: return FailureKind::sendTimeout;
    case TransferPhase::receiving: return FailureKind::receiveTimeout;
  }
  return FailureKind::receiveTimeout;
}

ClassifiedFailure classifyCurlFailure(const CurlFailure& f) {
  TransportError e;
  e.osError = f.osError;
  e.transportCode = f.code;
  e.message = f.message.empty() ? std::string(curl_easy_strerror(static_cast<CURLcode>(f.code))) : f.message;
  auto with = [&](FailureKind kind, FailureCause cause) {
    e.cause = cause;
    return ClassifiedFailure{kind, e};
  };
  if (f.certificateRejected) {
    e.message = "certificate rejected: " + f.certificateReason;
    return with(FailureKind::badCertificate, FailureCause::tlsHandshake);
  }
  switch (static_cast<CURLcode>(f.code)) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return with(FailureKind::connectionError, FailureCause::hostLookup);
    case CURLE_COULDNT_CONNECT:
    case CURLE_PROXY:
      return with(FailureKind::connectionError, FailureCause::socket);
    case CURLE_OPERATION_TIMEDOUT:
      return with(timeoutKindOf(f.phase), FailureCause::none);
    case CURLE_PEER_FAILED_VERIFICATION:
      return with(FailureKind::badCertificate, FailureCause::tlsHandshake);
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      // The request's pinned key did not match the peer's: its certificate is refused.
      e.message = "certificate rejected: public key does not match the pin";
      return with(FailureKind::badCertificate, FailureCause::tlsHandshake);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
      return with(FailureKind::other, FailureCause::tlsHandshake);
    case CURLE_TOO_MANY_REDIRECTS:
      return with(FailureKind::other, FailureCause::redirect);
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return with(FailureKind::other, f.redirects > 0 ? FailureCause::redirect : FailureCause::none);
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_RANGE_ERROR:
    case CURLE_HTTP_RETURNED_ERROR:
      return with(FailureKind::other, FailureCause::httpProtocol);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      if (f.phase == TransferPhase::connecting) return with(FailureKind::connectionError, FailureCause::socket);
      return with(FailureKind::other, FailureCause::socket);
    default:
      return with(FailureKind::other, f.osError != 0 ? FailureCause::socket : FailureCause::none);
  }
}

}  // namespace korvel::toolkit::http::detail
