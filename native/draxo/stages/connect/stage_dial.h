#pragma once

// Dials that note their first successes in the connect stages:
//
//   cfg.DialContext = wrapDial(stages, cfg.DialContext, slot);   // a carrier slot's "tcp_ms"
//   v2Dial = wrapV2Dial(stages, v2Dial);                         // "v2_tcp_ms"
//   auto dialer = std::make_shared<StageDialer>(stages, inner, slot);
//
// Without stages the dial comes back unchanged. Failed dials note nothing.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/dialer.h"
#include "lib/runtime/result.h"
#include "native/draxo/stages/connect/connect_stages.h"

namespace korvel::core::stages {

// (token, network, address) -> connection: the carriers' dial function (the same type as
// the SSH carrier's dial).
using DialFunc = std::function<asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>>(
    runtime::CancelToken, std::string, std::string)>;

// After a successful connection, sets the slot's "tcp_ms" when unset.
DialFunc wrapDial(std::shared_ptr<ConnectStages> stages, DialFunc dial, std::size_t slot);
// After a successful connection, appends since() to "v2_tcp_ms" while it holds fewer than 16.
DialFunc wrapV2Dial(std::shared_ptr<ConnectStages> stages, DialFunc dial);

// The same around a Dialer: a carrier slot's (slot given) or protocol 2's (no slot).
class StageDialer final : public runtime::Dialer {
 public:
  StageDialer(std::shared_ptr<ConnectStages> stages, std::shared_ptr<runtime::Dialer> inner,
              std::optional<std::size_t> slot)
      : _stages(std::move(stages)), _inner(std::move(inner)), _slot(slot) {}

  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dial(runtime::CancelToken token,
                                                                        std::string network,
                                                                        std::string address) override;

 private:
  std::shared_ptr<ConnectStages> _stages;
  std::shared_ptr<runtime::Dialer> _inner;
  std::optional<std::size_t> _slot;
};

}  // namespace korvel::core::stages
