#pragma once

// NopayTestCartMemory: keeps the latest test cart in the app's preferences for at most a
// week, so that a route tested before a restart can still be bought. Operations run one after
// another in call order, so a load sees every save made before it. None of them fails.
//
//   NopayTestCartMemory memory;
//   co_await memory.save(cart);
//   std::optional<NopayTestCart> last = co_await memory.load(time::toUnixMillis(clock.wallNow()));

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "app/features/nopay/checkout/cart/nopay_test_cart.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/serial_queue.h"

namespace korvel::app {

class NopayTestCartMemory {
 public:
  static constexpr std::string_view kPreferenceKey = "nopay_test_cart_last";
  // A cart older than this loads as none (it stays stored until overwritten or cleared).
  static constexpr std::int64_t kMaxAgeMs = 604800000;
  // The longest stored text read back.
  static constexpr std::size_t kMaxStoredBytes = 64 * 1024;

  // Writes the cart's JSON text; a failure of the preferences is ignored.
  toolkit::async::Future<void> save(NopayTestCart cart);
  // The stored cart when it reads and is at most kMaxAgeMs old at nowMs; else none.
  toolkit::async::Future<std::optional<NopayTestCart>> load(std::int64_t nowMs);
  // Removes the stored cart; a failure of the preferences is ignored.
  toolkit::async::Future<void> clear();

 private:
  std::shared_ptr<toolkit::async::SerialQueue> _queue = std::make_shared<toolkit::async::SerialQueue>();
};

}  // namespace korvel::app
