#include "app/services/draxo/endpoints/draxo_endpoints.h"

#include <exception>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "app/services/draxo/endpoints/draxo_ids.h"
#include "app/services/draxo/ports/draxo_port_plans.h"
#include "lib/json/members.h"
#include "lib/json/writer.h"
#include "lib/log/log.h"
#include "lib/text/percent_encoding.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

constexpr const char* kTag = "DraxoEndpoints";

// What one GET brought: the answer, or the failure's status (0: no reply) and reply.
struct Outcome {
  std::optional<http::Response> answer;
  int status = 0;
  std::optional<http::Response> refused;
  bool failed = false;
};

Task<Outcome> getTask(AccountCallerRequest request) {
  Outcome outcome;
  try {
    const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
    Future<http::Response> sending =
        _callerAccountRequest(&MyApiAccountClient::instance(), scope, std::move(request)).future();
    http::Response response = co_await sending;
    outcome.answer = std::move(response);
    co_return outcome;
  } catch (...) {
    outcome.failed = true;
    std::exception_ptr failure = std::current_exception();
    // A refresh that failed after a 401 carries the 401 itself.
    try {
      std::rethrow_exception(failure);
    } catch (const detail::AccountRefreshFailed& refresh) {
      failure = refresh.error();
    } catch (...) {
    }
    if (const http::HttpException* error = http::asHttpException(failure)) {
      outcome.status = error->statusCode().value_or(0);
      outcome.refused = error->response();
    } else {
      log::debug(kTag, "draxo call failed: " + toolkit::async::describe(failure));
    }
  }
  co_return outcome;
}

// The status of a failed revision call as its callers read it (see the header).
int failureStatus(const Outcome& outcome) {
  if (outcome.status == 404) {
    const bool backendOwn = outcome.refused && (MyAPI::_isApiError(outcome.refused->data) ||
                                                MyAPI::_isApiError(outcome.refused->body));
    return backendOwn ? 404 : 0;
  }
  return outcome.status;
}

int answerStatus(const http::Response& response) { return response.statusCode == 0 ? 200 : response.statusCode; }

const json::Json* dataObject(const http::Response& response) {
  if (!response.data.is_object()) return nullptr;
  auto it = response.data.find("data");
  if (it == response.data.end() || !it->is_object()) return nullptr;
  return &*it;
}

Task<std::optional<std::string>> featuresTask(std::string serviceId, std::string deviceId) {
  AccountCallerRequest request;
  request.path = DraxoEndpoints::draxoPath(serviceId, "features");
  request.queryParameters = {{"device_id", deviceId}};
  request.headers = DraxoEndpoints::draxoHeaders(serviceId);
  request.receiveTimeout = DraxoEndpoints::kFeaturesReceiveTimeout;
  request.retryAuth = false;
  Future<Outcome> sending = getTask(std::move(request)).future();
  Outcome outcome = co_await sending;
  if (!outcome.answer) co_return std::nullopt;
  const json::Json* data = dataObject(*outcome.answer);
  if (data == nullptr) co_return std::nullopt;
  json::Result<std::string> text = json::writeCompact(*data, json::Utf8Policy::RefuseInvalid);
  if (!text || text->size() > DraxoEndpoints::kMaxGrantChars) co_return std::nullopt;
  co_return std::move(text).value();
}

Task<std::optional<std::string>> boundedFeatures(std::string serviceId, std::string deviceId) {
  try {
    Future<std::optional<std::string>> grant =
        toolkit::async::timeout(featuresTask(std::move(serviceId), std::move(deviceId)), DraxoEndpoints::kFeaturesBound);
    co_return co_await grant;
  } catch (...) {
    co_return std::nullopt;
  }
}

Task<DraxoRevisionReply> revisionTask(std::string serviceId, std::string deviceId, DraxoRevisionOptions options) {
  AccountCallerRequest request;
  request.path = DraxoEndpoints::draxoPath(serviceId, "revision");
  request.queryParameters = {{"device_id", deviceId}};
  request.headers = DraxoEndpoints::draxoHeaders(serviceId);
  request.receiveTimeout = DraxoEndpoints::kRevisionReceiveTimeout;
  request.retryAuth = options.retry;
  Future<Outcome> sending = getTask(std::move(request)).future();
  Outcome outcome = co_await sending;
  DraxoRevisionReply result;
  if (!outcome.answer) {
    result.status = failureStatus(outcome);
    co_return result;
  }
  result.status = answerStatus(*outcome.answer);
  const json::Json& body = outcome.answer->data;
  if (body.is_object()) {
    auto data = body.find("data");
    if (data != body.end() && data->is_object()) {
      result.data = *data;
      auto routing = data->find("routing_sha256");
      if (routing != data->end() && routing->is_string()) {
        auto& report = DraxoEndpoints::reportSplitUnavailable();
        auto split = data->find("split_unavailable");
        if (report) report(serviceId, split != data->end() ? *split : json::Json());
      }
    }
  }
  co_return result;
}

Task<DraxoRevisionReply> boundedRevision(std::string serviceId, std::string deviceId, DraxoRevisionOptions options) {
  try {
    Future<DraxoRevisionReply> revision = toolkit::async::timeout(
        revisionTask(std::move(serviceId), std::move(deviceId), options), DraxoEndpoints::kRevisionBound);
    co_return co_await revision;
  } catch (...) {
    co_return DraxoRevisionReply{};
  }
}

std::optional<std::string> nonEmptyText(const json::Json& object, const char* key) {
  std::optional<std::string> text = json::textMember(object, key);
  if (text && text->empty()) return std::nullopt;
  return text;
}

Task<DraxoNodeRevision> nodeRevisionTask(std::string serviceId, DraxoNodeRevisionOptions options) {
  AccountCallerRequest request;
  request.path = DraxoEndpoints::draxoPath(serviceId, "revision");
  request.queryParameters = {{"scope", "node"}};
  if (options.fresh) request.queryParameters.emplace_back("fresh", "1");
  request.receiveTimeout = DraxoEndpoints::kRevisionReceiveTimeout;
  request.retryAuth = options.retry;
  Future<Outcome> sending = getTask(std::move(request)).future();
  Outcome outcome = co_await sending;
  DraxoNodeRevision result;
  if (!outcome.answer) {
    result.status = failureStatus(outcome);
    co_return result;
  }
  result.status = answerStatus(*outcome.answer);
  if (const json::Json* data = dataObject(*outcome.answer)) {
    auto scope = data->find("scope");
    if (scope != data->end() && scope->is_string() && scope->get<std::string>() == "node") {
      result.node = nonEmptyText(*data, "node");
      result.host = nonEmptyText(*data, "host");
    }
  }
  co_return result;
}

Task<DraxoNodeRevision> boundedNodeRevision(std::string serviceId, DraxoNodeRevisionOptions options) {
  try {
    Future<DraxoNodeRevision> revision =
        toolkit::async::timeout(nodeRevisionTask(std::move(serviceId), options), DraxoEndpoints::kRevisionBound);
    co_return co_await revision;
  } catch (...) {
    co_return DraxoNodeRevision{};
  }
}

}  // namespace

std::function<void(const std::string&, const json::Json&)>& DraxoEndpoints::reportSplitUnavailable() {
  static auto* hook = new std::function<void(const std::string&, const json::Json&)>;
  return *hook;
}

Future<std::optional<std::string>> DraxoEndpoints::draxoFeatures(std::string serviceId, std::string deviceId) {
  if (!isDraxoDeviceID(deviceId)) return toolkit::async::makeReadyFuture(std::optional<std::string>());
  return boundedFeatures(std::move(serviceId), std::move(deviceId)).future();
}

Future<DraxoRevisionReply> DraxoEndpoints::draxoRevision(std::string serviceId, std::string deviceId,
                                                    DraxoRevisionOptions options) {
  if (!isDraxoDeviceID(deviceId)) return toolkit::async::makeReadyFuture(DraxoRevisionReply{std::nullopt, 400});
  return boundedRevision(std::move(serviceId), std::move(deviceId), options).future();
}

Future<DraxoNodeRevision> DraxoEndpoints::draxoNodeRevision(std::string serviceId, DraxoNodeRevisionOptions options) {
  return boundedNodeRevision(std::move(serviceId), options).future();
}

std::string DraxoEndpoints::draxoPath(const std::string& serviceId, const std::string& call) {
  return ApiEndpoint::current() + "/services/" + text::percentEncodeComponent(serviceId) + "/draxo/" + call;
}

http::Headers DraxoEndpoints::draxoHeaders(const std::string& serviceId) {
  http::Headers headers;
  headers.set("X-Korvel-Capabilities", "draxo_extra_port");
  if (std::optional<std::string> port = DraxoPortPlans::getDraxoPortOverride(serviceId)) {
    headers.set("X-Korvel-Draxo-Port", *port);
  }
  return headers;
}

}  // namespace korvel::app
