#include "app/services/analytics/vpn_diagnostics_delivery.h"

#include <exception>
#include <utility>

#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "lib/log/log.h"

namespace korvel::app {

namespace {

namespace http = toolkit::http;

constexpr std::size_t kDiagnosticsReplyBytes = 16 * 1024;

std::string errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

toolkit::async::Task<void> postTask(json::Json report, PostVpnDiagnosticsArgs args) {
  const AccountRequestScope scope =
      args.accountScope ? *args.accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
  const CurrencyTest callerTest = args.isCurrent;
  auto current = [scope, callerTest] { return scope.isCurrent() && (!callerTest || callerTest()); };
  if (!current()) co_return;

  std::exception_ptr error;
  try {
    // Plain JSON values only: a report that cannot be written as JSON (a text that is not
    // UTF-8) is not sent.
    json::Json plain = json::Json::parse(report.dump());
    AccountOptionsArgs options;
    options.headers.set("Content-Type", "application/json");
    options.isCurrent = callerTest;
    options.sendTimeout = kVpnDiagnosticsTimeout;
    options.receiveTimeout = kVpnDiagnosticsTimeout;
    http::RequestOptionsPtr request = _accountOptions(scope, std::move(options));
    request->method = "POST";
    request->path = ApiEndpoint::current() + "/vpn/diagnostics";
    request->data = std::move(plain);
    request->maxResponseBytes = kDiagnosticsReplyBytes;
    toolkit::async::Future<http::Response> sent = MyApiAccountClient::instance().send(std::move(request));
    static_cast<void>(co_await sent);
  } catch (...) {
    error = std::current_exception();
  }
  if (error && current()) {
    log::debug("Diagnostics", "[diagnostics] report not delivered: " + redactedForLog(errorText(error)));
  }
}

}  // namespace

toolkit::async::Task<void> postVpnDiagnostics(json::Json report, PostVpnDiagnosticsArgs args) {
  return postTask(std::move(report), std::move(args));
}

}  // namespace korvel::app
