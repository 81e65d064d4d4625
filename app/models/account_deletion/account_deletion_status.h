#pragma once

// AccountDeletionStatus: where a browser challenge stands ("created", "launched",
// "processing", "verified", "consumed", "failed") and how many seconds it has left.
//
//   auto s = AccountDeletionStatus::fromJson(data, challenge.purpose);

#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

struct AccountDeletionStatus {
  std::string status;
  // Seconds left, 0 to 300.
  int expiresIn = 0;

  // None unless "purpose" is the challenge's, "expires_in" an integer from 0 to 300 and
  // "status" one of the six texts.
  static std::optional<AccountDeletionStatus> fromJson(const json::Json& data, std::string_view purpose);
};

}  // namespace korvel::app
