#pragma once

// nopayLastTest: the account's last free test drive, so that the route it tested can be
// offered for purchase. GET "<base>/nopay/last-test" for the account scope (bearer token and
// owner guard), without a token refresh.
//
//   std::optional<NopayLastTestAnswer> last = co_await nopayLastTest({});
//   if (last && last->status == 200 && last->body) offer(*last->body);   // 204: no test, 404: off
//
// None while signed out (nothing is sent), once the scope stopped being current, and for a
// failure that carries no status. Never throws.

#include <cstddef>
#include <optional>

#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr std::size_t kNopayLastTestReplyBytes = 64 * 1024;

struct NopayLastTestAnswer {
  // The answer's "data" object, else the answer object itself; none otherwise.
  std::optional<json::Json> body;
  // 0 when the answer carries none.
  int status = 0;

  friend bool operator==(const NopayLastTestAnswer&, const NopayLastTestAnswer&) = default;
};

struct NopayLastTestArgs {
  // Unset: captured when the call starts.
  std::optional<AccountRequestScope> accountScope;
};

toolkit::async::Task<std::optional<NopayLastTestAnswer>> nopayLastTest(NopayLastTestArgs args);

}  // namespace korvel::app
