#pragma once

// NopayDeviceAccountMemory: whether an account was ever seen on this device, so that an
// order made after the test drive can tell a returning user from a new one.
//
//   NopayDeviceAccountMemory memory;
//   std::optional<bool> seen = co_await memory.load();   // none: cannot be told
//   memory.markSeen().ignore();
//
// On a first run (nothing stored, no analytics identity from an earlier run) the load
// stores false; a device that ran the app before this mark existed answers unknown and
// stores nothing. Operations run in call order; none fails.

#include <memory>
#include <optional>
#include <string_view>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/serial_queue.h"

namespace korvel::app {

class NopayDeviceAccountMemory {
 public:
  static constexpr std::string_view kKey = "nopay_device_account_seen";
  // The analytics identity that every earlier run of the app has stored.
  static constexpr std::string_view kEarlierRunKey = "analytics_device_id";

  toolkit::async::Future<std::optional<bool>> load();
  toolkit::async::Future<void> markSeen();

 private:
  std::shared_ptr<toolkit::async::SerialQueue> _queue = std::make_shared<toolkit::async::SerialQueue>();
};

}  // namespace korvel::app
