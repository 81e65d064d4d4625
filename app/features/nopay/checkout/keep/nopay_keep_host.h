#pragma once

// NopayKeepHost: what the keep-and-buy flow needs of the home screen — the ordinary order
// list, reloading the account's services, how many own (paid) services the account has, and
// connecting the first of them as if the user tapped it.
//
//   NopayKeepHost host{.openOrderList = ..., .reloadServices = ..., .ownServiceCount = ..., .connectOwn = ...};

#include <functional>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct NopayKeepHost {
  // The home screen's add-a-service entry; completes when its page closes.
  std::function<toolkit::async::Future<void>()> openOrderList;
  // Resets the home screen's services and reloads the account's; completes when done.
  std::function<toolkit::async::Future<void>()> reloadServices;
  // Active services of the account that are not free-tier services.
  std::function<int()> ownServiceCount;
  // Selects and connects the first active service that is not a free-tier one; true when the
  // home screen ends up connected.
  std::function<toolkit::async::Future<bool>()> connectOwn;
};

}  // namespace korvel::app
