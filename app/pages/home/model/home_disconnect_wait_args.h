#pragma once

// The named arguments of waiting for the tunnel to go down after a stop.

#include "app/pages/home/model/home_operation_args.h"

namespace korvel::app {

struct HomeDisconnectWaitArgs {
  // The caller's stop is still current; unset: always.
  CurrencyTest isCurrent;
  bool keepReconnectHold = false;
  // Told each controller revision a repeated stop takes.
  AdoptHook onOwnIntent;
  // The stop's engine confirmed it.
  bool stopped = false;
};

}  // namespace korvel::app
