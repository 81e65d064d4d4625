/*
 * Builds the path, headers and limits of one support request, sends it through callerAccountSend
 * and reduces the outcome to a status and a body. The suffix is checked before a call is made, and
 * a failure ends as the empty answer, so the caller has a single shape to read.
 */
#include "app/services/support/support_tickets_request.h"

#include <exception>
#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/frame/log_redaction.h"
#include "lib/log/log.h"

namespace korvel::app {

namespace {

constexpr const char* kFailureLine = "⚠️ [SUPPORT] tickets request failed: ";

// Gives the empty answer and leaves a debug line; the reason passes through redactedForLog before
// it is written.
SupportTicketsAnswer unusable(std::string_view why) {
  log::debug("Support", kFailureLine + redactedForLog(why));
  return {};
}

}  // namespace

std::optional<std::string> supportTicketsPath(std::string_view suffix) {
  std::string path = "/support/tickets";
  if (suffix.empty()) return path;
  if (suffix.front() != '/') return std::nullopt;
  std::string_view rest = suffix.substr(1);
  // Checks "/S1234567/reply" as "S1234567" and then "reply". At the last segment `slash` is npos,
  // so substr takes the rest and the path is returned; a trailing slash causes one more round with
  // an empty segment.
  while (true) {
    const std::size_t slash = rest.find('/');
    std::optional<std::string> segment = idPathSegment(rest.substr(0, slash));
    if (!segment) return std::nullopt;
    path += "/" + *segment;
    if (slash == std::string_view::npos) return path;
    rest = rest.substr(slash + 1);
  }
}

toolkit::async::Task<SupportTicketsAnswer> supportTicketsRequest(SupportTicketsRequestArgs args) {
  std::optional<std::string> path = supportTicketsPath(args.suffix);
  if (!path) co_return unusable(invalidIdMessage("ticket_id"));

  ServiceCall call{.name = "support tickets", .path = std::move(*path), .method = args.method};
  if (args.body) call.data = std::move(*args.body);
  call.headers.set("Content-Type", "application/json");
  call.headers.set("X-Client-Platform", "windows");
  call.receiveTimeout = kSupportTicketsReceiveTimeout;
  call.maxResponseBytes = kSupportTicketsReplyBytes;
  // Lets a 404 or 429 come back as a response with its body, which SupportTickets needs to tell
  // the outcomes apart.
  call.acceptHttpStatus = true;
  call.accountScope = std::move(args.accountScope);
  call.isCurrent = std::move(args.isCurrent);

  toolkit::async::Task<DataOrFailure<toolkit::http::Response>> sending = callerAccountSend(std::move(call));
  DataOrFailure<toolkit::http::Response> sent = co_await sending;
  // A superseded call is dropped without a line: its account is not the one signed in now.
  if (sent.code() == std::optional<std::string>("account_superseded")) co_return SupportTicketsAnswer{};
  if (!sent.isSuccess()) co_return unusable(*sent.message());

  const toolkit::http::Response& response = *sent.data();
  SupportTicketsAnswer answer{.status = response.statusCode, .body = std::nullopt};
  if (!response.body.empty()) answer.body = response.data;
  co_return answer;
}

}  // namespace korvel::app
