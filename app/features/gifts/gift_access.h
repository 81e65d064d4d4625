#pragma once

// GiftPurchaseAccess: whether this user may buy a gift now. check() joins the web gateway's
// allowance, the install channel and the gift catalogue (access/gift_purchase_access.h holds
// its record and rules); allowed() is the `allowed` of a fresh check. Neither fails.
//
//   bool canBuy = co_await GiftPurchaseAccess::allowed();
//   GiftPurchaseCheck access = co_await GiftPurchaseAccess::check();

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct GiftPurchaseCheck;

class GiftPurchaseAccess {
 public:
  static toolkit::async::Task<GiftPurchaseCheck> check();
  static toolkit::async::Future<bool> allowed();
};

}  // namespace korvel::app
