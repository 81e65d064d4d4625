#include "app/services/connection/hold/reconnect_hold_adapter.h"

#include "app/services/api/api_client_steps.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/hold/reconnect_hold_gate_wait.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::CancelToken;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

Task<http::ResponseBody> fetchTask(std::shared_ptr<http::HttpClientAdapter> inner, http::RequestOptionsPtr request,
                                   std::string body, CancelToken cancel) {
  const int epoch = ReconnectHold::epoch;
  const std::string url = request->url();
  if (ReconnectHold::mustWait(url)) {
    request->extra[kReconnectHoldHeldMark] = true;
    co_await gateOrCancel(url, cancel);
  }
  std::exception_ptr failure;
  try {
    co_return co_await inner->fetch(request, std::move(body), cancel);
  } catch (...) {
    failure = std::current_exception();
  }
  if (ReconnectHold::epoch != epoch || ReconnectHold::_latestDeadline()) request->extra[kReconnectHoldHeldMark] = true;
  std::rethrow_exception(failure);
}

}  // namespace

Future<http::ResponseBody> ReconnectHoldAdapter::fetch(http::RequestOptionsPtr request, std::string body,
                                                       CancelToken cancel) {
  return fetchTask(inner(), std::move(request), std::move(body), std::move(cancel)).future();
}

}  // namespace korvel::app
