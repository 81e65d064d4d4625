// How an assistant request's HTTP failure becomes the assistant's failure: offline only when
// no server was reached while connecting; otherwise the answer's status and error code.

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

TEST(ZelRequestFailureTest, OfflineOnlyWithoutAServer) {
  struct Case {
    const char* what;
    http::HttpException error;
    bool offline;
    std::optional<int> status;
    std::optional<std::string> code;
  };
  const std::vector<Case> cases{
      {"connection error", http::HttpException::transport(http::FailureKind::connectionError, nullptr, {}), true,
       std::nullopt, std::nullopt},
      {"connect time-out", http::HttpException::transport(http::FailureKind::connectTimeout, nullptr, {}), true,
       std::nullopt, std::nullopt},
      {"receive time-out", http::HttpException::transport(http::FailureKind::receiveTimeout, nullptr, {}), false,
       std::nullopt, std::nullopt},
      {"429 with a code", answered(429, {{"error_code", "rate_limited"}}), false, 429, "rate_limited"},
      {"500 with a code that is no text", answered(500, {{"error_code", 7}}), false, 500, std::nullopt},
      {"403 with a text body", answered(403, "Forbidden"), false, 403, std::nullopt},
  };
  for (const Case& c : cases) {
    const ZelRequestFailure f = zelFailureFromHttpError(c.error);
    EXPECT_EQ(f.offline(), c.offline) << c.what;
    EXPECT_EQ(f.status(), c.status) << c.what;
    EXPECT_EQ(f.errorCode(), c.code) << c.what;
  }
}

}  // namespace
}  // namespace korvel::app
