#include "app/services/assistant/zel_request_failure.h"

#include <utility>

namespace korvel::app {

namespace {

std::string describe(const std::optional<int>& status, const std::optional<std::string>& code, bool offline) {
  if (offline) return "assistant offline";
  std::string text = "assistant request failed";
  if (status) text += " (" + std::to_string(*status) + ")";
  if (code) text += ": " + *code;
  return text;
}

}  // namespace

ZelRequestFailure::ZelRequestFailure(std::optional<int> status, std::optional<std::string> errorCode, bool offline)
    : AppException("ZelRequestFailure", describe(status, errorCode, offline)),
      _status(status),
      _errorCode(std::move(errorCode)),
      _offline(offline) {}

ZelRequestFailure ZelRequestFailure::fromResponse(std::optional<int> status, const json::Json& body) {
  std::optional<std::string> code;
  if (body.is_object()) {
    auto it = body.find("error_code");
    if (it != body.end() && it->is_string()) code = it->get<std::string>();
  }
  return ZelRequestFailure(status, std::move(code), false);
}

}  // namespace korvel::app
