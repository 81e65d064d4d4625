#pragma once

// GiftPurchaseAccess: whether this user may buy a gift now. The full check joins the web
// gateway's allowance, the install channel and the gift catalogue; until the gifts feature
// brings it, no purchase route is known and the answer is false.
//
//   bool canBuy = co_await GiftPurchaseAccess::allowed();

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class GiftPurchaseAccess {
 public:
  // The allowed field of a fresh check; failures reach the caller.
  static toolkit::async::Future<bool> allowed();
};

}  // namespace korvel::app
