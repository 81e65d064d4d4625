#pragma once

// NopayIpv6Memory: the IPv6 state of the trial's tunnel in the app's preferences, so that a
// restart knows whether the running profile carries IPv6.
//
//   NopayIpv6Memory memory;
//   memory.save(42, {.state = {.available = true, .enabled = true}, .profile = false}).ignore();
//   std::optional<NopayIpv6Recall> r = co_await memory.load(42);   // none for another trial
//
// Operations run in call order; none fails.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "app/features/nopay/models/replies/nopay_trial_status.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/serial_queue.h"

namespace korvel::app {

struct NopayIpv6Recall {
  NopayIpv6State state;
  // Whether the running tunnel's profile carries IPv6; none when not known.
  std::optional<bool> profile;

  friend bool operator==(const NopayIpv6Recall&, const NopayIpv6Recall&) = default;
};

class NopayIpv6Memory {
 public:
  static constexpr std::string_view kKey = "nopay_ipv6_last";
  static constexpr std::size_t kMaxStoredBytes = 1024;

  static json::Json toStored(std::int64_t trialId, const NopayIpv6Recall& recall);
  static std::optional<NopayIpv6Recall> fromStored(const json::Json& stored, std::int64_t trialId);

  toolkit::async::Future<void> save(std::int64_t trialId, NopayIpv6Recall recall);
  toolkit::async::Future<std::optional<NopayIpv6Recall>> load(std::int64_t trialId);
  toolkit::async::Future<void> clear();

 private:
  std::shared_ptr<toolkit::async::SerialQueue> _queue = std::make_shared<toolkit::async::SerialQueue>();
};

}  // namespace korvel::app
