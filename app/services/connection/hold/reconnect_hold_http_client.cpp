#include "app/services/connection/hold/reconnect_hold_http_client.h"

#include "app/services/connection/hold/reconnect_hold_gate_wait.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::CancelToken;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

Task<http::ResponseBody> gatedTask(std::shared_ptr<http::HttpClientAdapter> inner, http::RequestOptionsPtr request,
                                   std::string body, CancelToken cancel) {
  co_await gateOrCancel(request->url(), cancel);
  co_return co_await inner->fetch(std::move(request), std::move(body), std::move(cancel));
}

Task<http::StreamedResponse> gatedStream(std::shared_ptr<http::HttpClientAdapter> inner, http::RequestOptionsPtr request,
                                         std::string body, CancelToken cancel) {
  co_await gateOrCancel(request->url(), cancel);
  co_return co_await inner->stream(std::move(request), std::move(body), std::move(cancel));
}

}  // namespace

Future<http::StreamedResponse> ReconnectHoldHttpClient::stream(http::RequestOptionsPtr request, std::string body,
                                                                CancelToken cancel) {
  return gatedStream(inner(), std::move(request), std::move(body), std::move(cancel)).future();
}

Future<http::ResponseBody> ReconnectHoldHttpClient::fetch(http::RequestOptionsPtr request, std::string body,
                                                          CancelToken cancel) {
  return gatedTask(inner(), std::move(request), std::move(body), std::move(cancel)).future();
}

}  // namespace korvel::app
