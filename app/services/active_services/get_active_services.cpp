#include "app/services/active_services/get_active_services.h"

#include <exception>
#include <typeinfo>
#include <string>
#include <utility>

#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "app/services/call_results/account_request_guards.h"
#include "app/services/call_results/account_request_superseded.h"
#include "app/services/caches/service_configuration_cache.h"
#include "app/services/quality/diagnostics/app_start_timing.h"
#include "lib/log/log.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/url.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;
namespace http = toolkit::http;
using Result = DataOrFailure<ActiveServiceList>;

constexpr const char* kTag = "Services";

bool& summaryPartialSlot() {
  static bool partial = false;
  return partial;
}

ActiveServicesHook& hookSlot() {
  static auto* hook = new ActiveServicesHook;  // lives for the process
  return *hook;
}

bool isPartialSummary(const json::Json& body) {
  auto flag = body.find("summary_partial");
  return flag != body.end() && flag->is_boolean() && flag->get<bool>();
}

Result superseded() { return Result::expected(MyAPI::tr("unauthorized_please_try_again"), kServicesAuth); }

time::MonoTime now() { return async::Executor::current()->clock().now(); }

long long elapsedMs(time::MonoTime since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now() - since).count();
}

struct Read {
  AccountRequestScope scope;
  bool signedOut = false;
  bool includeFree = true;
  CurrencyTest callerTest;
  CurrencyTest current;
  time::MonoTime started{};
};

// The request signed out: the device's own, with the scope's (absent) token.
async::Task<http::Response> sendSignedOut(const Read& read, http::Headers device) {
  http::Options call;
  call.headers = MyAPI::_options().headers;
  call.headers.set("Authorization", "Bearer " + read.scope.token().value_or(""));
  call.headers.setAll(device);
  call.extra[kAccountOwnerGuardMark] = read.current;
  http::RequestOptionsPtr options = http::composeRequest(MyAPI::_http().options(), "", {}, call, std::nullopt);
  options->method = "GET";
  options->path = text::withQuery(ApiEndpoint::current() + "/services/active", {{"view", "summary"}});
  options->maxResponseBytes = kActiveServicesReplyBytes;
  async::Future<http::Response> sending = MyApiAccountClient::instance().send(options);
  co_return co_await sending;
}

async::Task<http::Response> sendSignedIn(const Read& read, http::Headers device) {
  AccountCallerRequest request;
  request.path = ApiEndpoint::current() + "/services/active";
  request.queryParameters = {{"view", "summary"}};
  if (read.includeFree) request.headers.set("X-Free-VPN-Capabilities", "1");
  request.headers.setAll(device);
  request.isCurrent = read.callerTest;
  request.maxResponseBytes = kActiveServicesReplyBytes;
  async::Task<http::Response> sending = _callerAccountRequest(&MyApiAccountClient::instance(), read.scope, std::move(request));
  co_return co_await sending;
}

// The failure of an error the request ended with, while the call is current.
Result failureOf(const std::exception_ptr& error, const Read& read) {
  try {
    std::rethrow_exception(error);
  } catch (const AccountRequestSuperseded&) {
    return superseded();
  } catch (const async::TimeoutException&) {
    log::debug(kTag, "deadline passed elapsed_ms=" + std::to_string(elapsedMs(read.started)));
    return Result::failure(MyAPI::tr("server_response_timeout_please_try_again"), error, kServicesTimeout);
  } catch (const detail::AccountRefreshFailed& e) {
    return Result::expected(e.refreshMessage().value_or(MyAPI::tr("unauthorized_please_try_again")), kServicesAuth);
  } catch (const http::HttpException& e) {
    const std::string status = e.statusCode() ? std::to_string(*e.statusCode()) : "-";
    log::debug(kTag, "request failed type=" + std::string(http::failureKindName(e.kind())) + " status=" + status +
                         " elapsed_ms=" + std::to_string(elapsedMs(read.started)));
    const std::string code = e.statusCode() ? "services_http_" + status
                                            : "services_" + std::string(http::failureKindName(e.kind()));
    return Result::failure(MyAPI::formatErrorForUser(e), error, code);
  } catch (const std::exception& e) {
    log::debug(kTag, std::string("response parsing failed type=") + typeid(e).name());
    return Result::failure(MyAPI::tr("services_invalid_response"), error, kServicesInvalidResponse);
  } catch (...) {
    return Result::failure(MyAPI::tr("services_invalid_response"), error, kServicesInvalidResponse);
  }
}

async::Task<http::Response> request(Read read) {
  if (!read.current()) throw AccountRequestSuperseded();
  async::Future<http::Headers> deviceHeader = MyAPI::_deviceIdHeader();
  http::Headers device = co_await deviceHeader;
  if (!read.current()) throw AccountRequestSuperseded();
  if (read.signedOut) {
    async::Task<http::Response> sending = sendSignedOut(read, std::move(device));
    co_return co_await sending;
  }
  async::Task<http::Response> sending = sendSignedIn(read, std::move(device));
  co_return co_await sending;
}

}  // namespace

std::optional<ActiveServiceList> activeServicesFromBody(const json::Json& body) {
  if (!body.is_object()) return std::nullopt;
  auto data = body.find("data");
  if (data == body.end()) return std::nullopt;
  const json::Json* list = nullptr;
  if (data->is_array()) {
    list = &*data;
  } else if (data->is_object()) {
    auto services = data->find("services");
    if (services != data->end() && services->is_array()) list = &*services;
  }
  if (list == nullptr) return std::nullopt;
  ActiveServiceList out;
  for (const json::Json& entry : *list) {
    try {
      out.push_back(ActiveService::fromJson(entry));
    } catch (const ActiveServiceFormatException&) {
    }
  }
  return out;
}

bool lastServicesSummaryPartial() { return summaryPartialSlot(); }

void setActiveServicesHook(ActiveServicesHook hook) { hookSlot() = std::move(hook); }

async::Task<DataOrFailure<ActiveServiceList>> getActiveServices(GetActiveServicesArgs args) {
  Read read{.scope = args.accountScope ? *args.accountScope : captureAccountRequestScope(MyApiAccountClient::instance())};
  read.signedOut = !args.accountScope && !args.isCurrent && !read.scope.token().has_value();
  read.includeFree = args.includeFree;
  read.callerTest = args.isCurrent;
  const AccountRequestScope scope = read.scope;
  const CurrencyTest callerTest = args.isCurrent;
  if (read.signedOut) {
    // Signed out: the same sign-in attempt and revision, and still nobody signed in.
    read.current = [scope] { return scope.isCurrentNativeSession() && !MyAPI::hasAccessToken(); };
  } else {
    read.current = [scope, callerTest] { return scope.isCurrent() && (!callerTest || callerTest()); };
  }
  read.started = now();
  const CurrencyTest current = read.current;
  if (!current()) co_return superseded();

  std::optional<http::Response> response;
  std::exception_ptr error;
  try {
    // Named, not temporaries of the co_await: g++ 12 destroys such temporaries twice.
    const async::Future<http::Response> sent = request(read).future();
    const async::Future<http::Response> bounded = async::timeout(sent, kActiveServicesBound);
    response = co_await bounded;
  } catch (...) {
    error = std::current_exception();
  }
  if (!current()) co_return superseded();

  Result result = superseded();
  if (error) {
    result = failureOf(error, read);
  } else {
    const std::optional<text::Url> answered = text::Url::parse(response->url);
    log::debug(kTag, "response host=" + (answered ? answered->host() : std::string("-")) +
                         " status=" + std::to_string(response->statusCode) +
                         " bytes=" + std::to_string(response->body.size()) +
                         " elapsed_ms=" + std::to_string(elapsedMs(read.started)));
    const json::Json& body = response->data;
    const bool success = response->statusCode == 200 && body.is_object() && body.contains("status") &&
                         body["status"] == "success";
    std::optional<ActiveServiceList> services = success ? activeServicesFromBody(body) : std::nullopt;
    if (!services) {
      log::debug(kTag, "response parsing failed type=Invalid services response");
      result = Result::failure(MyAPI::tr("services_invalid_response"), nullptr, kServicesInvalidResponse);
    } else {
      summaryPartialSlot() = isPartialSummary(body);
      if (!args.includeFree) std::erase_if(*services, [](const ActiveServicePtr& s) { return s->isFree(); });
      AppStartTiming::markHomeReady();
      result = Result::data(std::move(*services));
    }
  }

  if (args.includeFree && result.isSuccess() && !scope.owner().empty() && !summaryPartialSlot()) {
    co_await ServiceConfigurationCache::instance().reconcile(scope.owner(), *result.data(), current);
    if (!current()) co_return superseded();
  }
  log::debug(kTag, "completed elapsed_ms=" + std::to_string(elapsedMs(read.started)) + " result=" +
                       (result.isSuccess() ? std::string("success") : result.code().value_or("failure")));
  if (args.includeFree && result.isSuccess() && hookSlot()) {
    try {
      hookSlot()(*result.data());
    } catch (...) {
    }
  }
  if (!current()) co_return superseded();
  co_return result;
}

}  // namespace korvel::app
