#pragma once

// AutofixApplyResult: the backend's reply to applying a solution; the app keeps only what to
// do next.
//
//   AutofixApplyResult::fromJson(R"({"status":"applied","next":"reconnect"})"_json)->next == AutofixNext::reconnect

#include <optional>

#include "app/models/autofix/autofix_next.h"
#include "lib/json/json.h"

namespace korvel::app {

struct AutofixApplyResult {
  AutofixNext next = AutofixNext::none;

  // None unless the value is an object; "status" and "kind" are read but not kept.
  static std::optional<AutofixApplyResult> fromJson(const json::Json& value);

  friend bool operator==(const AutofixApplyResult&, const AutofixApplyResult&) = default;
};

}  // namespace korvel::app
