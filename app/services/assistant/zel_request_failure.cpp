#include "app/services/assistant/zel_request_failure.h"

#include <utility>

namespace korvel::app {

namespace {

std::string describe(const std::optional<int>& status, const std::optional<std::string>& code, bool connectionFailed) {
  if (connectionFailed) return "assistant not reached";
  std::string text = "assistant request failed";
  if (status) text += " (" + std::to_string(*status) + ")";
  if (code) text += ": " + *code;
  return text;
}

}  // namespace

ZelRequestFailure::ZelRequestFailure(std::optional<int> statusCode, std::optional<std::string> errorCode,
                                     bool connectionFailed)
    : AppException("ZelRequestFailure", describe(statusCode, errorCode, connectionFailed)),
      _statusCode(statusCode),
      _errorCode(std::move(errorCode)),
      _connectionFailed(connectionFailed) {}

ZelRequestFailure ZelRequestFailure::fromResponse(std::optional<int> statusCode, const json::Json& body) {
  std::optional<std::string> code;
  if (body.is_object()) {
    auto it = body.find("error_code");
    if (it != body.end() && it->is_string()) code = it->get<std::string>();
  }
  return ZelRequestFailure(statusCode, std::move(code), false);
}

bool ZelRequestFailure::rejectedBeforeExecution() const {
  return _statusCode == 400 && _errorCode == std::optional<std::string>("invalid_request");
}

std::string ZelRequestFailure::messageKey() const {
  if (rejectedBeforeExecution()) return "zel_invalid_request";
  if (_statusCode == 401) return "zel_sign_in";
  if (_statusCode == 409) return "zel_check_status";
  return "zel_unavailable";
}

}  // namespace korvel::app
