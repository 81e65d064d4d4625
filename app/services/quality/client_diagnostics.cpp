#include "app/services/quality/client_diagnostics.h"

#include <algorithm>
#include <deque>

#include "app/services/api/api_client_steps.h"
#include "app/services/polling/api_backoff.h"
#include "lib/crypto/uuid.h"
#include "lib/log/log.h"
#include "platform/toolkit/http/extras.h"

namespace korvel::app {

namespace http = toolkit::http;

namespace {

constexpr std::string_view kTag = "diagnostics";

std::deque<RequestDiagnosticContextPtr>& inFlight() {
  static auto* requests = new std::deque<RequestDiagnosticContextPtr>;  // process-wide, never freed
  return *requests;
}

void leaveInFlight(const RequestDiagnosticContextPtr& context) {
  std::erase(inFlight(), context);
}

// A request the server answered (with a response, or failing above the HTTP layer) ends a
// pause; an HTTP-level failure without a response is the back-off's to weigh.
void observeBackoff(const std::optional<http::Response>& response, const std::exception_ptr& failure) {
  const bool answered = response || http::asHttpException(failure) == nullptr;
  ApiBackoff::instance().observe(answered ? std::exception_ptr() : failure);
}

std::optional<std::string> textMark(const http::RequestOptions& options, const char* name) {
  const std::string* value = http::extraValue<std::string>(options.extra, name);
  return value != nullptr ? std::optional<std::string>(*value) : std::nullopt;
}

}  // namespace

void ClientDiagnostics::record(const std::string& name, const std::vector<std::pair<std::string, std::string>>& properties) {
  std::string line = name;
  for (const auto& [key, value] : properties) line += " " + key + "=" + value;
  log::debug(kTag, line);
}

void ClientDiagnostics::recordEvent(const std::string& name, const json::Json& properties) {
  std::string line = name;
  if (properties.is_object()) {
    for (const auto& [key, value] : properties.items()) {
      line += " " + key + "=" + (value.is_string() ? value.get<std::string>() : value.dump());
    }
  }
  log::debug(kTag, line);
}

RequestDiagnosticContextPtr ClientDiagnostics::contextOf(const http::RequestOptions& options) {
  const RequestDiagnosticContextPtr* context = http::extraValue<RequestDiagnosticContextPtr>(options.extra, kContextMark);
  return context != nullptr ? *context : nullptr;
}

void ClientDiagnostics::requestStarted(const http::RequestOptionsPtr& options) {
  if (!options || contextOf(*options)) return;
  auto context = std::make_shared<RequestDiagnosticContext>();
  context->requestId = crypto::uuidV4();
  options->headers.set(kRequestIdHeader, context->requestId);
  if (context->attemptId) options->headers.set(kAttemptIdHeader, *context->attemptId);
  options->extra[kContextMark] = context;
  std::deque<RequestDiagnosticContextPtr>& requests = inFlight();
  requests.push_back(std::move(context));
  while (requests.size() > kMaxInFlight) requests.pop_front();
}

void ClientDiagnostics::requestFinished(const http::RequestOptionsPtr& options,
                                        const std::optional<http::Response>& response,
                                        const std::exception_ptr& failure) {
  const bool heldBack = failure && options && http::extraFlag(options->extra, kReconnectHoldHeldMark);
  if (!heldBack) observeBackoff(response, failure);
  if (!options) return;
  const RequestDiagnosticContextPtr context = contextOf(*options);
  if (!context || context->closed) return;
  context->closed = true;
  if (response) context->status = response->statusCode;
  context->ok = !failure && response && response->statusCode >= 200 && response->statusCode < 300;
  if (const http::HttpException* error = http::asHttpException(failure)) {
    context->failureKind = std::string(http::failureKindName(error->kind()));
    if (!response) context->errorCode = ApiBackoff::networkErrorCode(*error);
  }
  context->failover = textMark(*options, kDiagnosticFailoverMark);
  context->failedOrigin = textMark(*options, kFailedOriginMark);
  leaveInFlight(context);
}

void ClientDiagnostics::deferAuthRetry(const http::RequestOptionsPtr& options) {
  if (!options) return;
  if (const RequestDiagnosticContextPtr context = contextOf(*options)) leaveInFlight(context);
}

void ClientDiagnostics::attemptFailed(const http::RequestOptionsPtr& options, const http::HttpException& /*failure*/,
                                      const std::string& originClass) {
  if (!options) return;
  options->extra[kDiagnosticFailoverMark] = std::string("switched");
  options->extra[kFailedOriginMark] = originClass;
}

bool ClientDiagnostics::networkFailureReported(const std::exception_ptr& error) {
  const http::HttpException* failure = http::asHttpException(error);
  if (failure == nullptr || failure->response()) return false;
  switch (failure->kind()) {
    case http::FailureKind::connectTimeout:
    case http::FailureKind::connectionError:
      break;
    case http::FailureKind::other:
      if (!http::isSocketCause(failure->cause())) return false;
      break;
    default:
      return false;
  }
  const http::RequestOptionsPtr& options = failure->requestOptions();
  const RequestDiagnosticContextPtr context = options ? contextOf(*options) : nullptr;
  return context && context->closed;
}

std::size_t ClientDiagnostics::requestsInFlight() { return inFlight().size(); }

void ClientDiagnostics::reset() { inFlight().clear(); }

}  // namespace korvel::app
