/*
 * Fetches the whole location catalogue and keeps the last good one in a single process-wide slot
 * that the peeks read without a request. A call fixes its account scope at the start and tests it
 * again after each wait, so an answer for an account that has gone is neither returned nor stored.
 * Signed in, a 401 leads to one token refresh and a second attempt; signed out, it is final. A
 * successful list also feeds SharedPriceHint.
 */
#include "app/services/locations/full_package_list.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "app/services/api/api_client_steps.h"
#include "app/services/api/api_reply.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/frame/service_envelope.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "app/services/call_results/account_request_guards.h"
#include "app/services/notifications/checkout/shared_price_hint.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;
namespace http = toolkit::http;
using Countries = std::vector<VpnCountry>;
using Result = DataOrFailure<Countries>;

constexpr const char* kCall = "full package list";

// The last good catalogue with the scope it was fetched under. There is one slot for the process,
// so a fetch for another account replaces it; countries is null until the first success.
struct CatalogueMemory {
  std::shared_ptr<const Countries> countries;
  time::MonoTime storedAt{};
  std::string owner;
  int revision = 0;
};

CatalogueMemory& memory() {
  static auto* slot = new CatalogueMemory;  // lives for the process
  return *slot;
}

// Needs a current executor on the calling thread. It uses the monotonic clock, so changing the
// system time does not age the catalogue.
time::MonoTime now() { return async::Executor::current()->clock().now(); }

// Returns a copy, so a later fetch cannot change what the caller holds. The limit is inclusive: at
// 120 seconds an entry is still given to a peek of that age, just past it none is. Without a scope
// the owner and revision are not compared.
std::optional<Countries> peekWithin(time::Duration age, const std::optional<AccountRequestScope>& scope) {
  const CatalogueMemory& m = memory();
  if (!m.countries || m.countries->empty()) return std::nullopt;
  if (now() - m.storedAt > age) return std::nullopt;
  if (scope && (m.owner != scope->owner() || m.revision != scope->expectedAccountRevision())) return std::nullopt;
  return *m.countries;
}

Result superseded() { return Result::expected(MyAPI::tr("promo_account_changed"), "account_superseded"); }

http::RequestOptionsPtr attemptOptions(const AccountRequestScope& scope, bool signedOut, const CurrencyTest& current,
                                       const CurrencyTest& callerTest, bool firstAttempt) {
  http::RequestOptionsPtr options;
  if (signedOut) {
    http::Options call;
    // This path does not go through _accountOptions, so the combined test is attached by hand; the
    // signed-in path passes the scope and the caller's test separately.
    call.extra[kAccountOwnerGuardMark] = current;
    call.extra[kAnonymousCatalogMark] = true;
    options = http::composeRequest(MyAPI::_http().options(), "", {}, call, std::nullopt);
  } else {
    AccountOptionsArgs args;
    args.isCurrent = callerTest;
    // Matches the loop in getFullPackageList, which refreshes after attempt 0 only and treats a
    // 401 on attempt 1 as final.
    if (firstAttempt) args.extra[kAuthRetryableMark] = true;
    options = _accountOptions(scope, std::move(args));
  }
  options->method = "GET";
  options->path = ApiEndpoint::current() + "/packages/full-list";
  // The limit is 4 << 20, that is 4,194,304 bytes.
  options->maxResponseBytes = kFullPackageListReplyBytes;
  return options;
}

// Does not touch the memory: the caller stores the list only on success, so a malformed or refused
// reply leaves the older catalogue in place.
Result answered(const http::Response& response) {
  const json::Json& body = response.data;
  if (const json::Json* list = successData(response, EnvelopeData::list)) {
    runtime::Result<Countries> countries = vpnCountriesFromJson(*list);
    if (countries) return Result::data(std::move(*countries));
    logCallFailure(kCall, countries.error().message());
    return Result::failure(MyAPI::tr(kServicesInvalidResponse), nullptr, kServicesInvalidResponse);
  }
  std::string message = api_reply::message(body).value_or(MyAPI::tr("unexpected_error"));
  logCallFailure(kCall, message);
  return Result::failure(std::move(message));
}

}  // namespace

async::Task<Result> getFullPackageList(GetFullPackageListArgs args) {
  MyApiAccountClient& client = MyApiAccountClient::instance();
  const AccountRequestScope scope = args.accountScope ? *args.accountScope : captureAccountRequestScope(client);
  const bool signedOut = !scope.token().has_value();
  const CurrencyTest callerTest = args.isCurrent;
  // Captures copies, since the test is handed on with the request. A signed-out scope is held to
  // the native session test, and an empty caller test counts as passed.
  const CurrencyTest current = [scope, signedOut, callerTest] {
    return (signedOut ? scope.isCurrentNativeSession() : scope.isCurrent()) && (!callerTest || callerTest());
  };
  if (!current()) co_return superseded();

  // Attempt 1 happens only after a 401 and a successful refresh; every other outcome returns from
  // the first pass.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!current()) co_return superseded();
    http::RequestOptionsPtr options;
    try {
      options = attemptOptions(scope, signedOut, current, callerTest, attempt == 0);
    } catch (...) {
      co_return superseded();
    }
    std::optional<http::Response> response;
    std::exception_ptr failure;
    try {
      async::Future<http::Response> sending = client.send(options);
      response = co_await sending;
    } catch (...) {
      // Kept for later because co_await is not allowed inside a catch handler, and the refresh
      // below has to be awaited.
      failure = std::current_exception();
    }
    // Comes before both the reply and the failure are looked at, so an outdated call neither
    // overwrites the memory nor reports an error of its own.
    if (!current()) co_return superseded();

    if (!failure) {
      Result result = answered(*response);
      if (result.isSuccess()) {
        CatalogueMemory& m = memory();
        // Stores a separate copy, as the result itself goes to the caller.
        m.countries = std::make_shared<const Countries>(*result.data());
        m.storedAt = now();
        m.owner = scope.owner();
        m.revision = scope.expectedAccountRevision();
        SharedPriceHint::remember(*result.data());
      }
      co_return result;
    }

    // A borrowed pointer used again after the refresh; failure keeps the exception alive until
    // then.
    const http::HttpException* error = http::asHttpException(failure);
    if (error == nullptr) {
      std::string text = MyAPI::formatErrorForUser(failure);
      logCallFailure(kCall, text);
      co_return Result::failure(std::move(text), failure);
    }
    // An error without a status, such as a lost connection, also differs from 401 and is described
    // from the exception instead of a code.
    if (error->statusCode() != 401) {
      std::string text =
          error->statusCode() ? MyAPI::_getErrorMessage(*error->statusCode()) : MyAPI::formatErrorForUser(*error);
      logCallFailure(kCall, text);
      co_return Result::failure(std::move(text), failure);
    }
    // 401: never refreshed signed out; refreshed once, then final, signed in.
    if (signedOut) co_return Result::expected(MyAPI::tr("unauthorized_please_try_again"));
    if (attempt > 0) co_return Result::failure(MyAPI::tr("unauthorized_please_try_again"), failure);
    ReplayRefreshPlan plan;
    // Taken from the options that were actually sent, so the refresh is tied to the token that was
    // refused.
    plan.authorization = _sentAuthorization(*options);
    plan.isCurrent = current;
    async::Task<ReplayRefresh> refreshing = _refreshForReplay(&client, std::move(plan));
    const ReplayRefresh refreshed = co_await refreshing;
    if (refreshed.result.isSuccess()) {
      if (!scope.isCurrent() || (callerTest && !callerTest())) co_return superseded();
      // The next pass builds new options rather than sending the refused ones again.
      continue;
    }
    // The refresh failed. A superseded refresh counts as an account change only while a token
    // exists; with none left, the original 401 is finished as an authorization error.
    if ((callerTest && !callerTest()) ||
        (refreshed.result.code() == std::optional<std::string>("account_superseded") && MyAPI::hasAccessToken())) {
      co_return superseded();
    }
    _finishDeferredAuthError(client, failure, error->response());
    co_return Result::expected(refreshed.result.message().value_or(MyAPI::tr("unauthorized_please_try_again")));
  }
  co_return superseded();
}

std::optional<std::vector<VpnCountry>> peekCachedFullPackageList(std::optional<AccountRequestScope> accountScope) {
  const AccountRequestScope scope =
      accountScope ? *accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
  return peekWithin(kCataloguePeekAge, scope);
}

std::optional<std::vector<VpnCountry>> peekAnyCachedFullPackageList() {
  return peekWithin(kAnyCataloguePeekAge, std::nullopt);
}

void forgetCachedFullPackageListForTesting() { memory() = CatalogueMemory{}; }

}  // namespace korvel::app
