// The traffic of a running free tunnel: the one-time speed-cap offer and the bytes moved,
// which the usage offer reads.

#include <cstdio>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/analytics/free_analytics.h"
#include "app/services/connection/my_vpn.h"

namespace korvel::app {

using toolkit::async::Task;

// The tests that need no waiting come first, so a suppressed upsell or a paid tunnel costs no
// quality reading.
Task<void> HomePageState::_sampleFreeSpeedAndUsage() {
  if (!mounted() || _connectState != ConnectState::connect || _free._freeUpsellSuppressed()) co_return;
  // The running service's id wins, and the selected service stands in only when none is reported.
  const std::optional<std::string> running =
      MyVPN::state().activeServiceId ? MyVPN::state().activeServiceId
                             : (_selectedService ? std::optional(_selectedService->id()) : std::nullopt);
  const bool free = (running && running->starts_with("free:")) || (_selectedService && _selectedService->isFree());
  if (!free) co_return;
  std::shared_ptr<toolkit::ui::StateBase> keep = weak_from_this().lock();
  Task<std::optional<DraxoQualitySample>> reading = _sampleDraxoQualitySafe();
  const std::optional<DraxoQualitySample> sample = co_await reading;
  // The page may have gone during the reading, so it is tested again. A sample that is not live is
  // dropped before it can reach the traffic totals.
  if (!sample || !sample->live || !mounted()) co_return;

  // Without limits the cap is taken as 10, the same fallback that the speed-cap banner displays.
  const std::int64_t cap = _free._freeCapabilities && _free._freeCapabilities->limits
                               ? _free._freeCapabilities->limits->rateMbps
                               : std::int64_t{10};
  const FreeTrafficStep step =
      _free._freeTraffic.take({.rxBytes = sample->rxBytes, .txBytes = sample->txBytes, .at = sample->at}, cap);
  if (step.speedCapRaised) {
    char mbps[32];
    // One decimal is kept, so 9.96 is reported as "10.0" and a missing speed as "0.0".
    std::snprintf(mbps, sizeof mbps, "%.1f", step.mbps.value_or(0));
    FreeAnalytics::track("free_speed_cap_upsell_shown", {{"mbps", mbps}, {"cap_mbps", cap}});
  }
  if (step.redraw && mounted()) update([] {});
}

}  // namespace korvel::app
