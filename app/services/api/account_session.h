#pragma once

// AccountSession: one sign-in of the account on some device, as GET "/account/sessions"
// lists it. Read leniently: a text id is parsed (0 when it does not parse), texts are
// trimmed and blank ones count as absent, times that are missing or do not parse are absent.
//
//   std::vector<AccountSession> list = *(co_await MyAPI::getAccountSessions()).data();
//   if (!list[0].current) co_await MyAPI::revokeAccountSession(list[0].id);

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

struct AccountSession {
  std::int64_t id = 0;
  // True only when the server says JSON true.
  bool current = false;
  std::optional<std::string> loginMethod;
  std::optional<std::string> platform;
  std::optional<std::string> appVersion;
  std::optional<std::string> install;
  std::optional<std::string> deviceName;
  std::optional<std::string> ip;
  // Instants (the caller shows them in local time).
  std::optional<time::MicroTime> createdAt;
  std::optional<time::MicroTime> lastSeenAt;

  // One element of the list; a value that is not an object gives an empty session.
  static AccountSession fromJson(const json::Json& value);

  friend bool operator==(const AccountSession&, const AccountSession&) = default;
};

}  // namespace korvel::app
