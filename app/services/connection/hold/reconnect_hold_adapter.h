#pragma once

// ReconnectHoldAdapter: the transport of every backend API client, around its plain one.
// A request that must wait for a reconnect hold is marked held ("reconnect_hold_held") and
// waits at the gate, or until its cancel signal fires; a request that fails while a hold is
// live, or after one was armed or an app gate opened during its flight, is marked held too,
// so that the API client can retry it once the hold ends and its back-off ignores it.
//
//   client.setAdapter(std::make_shared<ReconnectHoldAdapter>(plain));

#include <memory>
#include <string>

#include "platform/toolkit/http/http_client_adapter.h"

namespace korvel::app {

class ReconnectHoldAdapter final : public toolkit::http::HttpClientAdapter {
 public:
  explicit ReconnectHoldAdapter(std::shared_ptr<toolkit::http::HttpClientAdapter> inner) : _inner(std::move(inner)) {}

  toolkit::async::Future<toolkit::http::ResponseBody> fetch(toolkit::http::RequestOptionsPtr request, std::string body,
                                                           toolkit::async::CancelToken cancel) override;
  void close(bool force = false) override { _inner->close(force); }

  const std::shared_ptr<toolkit::http::HttpClientAdapter>& inner() const { return _inner; }

 private:
  std::shared_ptr<toolkit::http::HttpClientAdapter> _inner;
};

}  // namespace korvel::app
