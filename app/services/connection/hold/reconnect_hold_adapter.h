#pragma once

// ReconnectHoldAdapter: the transport of every backend API client, around its plain one.
// A request that must wait for a reconnect hold is marked held ("reconnect_hold_held") and
// waits at the gate, or until its cancel signal fires; a request that fails while a hold is
// live, or after one was armed or an app gate opened during its flight, is marked held too,
// so that the API client can retry it once the hold ends and its back-off ignores it.
//
//   client.setAdapter(std::make_shared<ReconnectHoldAdapter>(plain));

#include <string>

#include "platform/toolkit/http/http_client_adapter.h"

namespace korvel::app {

class ReconnectHoldAdapter final : public toolkit::http::WrappingHttpClientAdapter {
 public:
  using WrappingHttpClientAdapter::WrappingHttpClientAdapter;

  toolkit::async::Future<toolkit::http::ResponseBody> fetch(toolkit::http::RequestOptionsPtr request, std::string body,
                                                           toolkit::async::CancelToken cancel) override;
};

}  // namespace korvel::app
