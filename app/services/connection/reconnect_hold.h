#pragma once

// ReconnectHold: while the tunnel is being re-raised, requests to addresses the hold names
// wait (or are refused when they come from inside the hold's own operation). No hold is
// ever armed until the connection controller arms one, so every gate is open:
//
//   co_await ReconnectHold::gate(url);       // at once without a hold
//   co_await ReconnectHold::whenReleased();  // at once without a hold
//
// ReconnectHoldAdapter puts a transport under the hold; with no hold it is the transport.

#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/http/http_client_adapter.h"

namespace korvel::app {

class ReconnectHold {
 public:
  static toolkit::async::Future<void> gate(const std::string& url);
  static bool inOwnerZone();
  static toolkit::async::Future<void> whenReleased();

  // The token of the hold that owns the runner's firewall hold now; none while no hold is
  // armed (nothing arms one yet).
  static std::optional<int> ownerToken;
  // Ends every hold: the owner hold and the app gate.
  static toolkit::async::Future<void> releaseAll();
};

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
