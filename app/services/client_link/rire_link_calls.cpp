#include "app/services/client_link/rire_link_calls.h"

#include <optional>
#include <utility>

#include "app/services/api/api_reply.h"
#include "app/services/api/frame/bearer_call.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/client_link/extract_error_code.h"
#include "app/services/client_link/rire_link_format_exception.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Task;

namespace {

using Sent = DataOrFailure<http::Response>;

constexpr const char* kReadCall = "rire link";
constexpr const char* kRotateCall = "rire link rotate";
constexpr const char* kRemoveCall = "rire device remove";
constexpr int kForbidden = 403;

bool isSuccessStatus(int status) { return status >= 200 && status <= 299; }

// The "data" object of a 200 answer, or null.
const json::Json* linkData(const http::Response& answer) {
  if (answer.statusCode != 200) return nullptr;
  return api_reply::dataObject(answer.data);
}

// An answer that is not the call's success: the body's "message", else the translated
// "unexpected_error" for a 2xx answer and the status's text for the others; the body's code.
template <class T>
DataOrFailure<T> answerFailure(const char* call, const http::Response& answer) {
  std::optional<std::string> message = api_reply::message(answer.data);
  if (!message) {
    message = isSuccessStatus(answer.statusCode) ? MyAPI::tr("unexpected_error") : MyAPI::_getErrorMessage(answer.statusCode);
  }
  logCallFailure(call, "HTTP " + std::to_string(answer.statusCode) + ": " + *message);
  return DataOrFailure<T>::failure(std::move(*message), nullptr, _extractErrorCode(answer.data));
}

// The link of a 200 answer's data, or a failure when its route summary is unreadable.
DataOrFailure<RireSubLink> readLink(const char* call, const json::Json& data) {
  try {
    return DataOrFailure<RireSubLink>::data(RireSubLink::fromJson(data));
  } catch (const RireLinkFormatException& unreadable) {
    logCallFailure(call, unreadable.toString());
    return DataOrFailure<RireSubLink>::failure(MyAPI::tr("unexpected_error"));
  }
}

template <class T>
DataOrFailure<T> paidOnly() {
  return DataOrFailure<T>::expected(MyAPI::tr("rire_free_paywall_title"), kSubLinkPaidOnly);
}

// A 403 that names the paid-only refusal, as its code or anywhere in the body's text.
bool isPaidOnlyRefusal(const http::Response& answer) {
  if (answer.statusCode != kForbidden) return false;
  return _extractErrorCode(answer.data) == kSubLinkPaidOnly || answer.body.find(kSubLinkPaidOnly) != std::string::npos;
}

// Every status comes back to the call; a 401 has been refreshed and repeated once already.
Task<Sent> sendLinkCall(const char* name, std::string path, std::string method) {
  ServiceCall call{.name = name, .path = std::move(path), .method = std::move(method)};
  call.maxResponseBytes = kRireLinkReplyBytes;
  call.acceptHttpStatus = true;
  Task<Sent> sending = bearerSend(std::move(call));
  co_return co_await sending;
}

}  // namespace

Task<DataOrFailure<RireSubLink>> getServiceRireLink(std::string serviceId) {
  using Result = DataOrFailure<RireSubLink>;
  if (std::optional<std::string> refused = idArgumentRefusal(serviceId, "service_id")) co_return Result::failure(*refused);
  Task<Sent> sending = sendLinkCall(kReadCall, *servicePath(serviceId, "/sub-link"), "GET");
  const Sent sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<RireSubLink>();
  const http::Response& answer = *sent.data();
  if (const json::Json* data = linkData(answer)) co_return readLink(kReadCall, *data);
  if (isSuccessStatus(answer.statusCode) && _extractErrorCode(answer.data) == kSubLinkPaidOnly) co_return paidOnly<RireSubLink>();
  if (isPaidOnlyRefusal(answer)) co_return paidOnly<RireSubLink>();
  co_return answerFailure<RireSubLink>(kReadCall, answer);
}

Task<DataOrFailure<RireSubLink>> rotateServiceRireLink(std::string serviceId) {
  using Result = DataOrFailure<RireSubLink>;
  if (std::optional<std::string> refused = idArgumentRefusal(serviceId, "service_id")) co_return Result::failure(*refused);
  Task<Sent> sending = sendLinkCall(kRotateCall, *servicePath(serviceId, "/sub-link/rotate"), "POST");
  const Sent sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<RireSubLink>();
  const http::Response& answer = *sent.data();
  if (answer.statusCode == 200) {
    const json::Json* data = linkData(answer);
    if (data != nullptr && (data->contains("rire_url") || data->contains("token"))) {
      co_return readLink(kRotateCall, *data);
    }
    // Rotated without the new link in the answer: read it back.
    Task<Result> reading = getServiceRireLink(std::move(serviceId));
    co_return co_await reading;
  }
  co_return answerFailure<RireSubLink>(kRotateCall, answer);
}

Task<DataOrFailure<>> removeServiceRireDevice(std::string serviceId, std::int64_t deviceId) {
  using Result = DataOrFailure<>;
  if (std::optional<std::string> refused = idArgumentRefusal(serviceId, "service_id")) co_return Result::failure(*refused);
  Task<Sent> sending =
      sendLinkCall(kRemoveCall, *servicePath(serviceId, "/sub-link/devices/" + std::to_string(deviceId)), "DELETE");
  const Sent sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<void>();
  const http::Response& answer = *sent.data();
  // 200 or 204 is done; the body is not read.
  if (answer.statusCode == 200 || answer.statusCode == 204) co_return Result();
  co_return answerFailure<void>(kRemoveCall, answer);
}

}  // namespace korvel::app
