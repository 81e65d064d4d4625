/*
 * Turns four account calls into typed results. The state, start and confirm methods each launch a
 * coroutine that sends one request, awaits a pair of body and optional status, passes it through
 * the shared success check, and then reads a record from the data or builds a failure from the
 * whole reply. Confirm also hands the new tokens to the adoption callback before it completes.
 * Cancel ignores its reply. The transport and the adoption are injected functions, so tests can
 * replace either one.
 */
#include "app/services/email_change/email_change_api_gateway.h"

#include "app/services/api/my_api.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

using Reply = EmailChangeApiGateway::Reply;

// The reply's "data" when it is a success; else none.
std::optional<json::Json> successData(const Reply& reply) {
  // A missing status means that no reply came. Both bounds are inside the range: 200 and 299 pass,
  // 199 and 300 do not.
  if (!reply.second || *reply.second < 200 || *reply.second > 299) return std::nullopt;
  const json::Json& body = reply.first;
  if (!body.is_object()) return std::nullopt;
  auto status = body.find("status");
  if (status == body.end() || !status->is_string() || status->get<std::string>() != "success") return std::nullopt;
  auto data = body.find("data");
  if (data == body.end() || !data->is_object()) return std::nullopt;
  return *data;
}

EmailChangeFailure failureOf(const Reply& reply) { return EmailChangeFailure::fromResponse(reply.second, reply.first); }

Task<EmailChangeResult<EmailChangeState>> stateTask(EmailChangeApiGateway::AccountCall call) {
  using Result = EmailChangeResult<EmailChangeState>;
  // The transport appends this path to its fixed account endpoint, so an empty path addresses the
  // endpoint itself.
  Future<Reply> sending = call("GET", "", std::nullopt);
  const Reply reply = co_await sending;
  const std::optional<json::Json> data = successData(reply);
  if (!data) co_return Result::failure(failureOf(reply));
  co_return Result::value(EmailChangeState::fromJson(*data));
}

Task<EmailChangeResult<EmailChangeChallenge>> startTask(EmailChangeApiGateway::AccountCall call, std::string language,
                                                        std::string newEmail, std::optional<std::string> password,
                                                        std::string source) {
  using Result = EmailChangeResult<EmailChangeChallenge>;
  json::Json body = json::Json::object();
  body["new_email"] = std::move(newEmail);
  if (password && !password->empty()) body["password"] = std::move(*password);
  body["language"] = std::move(language);
  body["source"] = std::move(source);
  Future<Reply> sending = call("POST", "/start", std::move(body));
  const Reply reply = co_await sending;
  const std::optional<json::Json> data = successData(reply);
  if (!data) co_return Result::failure(failureOf(reply));
  // A missing or empty challenge id gives none here. The failure is then built from an empty
  // object, so a 200 reply becomes "error" and nothing in its body is consulted.
  std::optional<EmailChangeChallenge> challenge = EmailChangeChallenge::fromJson(*data);
  // A success without a challenge is no success: read as the failure of its answer.
  if (!challenge) co_return Result::failure(EmailChangeFailure::fromResponse(reply.second, json::Json::object()));
  co_return Result::value(std::move(*challenge));
}

Task<EmailChangeResult<EmailChangeConfirmed>> confirmTask(EmailChangeApiGateway::AccountCall call,
                                                          EmailChangeApiGateway::AdoptTokens adopt,
                                                          std::string challengeId, std::string code) {
  using Result = EmailChangeResult<EmailChangeConfirmed>;
  Future<Reply> sending =
      call("POST", "/confirm", json::Json{{"challenge_id", std::move(challengeId)}, {"code", std::move(code)}});
  const Reply reply = co_await sending;
  const std::optional<json::Json> data = successData(reply);
  if (!data) co_return Result::failure(failureOf(reply));
  auto email = data->find("email");
  auto access = data->find("access_token");
  // The new address and a non-empty access token are both required. Without either one the
  // adoption is never called, and the failure is "error" whatever the status was.
  if (email == data->end() || !email->is_string() || access == data->end() || !access->is_string() ||
      access->get<std::string>().empty()) {
    co_return Result::failure(EmailChangeFailure{.errorCode = "error"});
  }
  std::optional<std::string> refresh;
  // A refresh token of another type is dropped rather than failing the confirm: the number 5 is
  // passed on as none.
  if (auto r = data->find("refresh_token"); r != data->end() && r->is_string()) refresh = r->get<std::string>();
  try {
    Future<bool> adopting = adopt(access->get<std::string>(), refresh);
    // The returned bool is discarded, so a refusal and an exception end alike.
    co_await adopting;
  } catch (...) {
    // The address changed on the backend whatever became of the tokens.
  }
  // The iterator points into the local data, which the coroutine keeps across the wait above, so
  // it is still valid here.
  co_return Result::value(EmailChangeConfirmed{email->get<std::string>()});
}

// Unlike the other three, this swallows an exception from the transport, so the future completes
// the same way whether the backend accepted the cancel or not.
Task<> cancelTask(EmailChangeApiGateway::AccountCall call, std::string challengeId) {
  try {
    Future<Reply> sending = call("POST", "/cancel", json::Json{{"challenge_id", std::move(challengeId)}});
    co_await sending;
  } catch (...) {
  }
}

}  // namespace

EmailChangeApiGateway::EmailChangeApiGateway()
    : _call([](std::string method, std::string path, std::optional<json::Json> data) {
        return MyAPI::emailChangeCall(std::move(method), std::move(path), std::move(data));
      }),
      _adopt([](std::string access, std::optional<std::string> refresh) {
        return MyAPI::adoptEmailChangeTokens(std::move(access), std::move(refresh));
      }) {}

// The coroutine takes its own copy of the callback, so a temporary gateway may be destroyed while
// the request is still running. The other methods rely on the same copying.
Future<EmailChangeResult<EmailChangeState>> EmailChangeApiGateway::state() const { return stateTask(_call).future(); }

Future<EmailChangeResult<EmailChangeChallenge>> EmailChangeApiGateway::start(std::string language, std::string newEmail,
                                                                            std::optional<std::string> password,
                                                                            std::string source) const {
  return startTask(_call, std::move(language), std::move(newEmail), std::move(password), std::move(source)).future();
}

Future<EmailChangeResult<EmailChangeConfirmed>> EmailChangeApiGateway::confirm(std::string challengeId,
                                                                              std::string code) const {
  return confirmTask(_call, _adopt, std::move(challengeId), std::move(code)).future();
}

Future<void> EmailChangeApiGateway::cancel(std::string challengeId) const {
  return cancelTask(_call, std::move(challengeId)).future();
}

}  // namespace korvel::app
