/*
 * Asks the backend to change a service's IP and turns the answer into a ChangeIpResult.
 * changeServiceIp checks the id, sends the request, and on a 401 refreshes the token and sends
 * once more. A status of 200 is success; other 2xx answers and failed sends become failures
 * directly, and the remaining answers go through refused, which tells a "too soon" wait from other
 * refusals.
 */
#include "app/services/server_ops/change_service_ip.h"

#include <exception>
#include <utility>

#include "app/services/api/api_reply.h"
#include "app/services/api/frame/bearer_call.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/server_ops/change_ip_cooldown.h"
#include "app/services/server_ops/restart_result.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Task;

namespace {

using Sent = DataOrFailure<http::Response>;
constexpr std::size_t kChangeIpReplyBytes = 64 * 1024;

// A null pointer, or an exception not derived from std::exception, gives the general text.
std::string errorText(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return MyAPI::tr("unexpected_error");
}

Task<Sent> send(std::string path) {
  ServiceCall call{.name = "change ip", .path = std::move(path), .method = "POST"};
  call.maxResponseBytes = kChangeIpReplyBytes;
  call.acceptHttpStatus = true;  // every status is read here, the 401 too
  // changeServiceIp does its own refresh and repeat.
  call.retryAuth = false;
  Task<Sent> sending = bearerSend(std::move(call));
  Sent sent = co_await sending;
  co_return sent;
}

// The order matters: the cooldown code is tested before the general message, which would otherwise
// hide the wait from the caller.
ChangeIpResult refused(const http::Response& answer) {
  const json::Json& body = answer.data;
  const json::Json none;
  // A body that is no object is replaced by a null value, so the lookups below find nothing and
  // the text for the status code is used.
  const json::Json& map = body.is_object() ? body : none;
  const std::optional<std::string> code = api_reply::nonEmptyText(map, "error_code");
  if (code == "change_ip_too_soon") {
    return ChangeIpResult::tooSoon(parseRetryAfterSeconds(map, answer.headers.value("retry-after")));
  }
  if (isRestartRunningRefusal(map)) return ChangeIpResult::failure(MyAPI::tr("restart_vpn_running_other_action"));
  if (std::optional<std::string> message = api_reply::message(map)) return ChangeIpResult::failure(std::move(*message));
  return ChangeIpResult::failure(MyAPI::_getErrorMessage(answer.statusCode));
}

}  // namespace

const ChangeIpResult& ChangeIpResult::succeeded() {
  static const ChangeIpResult success{true, false, std::nullopt, std::nullopt};
  return success;
}

Task<ChangeIpResult> changeServiceIp(std::string serviceId) {
  const std::optional<std::string> path = servicePath(serviceId, "/change-ip");
  if (!path) {
    co_return ChangeIpResult::failure(serviceId.empty() ? std::string("service_id is required")
                                                        : invalidIdMessage("service_id"));
  }
  Task<Sent> first = send(*path);
  Sent sent = co_await first;
  // At most one repeat: a second 401 is not refreshed again. If the refresh fails, `sent` still
  // holds the first 401, which then ends in refused.
  if (sent.isSuccess() && sent.data()->statusCode == 401) {
    toolkit::async::Future<DataOrFailure<>> refreshing = MyApiAccountClient::instance().refreshToken({});
    const DataOrFailure<> refresh = co_await refreshing;
    if (refresh.isSuccess()) {
      Task<Sent> repeat = send(*path);
      sent = co_await repeat;
    }
  }
  // Reached with a failure only when the send itself failed, since HTTP error statuses arrive as
  // successful sends.
  if (!sent.isSuccess()) co_return ChangeIpResult::failure(errorText(sent.cause()));
  const http::Response& answer = *sent.data();
  if (answer.statusCode == 200) co_return ChangeIpResult::succeeded();
  // Another 2xx, such as 202, does not count as a changed address.
  if (answer.statusCode > 200 && answer.statusCode < 300) {
    co_return ChangeIpResult::failure(api_reply::message(answer.data).value_or("Unexpected response"));
  }
  co_return refused(answer);
}

}  // namespace korvel::app
