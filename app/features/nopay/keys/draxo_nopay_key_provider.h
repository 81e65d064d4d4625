#pragma once

// DraxoNopayKeyProvider: the test drive's key is the Draxo device identity of its own owner,
// "nopay", in the Draxo identity store. It never takes over the device's legacy key: the
// test drive's key is separate from every account's.
//
//   DraxoNopayKeyProvider keys;
//   NopayTestKey key = co_await keys.current();    // created and stored on first use
//   NopayTestKey fresh = co_await keys.rotate();    // a new key in place of the current one
//
// Only the key id and the public key leave; the seed is wiped as soon as it was read.

#include <string>

#include "app/features/nopay/keys/nopay_key_provider.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class DraxoNopayKeyProvider final : public NopayKeyProvider {
 public:
  static constexpr const char* kOwner = "nopay";

  toolkit::async::Future<NopayTestKey> current() override;
  toolkit::async::Future<NopayTestKey> rotate() override;

 private:
  static toolkit::async::Task<NopayTestKey> currentTask();
  static toolkit::async::Task<NopayTestKey> rotateTask();
};

}  // namespace korvel::app
