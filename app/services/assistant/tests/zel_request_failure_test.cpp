// How an assistant request's HTTP failure becomes the assistant's failure: not reached only
// when no server answered while connecting; otherwise the answer's status and error code,
// and from them the key the panel shows and whether the server refused before doing anything.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/assistant/assistant_request.h"

namespace korvel::app {
namespace {

namespace http = toolkit::http;

http::HttpException answered(int status, json::Json body) {
  http::Response response;
  response.statusCode = status;
  response.data = std::move(body);
  return http::HttpException::badStatus(std::move(response));
}

TEST(ZelRequestFailureTest, EachFailureGetsItsStatusCodeKeyAndVerdict) {
  struct Case {
    const char* what;
    http::HttpException error;
    bool connectionFailed;
    std::optional<int> status;
    std::optional<std::string> code;
    std::string key;
    bool rejected;
  };
  const std::vector<Case> cases{
      {"connection error", http::HttpException::transport(http::FailureKind::connectionError, nullptr, {}), true,
       std::nullopt, std::nullopt, "zel_unavailable", false},
      {"connect time-out", http::HttpException::transport(http::FailureKind::connectTimeout, nullptr, {}), true,
       std::nullopt, std::nullopt, "zel_unavailable", false},
      {"receive time-out", http::HttpException::transport(http::FailureKind::receiveTimeout, nullptr, {}), false,
       std::nullopt, std::nullopt, "zel_unavailable", false},
      {"400 invalid_request", answered(400, {{"error_code", "invalid_request"}}), false, 400, "invalid_request",
       "zel_invalid_request", true},
      {"400 with another code", answered(400, {{"error_code", "validation_error"}}), false, 400, "validation_error",
       "zel_unavailable", false},
      {"401", answered(401, {{"error_code", "unauthorized"}}), false, 401, "unauthorized", "zel_sign_in", false},
      {"409", answered(409, json::Json::object()), false, 409, std::nullopt, "zel_check_status", false},
      {"429 with a code", answered(429, {{"error_code", "rate_limited"}}), false, 429, "rate_limited",
       "zel_unavailable", false},
      {"500 with a code that is no text", answered(500, {{"error_code", 7}}), false, 500, std::nullopt,
       "zel_unavailable", false},
      {"403 with a text body", answered(403, "Forbidden"), false, 403, std::nullopt, "zel_unavailable", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ZelRequestFailure f = zelFailureFromHttpError(c.error);
    EXPECT_EQ(f.connectionFailed(), c.connectionFailed);
    EXPECT_EQ(f.statusCode(), c.status);
    EXPECT_EQ(f.errorCode(), c.code);
    EXPECT_EQ(f.messageKey(), c.key);
    EXPECT_EQ(f.rejectedBeforeExecution(), c.rejected);
  }
}

}  // namespace
}  // namespace korvel::app
