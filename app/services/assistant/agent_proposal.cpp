#include "app/services/assistant/agent_proposal.h"

#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/my_api.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

constexpr const char* kProductTitle = "KorvelVPN";
constexpr std::size_t kProposalReplyBytes = 64 * 1024;

AgentProposalConfirmation failed(std::string_view key) {
  return {.message = MyAPI::tr(key), .ok = false, .redirectUrl = std::nullopt, .title = kProductTitle};
}

// The trimmed text form of a member: a text as it is, a number or flag as JSON, else "".
std::string textForm(const json::Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return {};
  std::string value = it->is_string() ? it->get<std::string>() : it->dump();
  return std::string(text::trim(value));
}

// The address below the API base: by token when it has a token's length (and may stand in
// a path), else by id.
std::optional<std::string> confirmPath(const std::optional<std::int64_t>& id, const std::optional<std::string>& token) {
  const std::string trimmed(text::trim(token.value_or("")));
  if (trimmed.size() >= kProposalTokenMinChars && trimmed.size() <= kProposalTokenMaxChars) {
    std::optional<std::string> segment = idPathSegment(trimmed);
    if (!segment) return std::nullopt;
    return "/account/proposals/token/" + *segment + "/confirm";
  }
  if (!id || *id < 1) return std::nullopt;
  return "/account/proposals/" + std::to_string(*id) + "/confirm";
}

}  // namespace

toolkit::async::Task<AgentProposalConfirmation> confirmAgentProposal(std::optional<std::int64_t> proposalId,
                                                                     std::optional<std::string> proposalToken) {
  if (!MyAPI::accessToken) co_return failed("session_expired_sign_in_again");
  std::optional<std::string> path = confirmPath(proposalId, proposalToken);
  if (!path) co_return failed("unexpected_error");

  ServiceCall call{.name = "proposal confirmation", .path = std::move(*path), .method = "POST"};
  call.headers.set("Accept", "application/json");
  call.acceptHttpStatus = true;
  call.maxResponseBytes = kProposalReplyBytes;
  toolkit::async::Task<DataOrFailure<toolkit::http::Response>> sending = callerAccountSend(std::move(call));
  const DataOrFailure<toolkit::http::Response> sent = co_await sending;
  if (!sent.isSuccess() || !sent.data()->data.is_object()) co_return failed("business_error_network");

  const json::Json& body = sent.data()->data;
  AgentProposalConfirmation result;
  auto ok = body.find("ok");
  result.ok = ok != body.end() && ok->is_boolean() && ok->get<bool>();
  result.title = textForm(body, "title");
  if (result.title.empty()) result.title = kProductTitle;
  result.message = textForm(body, "message");
  if (std::string redirect = textForm(body, "redirect_url"); !redirect.empty()) result.redirectUrl = std::move(redirect);
  co_return result;
}

}  // namespace korvel::app
