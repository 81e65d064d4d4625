#pragma once

// ReconnectHoldHttpClient: the transport that the process-wide HTTP overrides make for
// every client of the app: each request waits at the reconnect hold's gate (or until its
// cancel signal fires) and then goes to the wrapped transport; closing closes it.

#include <memory>
#include <string>

#include "platform/toolkit/http/http_client_adapter.h"

namespace korvel::app {

class ReconnectHoldHttpClient final : public toolkit::http::HttpClientAdapter {
 public:
  explicit ReconnectHoldHttpClient(std::shared_ptr<toolkit::http::HttpClientAdapter> inner) : _inner(std::move(inner)) {}

  toolkit::async::Future<toolkit::http::ResponseBody> fetch(toolkit::http::RequestOptionsPtr request, std::string body,
                                                           toolkit::async::CancelToken cancel) override;
  void close(bool force = false) override { _inner->close(force); }

  const std::shared_ptr<toolkit::http::HttpClientAdapter>& inner() const { return _inner; }

 private:
  std::shared_ptr<toolkit::http::HttpClientAdapter> _inner;
};

}  // namespace korvel::app
