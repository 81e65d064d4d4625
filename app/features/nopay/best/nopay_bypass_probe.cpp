#include "app/features/nopay/best/nopay_bypass_probe.h"

#include <algorithm>
#include <utility>

#include "app/features/best_location/probes/https_location_probe.h"
#include "lib/json/members.h"
#include "lib/log/log.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

struct NopayBypassProbe::State {
  NopayBypassProbeArgs args;
  bool bypass = true;
  bool closed = false;
  std::shared_ptr<HttpsLocationProbe> tunnel;

  static Task<std::optional<time::Duration>> measure(std::shared_ptr<State> state, VpnPackage package);
};

NopayBypassFunction platformBypass() {
  return [](std::vector<std::string>, time::Duration) {
    return toolkit::async::makeReadyFuture(std::optional<json::Json>());
  };
}

NopayBypassProbe::NopayBypassProbe(NopayBypassProbeArgs args) : _state(std::make_shared<State>()) {
  if (!args.channel) args.channel = platformBypass();
  _state->args = std::move(args);
}

NopayBypassProbe::~NopayBypassProbe() = default;

int NopayBypassProbe::samples() const { return _state->args.samples; }
time::Duration NopayBypassProbe::timeout() const { return _state->args.timeout; }
bool NopayBypassProbe::bypass() const { return _state->bypass; }

std::optional<std::int64_t> NopayBypassProbe::msOf(const json::Json& reply, const std::string& url) {
  if (!reply.is_array()) return std::nullopt;
  const std::size_t count = std::min(reply.size(), kMaxAnswers);
  for (std::size_t i = 0; i < count; ++i) {
    const json::Json& answer = reply[i];
    if (json::textMember(answer, "url") != url) continue;
    const std::optional<std::int64_t> status = json::integerMember(answer, "status");
    const std::optional<std::int64_t> ms = json::integerMember(answer, "ms");
    if (status && *status > 0 && ms && *ms > 0) return ms;
    return std::nullopt;
  }
  return std::nullopt;
}

Task<std::optional<time::Duration>> NopayBypassProbe::measure(VpnPackage package) {
  return State::measure(_state, std::move(package));
}

Task<std::optional<time::Duration>> NopayBypassProbe::State::measure(std::shared_ptr<State> state, VpnPackage package) {
  const std::optional<std::string> target = HttpsLocationProbe::targetFor(package);
  if (!target) co_return std::nullopt;
  if (state->bypass) {
    std::optional<std::int64_t> best;
    bool noPath = false;
    for (int i = 0; i < state->args.samples && !state->closed; ++i) {
      Future<std::optional<json::Json>> asked = state->args.channel({*target}, state->args.timeout);
      std::optional<json::Json> reply = co_await asked;
      if (!reply) {
        noPath = true;
        break;
      }
      if (std::optional<std::int64_t> ms = msOf(*reply, *target)) best = best ? std::min(*best, *ms) : *ms;
    }
    if (!noPath) {
      if (!best) co_return std::nullopt;
      co_return std::chrono::milliseconds(*best);
    }
    if (state->bypass) {
      state->bypass = false;
      log::debug("nopay", "best location: no bypass path, measuring through the tunnel");
    }
  }
  if (state->closed) co_return std::nullopt;
  if (!state->tunnel) state->tunnel = std::make_shared<HttpsLocationProbe>();
  std::shared_ptr<HttpsLocationProbe> tunnel = state->tunnel;
  Task<std::optional<time::Duration>> through = tunnel->measure(package);
  std::optional<time::Duration> rtt = co_await through;
  co_return rtt;
}

void NopayBypassProbe::close() {
  _state->closed = true;
  if (_state->tunnel) _state->tunnel->close();
}

}  // namespace korvel::app
