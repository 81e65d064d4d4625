#include "app/services/server_settings/protocol_ports_calls.h"

#include <exception>
#include <utility>

#include "app/services/api/frame/bearer_call.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/frame/service_envelope.h"
#include "app/services/api/my_api.h"
#include "app/services/server_settings/settings_call_failures.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

using Result = DataOrFailure<ProtocolPortsState>;
namespace http = toolkit::http;

constexpr const char* kName = "protocol ports";
constexpr std::size_t kReplyBytes = 256 * 1024;

// The failure parts of a ports answer that is not a success.
CallFailure refusalOf(std::optional<int> status, const json::Json& body) {
  CallFailure failure;
  std::optional<std::string> message = bodyMessage(body);
  if (!message && status && *status != 200) message = MyAPI::_getErrorMessage(*status);
  failure.message = message.value_or(MyAPI::tr("unexpected_error"));
  if (status != 200) {
    if (std::optional<ProtocolPortsRejection> rejection = ProtocolPortsRejection::fromBody(body, status)) {
      failure.code = rejection->errorCode;
      failure.details = std::move(*rejection);
    }
  }
  return failure;
}

// An HTTP error with an answer reads like any answer; one without keeps the user text.
std::optional<CallFailure> portsErrorOf(const std::exception_ptr& error) {
  const http::HttpException* failure = http::asHttpException(error);
  if (failure == nullptr || !failure->response()) return std::nullopt;
  return refusalOf(failure->response()->statusCode, failure->response()->data);
}

toolkit::async::Task<Result> portsCall(std::string serviceId, std::string method, http::RequestBody body) {
  if (serviceId.empty()) co_return Result::failure("service_id is required");
  std::optional<std::string> path = servicePath(serviceId, "/protocol-ports", IdSegment::encoded);
  if (!path) co_return Result::failure(invalidIdMessage("service_id"));
  ServiceCall call{.name = kName, .path = std::move(*path), .method = std::move(method), .data = std::move(body)};
  if (call.method == "PUT") call.headers.set("Content-Type", "application/json");
  call.headers.set("X-Korvel-Capabilities", "draxo_extra_port");
  call.maxResponseBytes = kReplyBytes;
  call.mapError = portsErrorOf;
  toolkit::async::Task<DataOrFailure<http::Response>> sending = bearerSend(std::move(call));
  DataOrFailure<http::Response> sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<ProtocolPortsState>();
  co_return protocolPortsResult(sent.data()->statusCode, sent.data()->data);
}

}  // namespace

Result protocolPortsResult(std::optional<int> status, const json::Json& body) {
  if (status == 200 && body.is_object()) {
    http::Response answer;
    answer.statusCode = 200;
    answer.data = body;
    if (const json::Json* data = successData(answer, EnvelopeData::object)) {
      return Result::data(ProtocolPortsState::fromJson(*data));
    }
  }
  CallFailure failure = refusalOf(status, body);
  logCallFailure(kName, failure.message);
  return Result::failure(std::move(failure.message), nullptr, std::move(failure.code), std::move(failure.details));
}

toolkit::async::Task<Result> getProtocolPorts(std::string serviceId) {
  toolkit::async::Task<Result> reading = portsCall(std::move(serviceId), "GET", {});
  co_return co_await reading;
}

toolkit::async::Task<Result> updateProtocolPorts(std::string serviceId, ProtocolPortsMap ports) {
  json::Json map = json::Json::object();
  for (const auto& [key, port] : ports) map[key] = port;
  toolkit::async::Task<Result> writing = portsCall(std::move(serviceId), "PUT", json::Json{{"ports", std::move(map)}});
  co_return co_await writing;
}

}  // namespace korvel::app
