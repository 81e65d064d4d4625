#include "app/services/quality/client_diagnostics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/api/api_client_steps.h"
#include "app/services/polling/api_backoff.h"
#include "lib/crypto/uuid.h"

namespace korvel::app {
namespace {

namespace http = toolkit::http;

class ClientDiagnosticsTest : public ::testing::Test {
 protected:
  ClientDiagnosticsTest() {
    ClientDiagnostics::reset();
    ApiBackoff::instance().reset("test");
  }
  ~ClientDiagnosticsTest() override {
    ClientDiagnostics::reset();
    ApiBackoff::instance().reset("test");
  }

  static http::RequestOptionsPtr request() {
    auto options = std::make_shared<http::RequestOptions>();
    options->path = "https://api.korvelvpn.test/api/health";
    return options;
  }
  static std::exception_ptr refused(const http::RequestOptionsPtr& options) {
    return std::make_exception_ptr(http::HttpException::transport(
        http::FailureKind::connectionError, options, {.cause = http::FailureCause::socket, .osError = 111}));
  }
};

TEST_F(ClientDiagnosticsTest, ARequestGetsOneIdThatItsReplayKeeps) {
  const http::RequestOptionsPtr options = request();
  ClientDiagnostics::requestStarted(options);
  const std::optional<std::string> id = options->headers.value(ClientDiagnostics::kRequestIdHeader);
  ASSERT_TRUE(id.has_value());
  EXPECT_TRUE(crypto::isUuidV4Text(*id));
  EXPECT_FALSE(options->headers.contains(ClientDiagnostics::kAttemptIdHeader)) << "no diagnostic attempt runs";
  EXPECT_EQ(ClientDiagnostics::requestsInFlight(), 1u);

  ClientDiagnostics::requestStarted(options);  // the same options again: a replay
  EXPECT_EQ(options->headers.value(ClientDiagnostics::kRequestIdHeader), id);
  EXPECT_EQ(ClientDiagnostics::requestsInFlight(), 1u);

  const http::RequestOptionsPtr other = request();
  ClientDiagnostics::requestStarted(other);
  EXPECT_NE(other->headers.value(ClientDiagnostics::kRequestIdHeader), id);
}

TEST_F(ClientDiagnosticsTest, AFinishedRequestTellsTheBackoffUnlessTheReconnectHoldKeptItBack) {
  struct Case {
    const char* name;
    bool held;
    bool answered;
    bool pausedAfter;
  };
  const Case cases[] = {
      {"refused", false, false, true},
      {"refused under a reconnect hold", true, false, false},
      {"answered", false, true, false},
  };
  for (const Case& c : cases) {
    ApiBackoff::instance().reset("test");
    const http::RequestOptionsPtr options = request();
    if (c.held) options->extra[kReconnectHoldHeldMark] = true;
    ClientDiagnostics::requestStarted(options);
    if (c.answered) {
      http::Response response;
      response.statusCode = 200;
      ClientDiagnostics::requestFinished(options, response, nullptr);
    } else {
      ClientDiagnostics::requestFinished(options, std::nullopt, refused(options));
    }
    EXPECT_EQ(!ApiBackoff::instance().allow(), c.pausedAfter) << c.name;
    const RequestDiagnosticContextPtr record = ClientDiagnostics::contextOf(*options);
    ASSERT_NE(record, nullptr) << c.name;
    EXPECT_TRUE(record->closed) << c.name;
    EXPECT_EQ(record->ok, c.answered) << c.name;
    EXPECT_EQ(ClientDiagnostics::requestsInFlight(), 0u) << c.name;
  }
}

TEST_F(ClientDiagnosticsTest, TheRecordKeepsTheFailoverAndTheErrorClass) {
  const http::RequestOptionsPtr options = request();
  ClientDiagnostics::requestStarted(options);
  const http::HttpException failure = http::HttpException::transport(http::FailureKind::connectionError, options, {});
  ClientDiagnostics::attemptFailed(options, failure, "primary");
  ClientDiagnostics::requestFinished(options, std::nullopt, refused(options));
  const RequestDiagnosticContextPtr record = ClientDiagnostics::contextOf(*options);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->failover, "switched");
  EXPECT_EQ(record->failedOrigin, "primary");
  EXPECT_EQ(record->failureKind, "connection_error");
  EXPECT_EQ(record->errorCode, "refused");
}

TEST_F(ClientDiagnosticsTest, ARequestRetriedAfterARefreshLeavesTheRequestsInFlightOpen) {
  const http::RequestOptionsPtr options = request();
  ClientDiagnostics::requestStarted(options);
  ClientDiagnostics::deferAuthRetry(options);
  EXPECT_EQ(ClientDiagnostics::requestsInFlight(), 0u);
  EXPECT_FALSE(ClientDiagnostics::contextOf(*options)->closed);
}

TEST_F(ClientDiagnosticsTest, AtMostTheNewest256RequestsAreInFlight) {
  const http::RequestOptionsPtr first = request();
  ClientDiagnostics::requestStarted(first);
  for (std::size_t i = 0; i < ClientDiagnostics::kMaxInFlight; ++i) ClientDiagnostics::requestStarted(request());
  EXPECT_EQ(ClientDiagnostics::requestsInFlight(), ClientDiagnostics::kMaxInFlight);
}

TEST_F(ClientDiagnosticsTest, ANetworkFailureCountsAsReportedOnlyOnceItsRecordIsClosed) {
  struct Case {
    const char* name;
    http::FailureKind kind;
    http::FailureCause cause;
    bool closed;
    bool reported;
  };
  const Case cases[] = {
      {"refused, closed", http::FailureKind::connectionError, http::FailureCause::socket, true, true},
      {"refused, open", http::FailureKind::connectionError, http::FailureCause::socket, false, false},
      {"connect time-out", http::FailureKind::connectTimeout, http::FailureCause::none, true, true},
      {"reset", http::FailureKind::other, http::FailureCause::socket, true, true},
      {"broken HTTP", http::FailureKind::other, http::FailureCause::httpProtocol, true, false},
      {"receive time-out", http::FailureKind::receiveTimeout, http::FailureCause::none, true, false},
  };
  for (const Case& c : cases) {
    const http::RequestOptionsPtr options = request();
    ClientDiagnostics::requestStarted(options);
    const std::exception_ptr failure =
        std::make_exception_ptr(http::HttpException::transport(c.kind, options, {.cause = c.cause}));
    if (c.closed) ClientDiagnostics::requestFinished(options, std::nullopt, failure);
    EXPECT_EQ(ClientDiagnostics::networkFailureReported(failure), c.reported) << c.name;
  }
}

}  // namespace
}  // namespace korvel::app
