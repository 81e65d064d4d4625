#pragma once

// businessRequest: a call of the company API, "<base>/business/v1" followed by the path,
// with the bearer token and, for any method but GET, a fresh idempotency key.
//
//   json::Json policy = co_await businessRequest("/me/services/1004/policy");
//
// Answers the reply's object (an empty object for 204). Throws: a format error "Sign in
// required" without an access token; "Business API unavailable" for a reply that is no
// object; "Account changed" when the account changed during the call; the transport error
// of a 404; otherwise a format error with the reply's "detail", or "Corporate API is not
// available on this server". An HTTP 401 while the account is unchanged refreshes the token
// once and repeats the request.

#include <optional>
#include <string>

#include "lib/json/json.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The format error a company API call fails with; `status` is the HTTP status of the
// refusing answer, none when no answer came (or the failure was not an answer's).
class BusinessRequestException : public toolkit::async::AppException {
 public:
  explicit BusinessRequestException(std::string message, std::optional<int> status = std::nullopt)
      : AppException("FormatException", std::move(message)), _status(status) {}
  const std::optional<int>& status() const { return _status; }

 private:
  std::optional<int> _status;
};

struct BusinessRequestArgs {
  std::string method = "GET";
  std::optional<json::Json> data;
};

// The bound of a company API answer's body (a list of a company's grants or requests, a
// policy with its rules); a longer one fails as the transport's "response too large".
inline constexpr std::size_t kBusinessReplyMaxBytes = std::size_t{1} << 20;

toolkit::async::Task<json::Json> businessRequest(std::string path, BusinessRequestArgs args = {});

}  // namespace korvel::app
