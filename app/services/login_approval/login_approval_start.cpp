/*
 * Asks the backend for a login approval and turns the reply into a DeviceLinkStart.
 * startLoginApproval runs startTask, which gathers the optional push token and the device header,
 * posts the body from loginApprovalStartBody and hands the reply to parseLoginApprovalStart. The
 * attempt is checked before the first wait, again before sending and once more after the reply, so
 * a superseded attempt yields none.
 */
#include "app/services/login_approval/login_approval_start.h"

#include <exception>
#include <utility>

#include "app/services/api/api_reply.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api_base/api_endpoint.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// The start's answer is a small record.
constexpr std::size_t kStartReplyBytes = 64 * 1024;

// An approval waits a day at the most.
constexpr time::Duration kLongestApproval = std::chrono::hours(24);

Task<std::optional<std::string>> pushToken() {
  const auto& hook = MyAPI::loginApprovalPushToken;
  if (!hook) co_return std::nullopt;
  try {
    // Called inside the try, so a hook that throws and a future that fails both end as no token,
    // and the start goes on without one.
    Future<std::optional<std::string>> asked = hook();
    co_return co_await asked;
  } catch (...) {
    // A failing token source counts as no token.
  }
  co_return std::nullopt;
}

// The parameters are taken by value because the coroutine still uses them after its first wait,
// when the caller's arguments may be gone.
Task<std::optional<DeviceLinkStart>> startTask(AuthenticationAttempt attempt, std::string deviceName,
                                               std::string email, std::string deviceSecret) {
  if (!attempt.isCurrent()) co_return std::nullopt;
  Task<std::optional<std::string>> asking = pushToken();
  const std::optional<std::string> token = co_await asking;
  Future<http::Headers> device = MyAPI::_deviceIdHeader();
  const http::Headers deviceHeader = co_await device;
  // A newer attempt may have begun while the token and the header were awaited; then nothing is
  // sent.
  if (!attempt.isCurrent()) co_return std::nullopt;
  try {
    http::Options options = MyAPI::_authenticationOptions(attempt);
    options.headers.setAll(deviceHeader);
    options.maxResponseBytes = kStartReplyBytes;
    const json::Json body = loginApprovalStartBody(deviceName, email, token, deviceSecret);
    Future<http::Response> sent = MyAPI::_http().post(ApiEndpoint::current() + "/login-approval/start", body, options);
    http::Response response = co_await sent;
    // The reply to an attempt that went stale during the request is dropped unparsed.
    if (!attempt.isCurrent()) co_return std::nullopt;
    co_return parseLoginApprovalStart(response.data);
  } catch (...) {
    logCallFailure("login approval start", toolkit::async::describe(std::current_exception()));
  }
  co_return std::nullopt;
}

}  // namespace

json::Json loginApprovalStartBody(const std::string& deviceName, const std::string& email,
                                  const std::optional<std::string>& pushToken, const std::string& deviceSecret) {
  json::Json body = json::Json::object();
  body["email"] = std::string(text::trim(email));
  body["device_secret"] = deviceSecret;
  body["device_name"] = deviceName;
  // A token such as "  " trims to "" and leaves the member out instead of going out as an empty
  // text.
  if (pushToken) {
    const std::string trimmed(text::trim(*pushToken));
    if (!trimmed.empty()) body["push_token"] = trimmed;
  }
  body["number_match"] = true;
  return body;
}

std::optional<DeviceLinkStart> parseLoginApprovalStart(const json::Json& body) {
  const json::Json* data = api_reply::dataObject(body);
  if (!data) return std::nullopt;
  // For the optional members: absent or null reads as an empty text and does not reject the
  // record, unlike link_id and user_code below. The lambda reads through data, which points into
  // body.
  auto textForm = [data](const char* key) -> std::string {
    auto it = data->find(key);
    if (it == data->end() || it->is_null()) return {};
    return json::valueText(*it);
  };
  const std::optional<std::string> linkId = json::textMember(*data, "link_id");
  const std::optional<std::string> userCode = json::textMember(*data, "user_code");
  if (!linkId || !userCode) return std::nullopt;
  const std::optional<time::Duration> expiresIn = startSecondsField(*data, "expires_in", kLoginApprovalDefaultExpiresIn, kLongestApproval);
  const std::optional<time::Duration> interval = startSecondsField(*data, "interval", DeviceLinkStart::kDefaultInterval, kLongestApproval);
  // Absent times have their defaults by now, so none here means a value that was present but
  // unusable, and the whole record is refused.
  if (!expiresIn || !interval) return std::nullopt;
  DeviceLinkStart start{*linkId, *userCode, textForm("verify_url"), *expiresIn, *interval};
  start.matchCode = std::string(text::trim(textForm("match_code")));
  return start;
}

Future<std::optional<DeviceLinkStart>> startLoginApproval(AuthenticationAttempt attempt, std::string deviceName,
                                                          std::string email, std::string deviceSecret) {
  return startTask(std::move(attempt), std::move(deviceName), std::move(email), std::move(deviceSecret)).future();
}

}  // namespace korvel::app
