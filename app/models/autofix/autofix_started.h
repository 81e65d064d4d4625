#pragma once

// AutofixStarted: the backend's reply to starting a check: the fix's id and its status.
//
//   std::optional<AutofixStarted> s = AutofixStarted::fromJson(R"({"fix_id":"f-1","status":"running"})"_json);
//   s->fixId == "f-1" && s->status == AutofixStatus::running

#include <optional>
#include <string>

#include "app/models/autofix/autofix_kind.h"
#include "lib/json/json.h"

namespace korvel::app {

struct AutofixStarted {
  std::string fixId;
  AutofixStatus status = AutofixStatus::unknown;

  // None unless the value is an object with a non-empty "fix_id".
  static std::optional<AutofixStarted> fromJson(const json::Json& value);

  friend bool operator==(const AutofixStarted&, const AutofixStarted&) = default;
};

}  // namespace korvel::app
