#pragma once

// GiftLinks: the gift code that waits to be redeemed. The link router keeps the code in the
// preference "gift_pending_code" and announces it on `pendingCode`; the root state opens
// the gift redeem page for it.
//
//   GiftLinks::instance().pendingCode.addListener([] { ... });
//   std::optional<std::string> code = co_await GiftLinks::instance().pending();

#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class GiftLinks {
 public:
  static constexpr std::string_view kPendingCodeKey = "gift_pending_code";

  static GiftLinks& instance();

  // The stored code, or none (also when the preferences cannot be read).
  toolkit::async::Future<std::optional<std::string>> pending();

  // The latest code announced; none before the first.
  toolkit::async::ValueNotifier<std::optional<std::string>> pendingCode;
};

}  // namespace korvel::app
