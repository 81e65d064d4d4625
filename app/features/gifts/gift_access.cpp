/*
 * Answers allowed() with a future already completed with false.
 */
#include "app/features/gifts/gift_access.h"

namespace korvel::app {

toolkit::async::Future<bool> GiftPurchaseAccess::allowed() { return toolkit::async::makeReadyFuture(false); }

}  // namespace korvel::app
