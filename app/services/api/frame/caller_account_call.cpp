#include "app/services/api/frame/caller_account_call.h"

#include <exception>

#include "app/services/api/api_reply.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;

namespace {

using Sent = DataOrFailure<http::Response>;

Sent mappedFailure(const std::exception_ptr& error, FailureCodeFrom codeFrom) {
  try {
    std::rethrow_exception(error);
  } catch (const detail::AccountRefreshFailed& e) {
    return Sent::failure(e.refreshMessage().value_or(MyAPI::tr("unauthorized_please_try_again")), error);
  } catch (const http::HttpException& e) {
    const std::optional<http::Response>& answer = e.response();
    std::optional<std::string> message = answer ? api_reply::message(answer->data) : std::nullopt;
    if (!message) message = MyAPI::_getErrorMessage(e.statusCode().value_or(0));
    std::optional<std::string> code;
    if (answer && codeFrom != FailureCodeFrom::none) code = envelopeFailureCode(answer->data, FailureCodeFrom::errorCode);
    return Sent::failure(std::move(*message), error, std::move(code));
  } catch (const std::exception& e) {
    return Sent::failure(e.what(), error);
  } catch (...) {
    return Sent::failure(MyAPI::tr("unexpected_error"), error);
  }
}

}  // namespace

std::optional<Sent> detail::ownFailure(const ServiceCall& call, const std::exception_ptr& error) {
  if (!call.mapError) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const detail::AccountRefreshFailed&) {
    return std::nullopt;
  } catch (...) {
  }
  std::optional<CallFailure> own = call.mapError(error);
  if (!own) return std::nullopt;
  return Sent::failure(std::move(own->message), error, std::move(own->code), std::move(own->details));
}

toolkit::async::Task<Sent> callerAccountSend(ServiceCall call) {
  MyApiAccountClient& client = MyApiAccountClient::instance();
  const AccountRequestScope scope = call.accountScope ? *call.accountScope : captureAccountRequestScope(client);
  const CurrencyTest callerTest = call.isCurrent;
  auto current = [scope, callerTest] { return scope.isCurrent() && (!callerTest || callerTest()); };

  AccountCallerRequest request;
  request.path = ApiEndpoint::current() + call.path;
  request.method = call.method;
  request.data = call.data;
  request.headers = call.headers;
  request.queryParameters = call.queryParameters;
  request.receiveTimeout = call.receiveTimeout;
  request.acceptHttpStatus = call.acceptHttpStatus;
  request.retryAuth = call.retryAuth;
  request.isCurrent = callerTest;
  request.maxResponseBytes = call.maxResponseBytes;

  std::optional<http::Response> response;
  std::exception_ptr error;
  try {
    // Named, not a temporary of the co_await: g++ 12 destroys such temporaries twice.
    toolkit::async::Task<http::Response> sending = _callerAccountRequest(&client, scope, std::move(request));
    response = co_await sending;
  } catch (...) {
    error = std::current_exception();
  }
  if (!current()) {
    logCallFailure(call.name, "superseded");
    co_return accountSuperseded<http::Response>(error);
  }
  if (error) {
    std::optional<Sent> own = detail::ownFailure(call, error);
    Sent failed = own ? std::move(*own) : mappedFailure(error, call.envelope.codeFrom);
    logCallFailure(call.name, *failed.message());
    co_return failed;
  }
  co_return Sent::data(std::move(*response));
}

toolkit::async::Task<DataOrFailure<json::Json>> detail::envelopeOf(toolkit::async::Task<Sent> sending, std::string name,
                                                                  EnvelopeRules rules) {
  Sent sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<json::Json>();
  DataOrFailure<json::Json> data = readServiceEnvelope(*sent.data(), rules);
  if (!data.isSuccess()) logCallFailure(name, *data.message());
  co_return data;
}

toolkit::async::Task<DataOrFailure<json::Json>> callerAccountCall(ServiceCall call) {
  std::string name = call.name;
  const EnvelopeRules rules = call.envelope;
  toolkit::async::Task<DataOrFailure<json::Json>> reading =
      detail::envelopeOf(callerAccountSend(std::move(call)), std::move(name), rules);
  co_return co_await reading;
}

}  // namespace korvel::app
