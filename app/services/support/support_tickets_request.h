#pragma once

// supportTicketsRequest: the transport of the support tickets service (SupportTickets). One
// request below "<base>/support/tickets" for the signed-in account, handed back as the
// answer's status and body for the service to read; it never throws.
//
//   SupportTicketsAnswer list = co_await supportTicketsRequest({});
//   SupportTicketsAnswer made = co_await supportTicketsRequest(
//       {.body = json::Json{{"request_id", id}, {"message", "..."}}, .method = "POST"});
//   SupportTicketsAnswer done = co_await supportTicketsRequest(
//       {.body = json::Json{{"source", "app_support"}}, .method = "POST", .suffix = "/S1234567/resolve"});
//
// Every status is an answer (a 404 with its body is the service's to judge). The body is
// the JSON of the answer, or its text when it is not JSON, or none when it is empty. The
// answer {0, none} means that nothing usable came back: an error on the way (written to
// the debug log), a suffix that is not a path of ticket ids, or a call that stopped being
// current while it ran (the account changed, or the caller's test answered false).

#include <cstddef>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr time::Duration kSupportTicketsReceiveTimeout = std::chrono::seconds(100);
// A ticket list or one ticket with its messages.
inline constexpr std::size_t kSupportTicketsReplyBytes = 1024 * 1024;

struct SupportTicketsAnswer {
  // 0: no usable answer.
  int status = 0;
  std::optional<json::Json> body;
};

struct SupportTicketsRequestArgs {
  std::optional<json::Json> body;
  std::string method = "GET";
  // After "/support/tickets": empty for the list, else "/" and ticket numbers or names,
  // each segment what an id may be ("/S1234567/reply").
  std::string suffix;
  // Unset: captured when the call starts.
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

toolkit::async::Task<SupportTicketsAnswer> supportTicketsRequest(SupportTicketsRequestArgs args);

// The suffix's path below "/support/tickets" with every segment checked; none when a
// segment may not stand in a path.
std::optional<std::string> supportTicketsPath(std::string_view suffix);

}  // namespace korvel::app
