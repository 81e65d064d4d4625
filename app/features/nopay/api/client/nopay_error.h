#pragma once

// NopayError: the only failure that leaves a test-drive API call. It carries the code, the
// HTTP status when the failure came with a reply, the server's retry-after hint and texts.
//
//   try { co_await api.start(request); }
//   catch (const NopayError& e) {
//     if (e.action() == NopayErrorAction::showOffline) ...
//     e.toString()   // "NopayError(busy 503 queue full)"
//   }

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "app/features/nopay/api/client/nopay_error_code.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

class NopayError final : public toolkit::async::AppException {
 public:
  // busy without a hint is retried after this long.
  static constexpr time::Duration kBusyRetryAfter = std::chrono::seconds(60);

  struct Fields {
    std::optional<int> httpStatus;
    std::optional<std::int64_t> retryAfterSeconds;
    std::optional<std::string> detail;
    std::optional<std::string> message;
    std::optional<std::string> accountHint;
    std::optional<std::string> accountHintKind;
  };

  explicit NopayError(NopayErrorCode code, Fields fields = {});

  NopayErrorCode code() const { return _code; }
  const std::optional<int>& httpStatus() const { return _fields.httpStatus; }
  const std::optional<std::int64_t>& retryAfterSeconds() const { return _fields.retryAfterSeconds; }
  const std::optional<std::string>& detail() const { return _fields.detail; }
  const std::optional<std::string>& message() const { return _fields.message; }
  const std::optional<std::string>& account_hint() const { return _fields.accountHint; }
  const std::optional<std::string>& account_hint_kind() const { return _fields.accountHintKind; }

  NopayErrorAction action() const { return actionOf(_code); }
  // The hint when present and not negative; else 60 s for showBusy; else none.
  std::optional<time::Duration> retryAfter() const;
  // The server refused a switch for now: rateLimited or busy, 429 (unless switchLimit), or an
  // unknown code with a retry-after hint.
  bool isSwitchTooSoon() const;

  // "NopayError(<wire name>[ <status>][ <detail>])".
  std::string toString() const;

  // The error of a refused reply: the body's code and texts (detail and retry-after also
  // from its "data" object), the "retry-after" header when the body has no hint, and the
  // status for a body without a known code (429, 5xx, 401, 426).
  static NopayError fromResponse(const std::optional<json::Json>& body,
                                 const std::map<std::string, std::string>& headers, int status);

 private:
  NopayErrorCode _code;
  Fields _fields;
};

}  // namespace korvel::app
