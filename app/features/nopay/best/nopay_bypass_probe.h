#pragma once

// NopayBypassProbe: the latency of a test-drive location measured around the test drive's
// tunnel while a bypass path exists, and through the tunnel (an ordinary HttpsLocationProbe)
// once the bypass function has said that none does.
//
//   auto probe = std::make_shared<NopayBypassProbe>(NopayBypassProbeArgs{.samples = 2});
//   std::optional<time::Duration> rtt = co_await probe->measure(package);
//   probe->bypass();      // false after the bypass function once answered none
//   probe->close();
//
// The bypass function takes URL texts and a time-out and answers a list of objects
// {"url", "status", "ms"}, or none when there is no path around the tunnel. On this platform
// there is none (platformBypass), so the first measurement switches the bypass off.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/vpn_package_model.h"
#include "app/services/locations/location_probe.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using NopayBypassFunction =
    std::function<toolkit::async::Future<std::optional<json::Json>>(std::vector<std::string> urls, time::Duration timeout)>;

// The platform's bypass function: no path around the tunnel, answered at once.
NopayBypassFunction platformBypass();

struct NopayBypassProbeArgs {
  // Bypass samples per location; the smallest answer counts.
  int samples = 2;
  // Time-out of one bypass request.
  time::Duration timeout = std::chrono::seconds(4);
  // Empty: platformBypass().
  NopayBypassFunction channel;
};

class NopayBypassProbe final : public LocationProbe {
 public:
  // Answer objects looked at per bypass reply; the rest are ignored.
  static constexpr std::size_t kMaxAnswers = 64;

  explicit NopayBypassProbe(NopayBypassProbeArgs args = {});
  ~NopayBypassProbe() override;
  NopayBypassProbe(const NopayBypassProbe&) = delete;
  NopayBypassProbe& operator=(const NopayBypassProbe&) = delete;

  int samples() const;
  time::Duration timeout() const;
  // True until the bypass function has once answered none.
  bool bypass() const;

  toolkit::async::Task<std::optional<time::Duration>> measure(VpnPackage package) override;
  // Closes the tunnel probe when one was made.
  void close() override;

  // The milliseconds of the reply's first answer for `url` when its status and ms are both
  // integers above 0; none otherwise.
  static std::optional<std::int64_t> msOf(const json::Json& reply, const std::string& url);

  struct State;

 private:
  std::shared_ptr<State> _state;
};

}  // namespace korvel::app
