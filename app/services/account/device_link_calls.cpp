/*
 * Looks up a device link and approves or denies it, with or without a match code. Each public
 * function starts a coroutine that first normalises and checks the code, then sends the request
 * and turns the reply into a result. The two approving paths also fetch the device header first
 * and share one request builder. Refusals become user texts in a single status function, which the
 * match path wraps to learn the error code as well.
 */
#include "app/services/account/device_link_calls.h"

#include <memory>
#include <utility>

#include "app/services/account/device_links.h"
#include "app/services/api/my_api.h"
#include "app/services/sharing/share_request.h"
#include "lib/json/value_text.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;

// Small answers: the link's facts or nothing.
constexpr std::size_t kDeviceLinkReplyBytes = 64 * 1024;

// Accepts a plain value under either key or an object with a string "code", so {"error": {"code":
// "same_device"}} gives "same_device". "error_code" is tried first; a null, or an object without a
// usable code, moves on to the next key.
std::optional<std::string> errorCodeOf(const json::Json& body) {
  if (!body.is_object()) return std::nullopt;
  for (const char* key : {"error_code", "error"}) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) continue;
    if (it->is_object()) {
      auto code = it->find("code");
      if (code != it->end() && code->is_string()) return code->get<std::string>();
      continue;
    }
    return json::valueText(*it);
  }
  return std::nullopt;
}

// The code in its normal form when it is one; none otherwise, and nothing is sent.
std::optional<std::string> checkedCode(const std::string& code) { return DeviceLinks::_valid(deviceLinkCode(code)); }

// Serves approval, denial and match alike: the caller's body carries the decision, and the checked
// code is added here.
ServiceCall approveCall(const std::string& code, json::Json body, toolkit::http::Headers deviceHeader) {
  ServiceCall call;
  call.name = "device link approve";
  call.path = "/device-link/approve";
  call.method = "POST";
  body["code"] = code;
  call.data = std::move(body);
  call.headers = std::move(deviceHeader);
  call.maxResponseBytes = kDeviceLinkReplyBytes;
  return call;
}

// The code is taken by value, as in the other tasks, so it lives in the coroutine's frame across
// each suspension.
Task<DataOrFailure<DeviceLinkInfo>> infoTask(std::string raw) {
  const std::optional<std::string> code = checkedCode(raw);
  if (!code) co_return DataOrFailure<DeviceLinkInfo>::failure(MyAPI::tr("device_link_error_bad_code"));
  ServiceCall call;
  call.name = "device link info";
  call.path = "/device-link/info";
  call.queryParameters = {{"code", *code}};
  call.maxResponseBytes = kDeviceLinkReplyBytes;
  Task<DataOrFailure<json::Json>> sending = MyAPI::_shareRequest(std::move(call), deviceLinkStatusMessage);
  DataOrFailure<json::Json> body = co_await sending;
  if (!body.isSuccess()) co_return body.failureAs<DeviceLinkInfo>();
  const json::Json& data = *body.data();
  // A successful reply that is not an object is read as an empty one, so the parser is always
  // given an object.
  co_return DataOrFailure<DeviceLinkInfo>::data(DeviceLinkInfo::fromJson(data.is_object() ? data : json::Json::object()));
}

Task<DataOrFailure<>> approveTask(std::string raw, bool deny) {
  const std::optional<std::string> code = checkedCode(raw);
  if (!code) co_return DataOrFailure<>::failure(MyAPI::tr("device_link_error_bad_code"));
  Future<toolkit::http::Headers> device = MyAPI::_deviceIdHeader();
  toolkit::http::Headers header = co_await device;
  Task<DataOrFailure<>> sending = shareRequestDone(approveCall(*code, json::Json{{"deny", deny}}, std::move(header)),
                                                   deviceLinkStatusMessage);
  co_return co_await sending;
}

Task<LoginMatchResult> matchTask(std::string raw, std::string matchCode) {
  const std::optional<std::string> code = checkedCode(raw);
  if (!code) co_return LoginMatchResult{LoginMatchOutcome::failed, MyAPI::tr("device_link_error_bad_code")};
  Future<toolkit::http::Headers> device = MyAPI::_deviceIdHeader();
  toolkit::http::Headers header = co_await device;
  // The status callback is copied into the request, so the slot is shared: the copy writes the
  // error code and this coroutine reads it after the await.
  auto noted = std::make_shared<std::optional<std::string>>();
  ShareStatusText texts = [noted](int status, const json::Json& body) {
    *noted = errorCodeOf(body);
    return deviceLinkStatusMessage(status, body);
  };
  json::Json body{{"deny", false}, {"match_code", matchCode}};
  Task<DataOrFailure<>> sending = shareRequestDone(approveCall(*code, std::move(body), std::move(header)), texts);
  DataOrFailure<> done = co_await sending;
  if (done.isSuccess()) co_return LoginMatchResult{LoginMatchOutcome::approved, {}};
  // A wrong match code is an outcome of its own, not a general failure. If the callback never ran,
  // the slot is empty and the result is failed.
  if (*noted == "match_mismatch") co_return LoginMatchResult{LoginMatchOutcome::mismatch, {}};
  co_return LoginMatchResult{LoginMatchOutcome::failed, done.message().value_or(MyAPI::tr("device_link_error_generic"))};
}

}  // namespace

std::string deviceLinkCode(std::string_view code) { return text::asciiUpper(text::trim(code)); }

// A known error code wins over the status: a 409 with "match_mismatch" gives the match text, a
// bare 409 the "used" one. An unknown code falls through to the status, so a 500 gets the generic
// text. Below 400 without a known code there is no message.
std::optional<std::string> deviceLinkStatusMessage(int status, const json::Json& body) {
  const std::optional<std::string> code = errorCodeOf(body);
  const char* key = nullptr;
  if (code == "same_device") {
    key = "login_approval_error_same_device";
  } else if (code == "match_required") {
    key = "login_approval_error_match_required";
  } else if (code == "match_mismatch") {
    key = "login_approval_match_denied_title";
  } else if (status == 400 || status == 422) {
    key = "device_link_error_bad_code";
  } else if (status == 401) {
    key = "device_link_error_unauthorized";
  } else if (status == 404) {
    key = "device_link_error_not_found";
  } else if (status == 409) {
    key = "device_link_error_used";
  } else if (status >= 400) {
    key = "device_link_error_generic";
  }
  if (!key) return std::nullopt;
  return MyAPI::tr(key);
}

Future<DataOrFailure<DeviceLinkInfo>> deviceLinkInfo(std::string code) { return infoTask(std::move(code)).future(); }

Future<DataOrFailure<>> approveDeviceLink(std::string code, bool deny) {
  return approveTask(std::move(code), deny).future();
}

Future<LoginMatchResult> approveLoginMatch(std::string code, std::string matchCode) {
  return matchTask(std::move(code), std::move(matchCode)).future();
}

}  // namespace korvel::app
