#include "app/services/analytics/vpn_diagnostics_delivery.h"

#include <exception>
#include <string>
#include <utility>

#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

namespace {

namespace http = toolkit::http;

constexpr std::size_t kDiagnosticsReplyBytes = 16 * 1024;

toolkit::async::Task<void> postTask(json::Json report, PostVpnDiagnosticsArgs args) {
  const AccountRequestScope scope =
      args.accountScope ? *args.accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
  const CurrencyTest callerTest = args.isCurrent;
  auto current = [scope, callerTest] { return scope.isCurrent() && (!callerTest || callerTest()); };
  if (!current()) co_return;

  std::exception_ptr error;
  try {
    // Sent as its JSON text, written once here: a report that cannot be written as JSON (a
    // text that is not UTF-8) throws and is not sent.
    std::string body = report.dump();
    AccountOptionsArgs options;
    options.headers.set("Content-Type", "application/json");
    options.isCurrent = callerTest;
    options.sendTimeout = kVpnDiagnosticsTimeout;
    options.receiveTimeout = kVpnDiagnosticsTimeout;
    http::RequestOptionsPtr request = _accountOptions(scope, std::move(options));
    request->method = "POST";
    request->path = ApiEndpoint::current() + "/vpn/diagnostics";
    request->data = std::move(body);
    request->maxResponseBytes = kDiagnosticsReplyBytes;
    toolkit::async::Future<http::Response> sent = MyApiAccountClient::instance().send(std::move(request));
    static_cast<void>(co_await sent);
  } catch (...) {
    error = std::current_exception();
  }
  if (error && current()) {
    log::debug("Diagnostics", "[diagnostics] report not delivered: " + redactedForLog(toolkit::async::describe(error)));
  }
}

}  // namespace

toolkit::async::Task<void> postVpnDiagnostics(json::Json report, PostVpnDiagnosticsArgs args) {
  return postTask(std::move(report), std::move(args));
}

}  // namespace korvel::app
