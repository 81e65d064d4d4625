#include "app/services/active_services/get_service_configuration.h"

#include <exception>
#include <map>
#include <memory>
#include <utility>

#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/my_api.h"
#include "app/services/call_results/server_decision.h"
#include "app/services/feature_flags/offline_first.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "app/services/call_results/account_request_superseded.h"
#include "app/services/call_results/http_status_policy.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/caches/service_configuration_cache.h"
#include "lib/json/writer.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;
namespace http = toolkit::http;
using Result = DataOrFailure<ActiveServicePtr>;

Result superseded() { return Result::failure(MyAPI::tr("unauthorized_please_try_again"), nullptr, kConfigurationSuperseded); }

std::int64_t generationNow() { return ActiveServicesCacheService::instance().configurationRequestEpoch(); }

// The loads in flight that calls without a scope and a test of their own share, by key.
std::map<std::string, async::Future<Result>>& sharedLoads() {
  static auto* loads = new std::map<std::string, async::Future<Result>>;  // lives for the process
  return *loads;
}

std::string requestKey(const AccountRequestScope& scope, std::int64_t generation, const ActiveService& service,
                       const std::string& protocol, bool includeQr) {
  json::Json key = json::Json::array();
  key.push_back(scope.expectedAccountRevision());
  key.push_back(generation);
  key.push_back(scope.owner());
  key.push_back(scope.owner().empty() ? json::Json(scope.token().value_or("")) : json::Json(nullptr));
  key.push_back(service.id());
  key.push_back(service.configurationVersion().value_or(""));
  key.push_back(protocol);
  key.push_back(includeQr);
  json::Result<std::string> text = json::writeCompact(key, json::Utf8Policy::ReplaceInvalid);
  return text ? *text : std::string();
}

// Statuses at which the backend counts as out of reach, so a cached copy of any age may answer.
bool fallsBackToCache(const std::optional<int>& status, bool signedIn) {
  if (!status) return true;
  if (HttpStatusPolicy::unavailable(*status)) return true;
  return (*status == 401 || *status == 403) && signedIn;
}

struct Load {
  ActiveServicePtr service;
  std::string protocol;
  bool includeQr = false;
  AccountRequestScope scope;
  std::function<bool()> current;
};

// The cached configuration of the load's service (fresh only, unless allowStale).
async::Future<ActiveServicePtr> cachedCopy(const Load& load, bool allowStale) {
  return ServiceConfigurationCache::instance().get(load.scope.owner(), load.service, load.protocol, load.includeQr,
                                                   load.current, allowStale);
}

async::Task<Result> download(Load load) {
  if (!load.current()) co_return superseded();
  const std::optional<std::string> path = servicePath(load.service->id(), "/configuration", IdSegment::encoded);
  if (!path) co_return Result::failure(invalidIdMessage("service_id"));
  AccountCallerRequest request;
  request.path = ApiEndpoint::current() + *path;
  request.queryParameters = {{"protocol", load.protocol}};
  if (load.includeQr) request.queryParameters.emplace_back("include_qr", "1");
  if (load.service->isFree()) request.headers.set("X-Free-VPN-Capabilities", "1");
  request.isCurrent = load.current;
  request.maxResponseBytes = kServiceConfigurationReplyBytes;

  std::optional<http::Response> response;
  std::exception_ptr error;
  bool timedOut = false;
  try {
    // Named, not temporaries of the co_await: g++ 12 destroys such temporaries twice.
    const async::Future<http::Response> sent =
        _callerAccountRequest(&MyApiAccountClient::instance(), load.scope, std::move(request)).future();
    const async::Future<http::Response> bounded = async::timeout(sent, kServiceConfigurationDeadline);
    response = co_await bounded;
  } catch (const async::TimeoutException&) {
    timedOut = true;
  } catch (...) {
    error = std::current_exception();
  }
  if (!load.current()) co_return superseded();
  if (timedOut) {
    co_return Result::failure(MyAPI::tr("server_response_timeout_please_try_again"), nullptr, kConfigurationTimeout);
  }
  if (error) {
    enum class Kind { superseded, http, other } kind = Kind::other;
    std::optional<int> status;
    try {
      std::rethrow_exception(error);
    } catch (const AccountRequestSuperseded&) {
      kind = Kind::superseded;
    } catch (const detail::AccountRefreshFailed& e) {
      // The 401 whose refresh failed counts as the 401 itself.
      kind = Kind::http;
      status = 401;
      if (http::asHttpException(e.error()) != nullptr) error = e.error();
    } catch (const http::HttpException& e) {
      kind = Kind::http;
      status = e.statusCode();
    } catch (...) {
    }
    if (kind == Kind::superseded) co_return superseded();
    if (kind == Kind::other) {
      co_return Result::failure(MyAPI::tr("services_invalid_response"), error, kConfigurationInvalidResponse);
    }
    // The backend out of reach: a cached copy of any age answers when there is one.
    if (fallsBackToCache(status, load.scope.token().has_value())) {
      const async::Future<ActiveServicePtr> stale = cachedCopy(load, true);
      const ActiveServicePtr cached = co_await stale;
      if (!load.current()) co_return superseded();
      if (cached) co_return Result::data(cached);
    }
    co_return Result::failure(MyAPI::formatErrorForUser(error), error,
                              "configuration_" + (status ? std::to_string(*status) : std::string("HttpException")));
  }

  const json::Json& body = response->data;
  const bool success = response->statusCode == 200 && body.is_object() && body.contains("status") &&
                       body["status"] == "success" && body.contains("data") && body["data"].is_object();
  ActiveServicePtr full;
  if (success) {
    try {
      full = ActiveService::fromJson(body["data"]);
    } catch (const ActiveServiceFormatException&) {
    }
  }
  if (!full || !acceptsServiceConfiguration(*full, load.service->id(), load.protocol)) {
    co_return Result::failure(MyAPI::tr("services_invalid_response"), nullptr, kConfigurationInvalidResponse);
  }
  const async::Future<void> stored =
      ServiceConfigurationCache::instance().put(load.scope.owner(), full, load.protocol, load.includeQr, load.current);
  co_await stored;
  if (!load.current()) co_return superseded();
  co_return Result::data(full);
}

// After a failed load with the offline-first policy on: a server decision (revoked, inactive,
// not found) drops the service's cached configurations; any other failure may be answered
// by a cached configuration of any age.
async::Task<Result> offlineFallback(Result failed, Load load) {
  if (failed.isSuccess() || failed.code() == std::optional<std::string>(kConfigurationSuperseded) ||
      !OfflineFirstPolicy::enabled()) {
    co_return failed;
  }
  if (failed.cause() && ServerDecision::isDecision(failed.cause())) {
    const async::Future<void> dropped = ServiceConfigurationCache::instance().invalidate(load.service->id(), load.current);
    co_await dropped;
    co_return failed;
  }
  const async::Future<ActiveServicePtr> stale = cachedCopy(load, true);
  const ActiveServicePtr cached = co_await stale;
  if (!load.current()) co_return superseded();
  if (cached) co_return Result::data(cached);
  co_return failed;
}

async::Task<Result> joined(async::Future<Result> load, std::function<bool()> current) {
  Result result = co_await load;
  if (!current()) co_return superseded();
  co_return result;
}

}  // namespace

bool acceptsServiceConfiguration(const ActiveService& answer, const std::string& serviceId,
                                 const std::string& protocol) {
  if (answer.id() != serviceId || answer.configurationSummary()) return false;
  if (!answer.configurationVersion() || answer.configurationVersion()->empty()) return false;
  for (const ServiceProtocol& entry : answer.serviceProtocols()) {
    if (entry.identifier() == protocol && !entry.effectiveArtefacts().empty()) return true;
  }
  return false;
}

async::Task<DataOrFailure<ActiveServicePtr>> getServiceConfiguration(ActiveServicePtr service, std::string protocol,
                                                                     GetServiceConfigurationArgs args) {
  const bool joinable = !args.accountScope && !args.isCurrent;
  const AccountRequestScope scope =
      args.accountScope ? *args.accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
  const std::int64_t generation = generationNow();
  const CurrencyTest callerTest = args.isCurrent;
  const std::function<bool()> current = [scope, generation, callerTest] {
    return scope.isCurrent() && generationNow() == generation && (!callerTest || callerTest());
  };

  if (!service->configurationSummary()) {
    if ((args.accountScope && !scope.isCurrent()) || (callerTest && !callerTest())) co_return superseded();
    co_return Result::data(service);
  }
  if (!current()) co_return superseded();
  Load load{service, protocol, args.includeQr, scope, current};
  const async::Future<ActiveServicePtr> lookup = cachedCopy(load, false);
  const ActiveServicePtr fresh = co_await lookup;
  if (!current()) co_return superseded();
  if (fresh) co_return Result::data(fresh);

  if (!joinable) {
    const async::Future<Result> own = download(load).future();
    Result result = co_await own;
    if (!current()) co_return superseded();
    const async::Future<Result> answered = offlineFallback(std::move(result), std::move(load)).future();
    co_return co_await answered;
  }

  const std::string key = requestKey(scope, generation, *service, protocol, args.includeQr);
  auto& loads = sharedLoads();
  if (auto found = loads.find(key); found != loads.end()) {
    const async::Future<Result> shared = joined(found->second, current).future();
    Result result = co_await shared;
    const async::Future<Result> answered = offlineFallback(std::move(result), std::move(load)).future();
    co_return co_await answered;
  }
  const async::Future<Result> mine = download(load).future();
  loads.insert_or_assign(key, mine);
  // The key leaves the map with its own load, whichever way that load ends.
  mine.onComplete([key, mine](const async::Future<Result>&) {
    auto& all = sharedLoads();
    if (auto it = all.find(key); it != all.end() && it->second == mine) all.erase(it);
  });
  const async::Future<Result> answer = joined(mine, current).future();
  Result result = co_await answer;
  const async::Future<Result> answered = offlineFallback(std::move(result), std::move(load)).future();
  co_return co_await answered;
}

}  // namespace korvel::app
