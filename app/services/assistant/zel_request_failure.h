#pragma once

// ZelRequestFailure: an assistant request that failed: the answer's HTTP status and
// "error_code" when the server answered, or connectionFailed when the request never
// reached the server (no connection, or the connect timed out).
//
//   try { co_await assistantRequest("messages", {...}); }
//   catch (const ZelRequestFailure& f) {
//     if (f.connectionFailed()) retryLater();
//     else if (f.rejectedBeforeExecution()) dropTheRequest();
//     showError(f.messageKey());
//   }

#include <optional>
#include <string>

#include "lib/json/json.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

class ZelRequestFailure : public toolkit::async::AppException {
 public:
  ZelRequestFailure(std::optional<int> statusCode, std::optional<std::string> errorCode, bool connectionFailed);

  // The status and the body's "error_code" when the body is an object and that is a text.
  static ZelRequestFailure fromResponse(std::optional<int> statusCode, const json::Json& body);
  static ZelRequestFailure connectionFailure() { return ZelRequestFailure(std::nullopt, std::nullopt, true); }

  const std::optional<int>& statusCode() const { return _statusCode; }
  const std::optional<std::string>& errorCode() const { return _errorCode; }
  bool connectionFailed() const { return _connectionFailed; }

  // "zel_invalid_request" (400 "invalid_request"), "zel_sign_in" (401), "zel_check_status"
  // (409), else "zel_unavailable".
  std::string messageKey() const;
  // 400 "invalid_request": the server refused the request before carrying any of it out.
  bool rejectedBeforeExecution() const;

 private:
  std::optional<int> _statusCode;
  std::optional<std::string> _errorCode;
  bool _connectionFailed;
};

}  // namespace korvel::app
