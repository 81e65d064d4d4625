/*
 * Three account calls about a service's entry: reading its options, confirming an entry switch and
 * moving a queued service to another region. All of them go through anyStatusCall, so an HTTP
 * refusal comes back as a normal answer and each function judges the status and body itself. A
 * send that is not a success therefore has another cause than the status and is passed on
 * unchanged. The region move also reads the active services again after a success.
 */
#include "app/services/entry_cities/entry_option_calls.h"

#include <optional>
#include <utility>

#include "app/services/active_services/get_active_services.h"
#include "app/services/api/api_reply.h"
#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "lib/json/value_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Task;

namespace {

using Sent = DataOrFailure<http::Response>;
constexpr std::size_t kEntryOptionsReplyBytes = 256 * 1024;
constexpr std::size_t kSmallReplyBytes = 64 * 1024;
constexpr const char* kNotEligible = "exit_not_eligible";

// A member in text form when the body is an object that has it (not null).
std::optional<std::string> bodyText(const json::Json& body, const char* key) {
  if (!body.is_object()) return std::nullopt;
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  // A code or message sent as a number or another JSON type still gives text, so callers need no
  // type checks.
  return it->is_string() ? it->get<std::string>() : json::valueText(*it);
}

ServiceCall anyStatusCall(std::string name, std::string path, std::size_t bound) {
  ServiceCall call{.name = std::move(name), .path = std::move(path)};
  // Without this a refusal would end as a failed send, and the code below that reads "code" and
  // "message" from its body would not be reached.
  call.acceptHttpStatus = true;
  call.maxResponseBytes = bound;
  return call;
}

}  // namespace

Task<DataOrFailure<EntryOptions>> getEntryOptions(std::string serviceId) {
  using Result = DataOrFailure<EntryOptions>;
  if (text::isBlank(serviceId)) co_return Result::failure("service_id is required");
  const std::optional<std::string> path = servicePath(serviceId, "/entry-options");
  if (!path) co_return Result::failure(invalidIdMessage("service_id"));
  Task<Sent> sending = callerAccountSend(anyStatusCall("entry options", *path, kEntryOptionsReplyBytes));
  Sent sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<EntryOptions>();
  const http::Response& answer = *sent.data();
  if (answer.statusCode == 200) {
    // A 200 whose body does not parse as options is not returned here; it falls through and is
    // read like a refusal.
    if (std::optional<EntryOptions> options = EntryOptions::fromJson(answer.data)) co_return Result::data(std::move(*options));
  }
  const std::optional<std::string> code = bodyText(answer.data, "code");
  // Either sign is enough. A 422 without a code gets "exit_not_eligible", while a 422 with a
  // different code keeps its own. Both are reported as an expected outcome, apart from the
  // failures below.
  if (code == kNotEligible || answer.statusCode == 422) {
    co_return Result::expected(bodyText(answer.data, "message").value_or(kNotEligible), code.value_or(kNotEligible));
  }
  co_return Result::failure(bodyText(answer.data, "message").value_or(MyAPI::tr("unexpected_error")), nullptr, code);
}

Task<DataOrFailure<bool>> confirmPairEntrySwitch(std::string serviceId, std::int64_t switchId) {
  using Result = DataOrFailure<bool>;
  if (text::isBlank(serviceId)) co_return Result::failure("service_id is required");
  const std::optional<std::string> path = servicePath(serviceId, "/entry-switch/confirm");
  if (!path) co_return Result::failure(invalidIdMessage("service_id"));
  ServiceCall call = anyStatusCall("entry switch confirm", *path, kSmallReplyBytes);
  call.method = "POST";
  call.headers.set("Content-Type", "application/json");
  call.data = json::Json{{"switch_id", switchId}, {"device_id", ""}};
  Task<Sent> sending = callerAccountSend(std::move(call));
  Sent sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<bool>();
  const http::Response& answer = *sent.data();
  // Both conditions are needed: another 2xx status, or a 200 whose "status" is not "ok", counts as
  // a failure.
  if (answer.statusCode == 200 && bodyText(answer.data, "status") == "ok") co_return Result::data(true);
  // The code goes in as the failure's message, so callers get an identifier here and not a
  // sentence to display.
  co_return Result::failure(bodyText(answer.data, "code").value_or("unexpected_error"));
}

Task<DataOrFailure<>> switchQueuedServiceRegion(std::string serviceId) {
  // Checked before the id, so a signed-out caller is asked to sign in even when the id is blank.
  if (!MyAPI::hasAccessToken()) co_return DataOrFailure<>::failure(MyAPI::tr("session_expired_sign_in_again"));
  if (text::isBlank(serviceId)) co_return DataOrFailure<>::failure("service_id is required");
  const std::optional<std::string> segment = idPathSegment(serviceId);
  if (!segment) co_return DataOrFailure<>::failure(invalidIdMessage("service_id"));
  // Captured once, before the first suspension, and used for both requests. If the account changes
  // while the POST is under way, the later read still carries the scope of the account that asked
  // for the move.
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  ServiceCall call = anyStatusCall("queued region switch", "/v1/services/" + *segment + "/switch-queued-region", kSmallReplyBytes);
  call.method = "POST";
  call.headers.set("Accept", "application/json");
  call.accountScope = scope;
  Task<Sent> sending = callerAccountSend(std::move(call));
  Sent sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<void>();
  const http::Response& answer = *sent.data();
  if (answer.statusCode >= 200 && answer.statusCode < 300) {
    // Read so that the services cache sees the move; the list itself is not used here.
    Task<DataOrFailure<ActiveServiceList>> reading = getActiveServices({.accountScope = scope});
    // The outcome is dropped on purpose: the move has already been accepted, so a failed read must
    // not turn it into a failure.
    const DataOrFailure<ActiveServiceList> reread = co_await reading;
    (void)reread;
    co_return DataOrFailure<>();
  }
  std::optional<std::string> message = bodyText(answer.data, "message");
  // A blank message would pass value_or and leave the user with an empty text; clearing it brings
  // in the translated one.
  if (message && text::isBlank(*message)) message.reset();
  co_return DataOrFailure<>::failure(message.value_or(MyAPI::tr("unexpected_error")));
}

}  // namespace korvel::app
