#include "platform/toolkit/http/curl_failure.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace korvel::toolkit::http::detail {
namespace {

struct Case {
  std::string name;
  CurlFailure failure;
  FailureKind kind;
  FailureCause cause;
};

class CurlFailureTest : public ::testing::TestWithParam<Case> {};

TEST_P(CurlFailureTest, MapsOntoOurKinds) {
  const ClassifiedFailure c = classifyCurlFailure(GetParam().failure);
  EXPECT_EQ(c.kind, GetParam().kind);
  EXPECT_EQ(c.error.cause, GetParam().cause);
  EXPECT_EQ(c.error.transportCode, GetParam().failure.code);
  EXPECT_FALSE(c.error.message.empty());
}

CurlFailure f(CURLcode code, TransferPhase phase = TransferPhase::connecting, bool rejected = false, int redirects = 0) {
  CurlFailure out;
  out.code = code;
  out.phase = phase;
  out.certificateRejected = rejected;
  out.certificateReason = rejected ? "self-signed certificate" : "";
  out.redirects = redirects;
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, CurlFailureTest,
    ::testing::Values(
        Case{"lookup", f(CURLE_COULDNT_RESOLVE_HOST), FailureKind::connectionError, FailureCause::hostLookup},
        Case{"refused", f(CURLE_COULDNT_CONNECT), FailureKind::connectionError, FailureCause::socket},
        Case{"timeout_connecting", f(CURLE_OPERATION_TIMEDOUT), FailureKind::connectTimeout, FailureCause::none},
        Case{"timeout_sending", f(CURLE_OPERATION_TIMEDOUT, TransferPhase::sending), FailureKind::sendTimeout,
             FailureCause::none},
        Case{"timeout_receiving", f(CURLE_OPERATION_TIMEDOUT, TransferPhase::receiving), FailureKind::receiveTimeout,
             FailureCause::none},
        Case{"our_rejection", f(CURLE_SSL_CONNECT_ERROR, TransferPhase::connecting, true), FailureKind::badCertificate,
             FailureCause::tlsHandshake},
        Case{"peer_verification", f(CURLE_PEER_FAILED_VERIFICATION), FailureKind::badCertificate,
             FailureCause::tlsHandshake},
        Case{"pinned_key_mismatch", f(CURLE_SSL_PINNEDPUBKEYNOTMATCH), FailureKind::badCertificate,
             FailureCause::tlsHandshake},
        Case{"handshake_interrupted", f(CURLE_SSL_CONNECT_ERROR), FailureKind::other, FailureCause::tlsHandshake},
        Case{"too_many_redirects", f(CURLE_TOO_MANY_REDIRECTS), FailureKind::other, FailureCause::redirect},
        Case{"bad_redirect_target", f(CURLE_UNSUPPORTED_PROTOCOL, TransferPhase::receiving, false, 1),
             FailureKind::other, FailureCause::redirect},
        Case{"empty_reply", f(CURLE_GOT_NOTHING, TransferPhase::receiving), FailureKind::other,
             FailureCause::httpProtocol},
        Case{"cut_body", f(CURLE_PARTIAL_FILE, TransferPhase::receiving), FailureKind::other, FailureCause::httpProtocol},
        Case{"reset_while_receiving", f(CURLE_RECV_ERROR, TransferPhase::receiving), FailureKind::other,
             FailureCause::socket},
        Case{"reset_while_connecting", f(CURLE_RECV_ERROR), FailureKind::connectionError, FailureCause::socket}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace korvel::toolkit::http::detail
