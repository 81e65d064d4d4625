#include "app/features/nopay/api/client/nopay_error.h"

#include "app/features/nopay/models/json/nopay_json.h"
#include <algorithm>
#include <limits>

#include "lib/text/number_text.h"

namespace korvel::app {
namespace {

std::string describe(NopayErrorCode code, const NopayError::Fields& fields) {
  std::string text = "NopayError(" + std::string(wireName(code));
  if (fields.httpStatus) text += " " + std::to_string(*fields.httpStatus);
  if (fields.detail) text += " " + *fields.detail;
  return text + ")";
}

}  // namespace

NopayError::NopayError(NopayErrorCode code, Fields fields)
    : AppException("NopayError", describe(code, fields)), _code(code), _fields(std::move(fields)) {}

std::optional<time::Duration> NopayError::retryAfter() const {
  if (_fields.retryAfterSeconds && *_fields.retryAfterSeconds >= 0) {
    return std::chrono::seconds(*_fields.retryAfterSeconds);
  }
  if (action() == NopayErrorAction::showBusy) return kBusyRetryAfter;
  return std::nullopt;
}

bool NopayError::isSwitchTooSoon() const {
  if (_code == NopayErrorCode::rateLimited || _code == NopayErrorCode::busy) return true;
  if (_fields.httpStatus == 429 && _code != NopayErrorCode::switchLimit) return true;
  return _code == NopayErrorCode::unknown && _fields.retryAfterSeconds.has_value();
}

std::string NopayError::toString() const { return describe(_code, _fields); }

NopayError NopayError::fromResponse(const std::optional<json::Json>& body,
                                    const std::map<std::string, std::string>& headers, int status) {
  Fields fields;
  fields.httpStatus = status;
  std::optional<std::string> errorCode;
  if (body && body->is_object()) {
    errorCode = jString(*body, "error_code");
    fields.accountHint = jString(*body, "account_hint");
    fields.accountHintKind = jString(*body, "account_hint_kind");
    fields.detail = jString(*body, "detail");
    fields.message = jString(*body, "message");
    fields.retryAfterSeconds = jInt(*body, "retry_after_seconds");
    if (const json::Json* data = jObject(*body, "data")) {
      if (!fields.detail) fields.detail = jString(*data, "detail");
      if (!fields.retryAfterSeconds) fields.retryAfterSeconds = jInt(*data, "retry_after_seconds");
    }
  }
  if (!fields.retryAfterSeconds) {
    // Only the seconds form of the header; a date is ignored.
    const auto header = headers.find("retry-after");
    if (header != headers.end()) {
      if (std::optional<std::uint64_t> seconds = text::wholeNumber(header->second)) {
        fields.retryAfterSeconds = static_cast<std::int64_t>(
            std::min<std::uint64_t>(*seconds, std::numeric_limits<std::int64_t>::max()));
      }
    }
  }
  NopayErrorCode code = errorCodeFromWire(errorCode);
  if (code == NopayErrorCode::unknown) {
    if (status == 429) {
      code = NopayErrorCode::rateLimited;
    } else if (status >= 500) {
      code = NopayErrorCode::serverError;
    } else if (status == 401) {
      code = NopayErrorCode::unauthorized;
    } else if (status == 426) {
      code = NopayErrorCode::contractMismatch;
    }
  }
  return NopayError(code, std::move(fields));
}

}  // namespace korvel::app
