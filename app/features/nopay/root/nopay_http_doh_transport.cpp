/*
 * Sends a DNS-over-HTTPS query as a GET through the HTTP client and returns the status and body.
 */
#include "app/features/nopay/root/nopay_http_doh_transport.h"

namespace korvel::app {

toolkit::async::Future<NopayDohReply> NopayHttpDohTransport::get(NopayDohQuery query) {
  return run(_transport, std::move(query)).future();
}

// Takes its arguments by value, so the coroutine itself holds the client and query while it waits,
// even if the transport object is gone.
toolkit::async::Task<NopayDohReply> NopayHttpDohTransport::run(std::shared_ptr<const NopayHttpClient> transport,
                                                               NopayDohQuery query) {
  NopayHttpRequest request{.method = "GET",
                           .base = query.base,
                           .path = query.path,
                           .query = query.query,
                           .headers = query.headers,
                           .timeout = query.timeout};
  toolkit::async::Future<NopayHttpResponse> sending = transport->send(std::move(request));
  NopayHttpResponse response = co_await sending;
  // A reply without data yields a default Json.
  co_return NopayDohReply{.status = response.status, .data = response.data ? *response.data : json::Json()};
}

}  // namespace korvel::app
