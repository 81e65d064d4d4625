#pragma once

// ReconnectHoldHttpClient: the transport that the process-wide HTTP overrides make for
// every client of the app: each request (a streamed read too) waits at the reconnect hold's
// gate (or until its cancel signal fires) and then goes to the wrapped transport; closing
// closes it.

#include <string>

#include "platform/toolkit/http/http_client_adapter.h"

namespace korvel::app {

class ReconnectHoldHttpClient final : public toolkit::http::WrappingHttpClientAdapter {
 public:
  using WrappingHttpClientAdapter::WrappingHttpClientAdapter;

  toolkit::async::Future<toolkit::http::ResponseBody> fetch(toolkit::http::RequestOptionsPtr request, std::string body,
                                                           toolkit::async::CancelToken cancel) override;
  toolkit::async::Future<toolkit::http::StreamedResponse> stream(toolkit::http::RequestOptionsPtr request,
                                                                std::string body,
                                                                toolkit::async::CancelToken cancel) override;
};

}  // namespace korvel::app
