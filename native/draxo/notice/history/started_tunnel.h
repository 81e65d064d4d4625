#pragma once

// What the blocked history and the browser-policy binding ask of a running tunnel: its
// context (ended when the tunnel stops), whether it runs and whether a new start could
// bring it back.

#include "lib/runtime/cancel_token.h"

namespace korvel::core::notice {

class StartedTunnel {
 public:
  virtual ~StartedTunnel() = default;
  virtual const runtime::CancelToken& context() const = 0;
  virtual bool IsConnected() const = 0;
  virtual bool CanReconnect() const = 0;
};

}  // namespace korvel::core::notice
