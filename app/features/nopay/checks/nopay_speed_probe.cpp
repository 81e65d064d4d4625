/*
 * Measures the download speed once per call, with the probe and address fixed in the constructor.
 * measure() turns a thrown error or an overrun into an empty result, logs a value when there is
 * one, and hands the same result back.
 */
#include "app/features/nopay/checks/nopay_speed_probe.h"

#include <utility>

#include "app/features/nopay/checks/http_nopay_head_probe.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

NopaySpeedProbe::NopaySpeedProbe(NopayChecksDeps deps) : _deps(std::move(deps)) {
  if (!_deps.probe) _deps.probe = std::make_shared<HttpNopayHeadProbe>(_deps.monotonic);
  _url = (_deps.targets ? *_deps.targets : NopayCheckTargets::instance()).speed;
}

async::Task<std::optional<std::int64_t>> NopaySpeedProbe::measure() {
  auto now = [this] {
    return _deps.monotonic ? _deps.monotonic() : async::detail::requireCurrentExecutor("nopay checks").now().time_since_epoch();
  };
  const time::Duration start = now();
  std::optional<std::int64_t> mbps;
  try {
    async::Task<std::optional<std::int64_t>> measuring = _deps.probe->speed(_url, kTimeout);
    // The outer limit of 6 s bounds the whole measurement, since kTimeout is only handed to the
    // probe; overrunning it ends in the catch below.
    async::Future<std::optional<std::int64_t>> bounded = async::timeout(measuring, 2 * kTimeout);
    mbps = co_await bounded;
  } catch (...) {
    mbps.reset();
  }
  // A measured 0 is still logged; an empty result is not.
  if (mbps && *mbps >= 0 && _deps.log) {
    const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now() - start).count();
    _deps.log("nopay_checks_result",
              json::Json{{"run", "change"}, {"via", "tunnel"}, {"ms", ms}, {"speed", {{"mbps", *mbps}}}});
  }
  co_return mbps;
}

}  // namespace korvel::app
