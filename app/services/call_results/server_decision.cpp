#include "app/services/call_results/server_decision.h"

#include <array>

#include "lib/json/reader.h"
#include "lib/text/trimmed_lower.h"
#include "lib/text/utf8.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

constexpr std::size_t kReasonLimit = 64;
constexpr std::array<const char*, 3> kReasonFields = {"error_code", "reason", "reason_code"};
constexpr std::array<const char*, 3> kDecisionReasons = {"revoked", "inactive", "not_found"};

std::optional<std::string> reasonIn(const json::Json& object) {
  for (const char* field : kReasonFields) {
    auto it = object.find(field);
    if (it == object.end() || !it->is_string()) continue;
    const auto& value = it->get_ref<const std::string&>();
    // Characters as the backend counts them: code points.
    if (value.empty() || text::codePointCount(value) > kReasonLimit) continue;
    return text::trimmedAsciiLower(value);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ServerDecision::reasonOf(const json::Json& body) {
  if (body.is_string()) return reasonOf(body.get_ref<const std::string&>());
  if (!body.is_object()) return std::nullopt;
  if (auto reason = reasonIn(body)) return reason;
  for (const char* inner : {"data", "error"}) {
    auto it = body.find(inner);
    if (it == body.end() || !it->is_object()) continue;
    if (auto reason = reasonIn(*it)) return reason;
  }
  return std::nullopt;
}

std::optional<std::string> ServerDecision::reasonOf(const std::string& body) {
  // The body came from outside: the bounded reader refuses a nesting no answer of ours has
  // long before it costs memory or time.
  const json::Result<json::Json> decoded = json::parse(body);
  if (!decoded || !decoded->is_object()) return std::nullopt;
  return reasonOf(decoded.value());
}

ApiFailureKind ServerDecision::classify(const std::exception_ptr& error, const ExtraDecision& extraDecision) {
  if (extraDecision && extraDecision(error)) return ApiFailureKind::decision;
  const toolkit::http::HttpException* http = toolkit::http::asHttpException(error);
  if (http == nullptr || !http->response()) return ApiFailureKind::unanswered;
  const toolkit::http::Response& response = *http->response();
  const int status = response.statusCode;
  if (!HttpStatusPolicy::mayBeDecision(status)) return ApiFailureKind::transient;
  // The decoded body when it was JSON (only an object has a reason), else the raw text.
  std::optional<std::string> reason;
  if (!response.decodedAsJson) {
    reason = reasonOf(response.body);
  } else if (response.data.is_object()) {
    reason = reasonOf(response.data);
  }
  if (reason)
    for (const char* decided : kDecisionReasons)
      if (*reason == decided) return ApiFailureKind::decision;
  return ApiFailureKind::transient;
}

bool ServerDecision::isDecision(const std::exception_ptr& error, const ExtraDecision& extraDecision) {
  return classify(error, extraDecision) == ApiFailureKind::decision;
}

}  // namespace korvel::app
