// Whether a tunnel evidently carries traffic, before a watchdog acts on it: the network
// traffic probe, and for Draxo the core's own counters (received bytes that grew, or live
// carriers with clean round trips and no stall).

#include <chrono>
#include <string>

#include "app/features/autofix/autofix_network.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/store/review/store_review.h"
#include "app/services/connection/my_vpn.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app {

namespace {

using namespace std::chrono_literals;

// Moving this much tells the store-review prompt the tunnel is in real use.
constexpr long long kReviewTrafficBytes = 20LL * 1024 * 1024;
constexpr time::Duration kProbeRetryWait = 3s;

bool liveWithCarriers(const DraxoQualitySample& sample) { return sample.live && sample.carriers >= 1; }

}  // namespace

toolkit::async::Task<bool> HomePageState::_tunnelTrafficProbe() {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  const bool draxo = _protocol == VPNProtocolType::korvelDraxo;
  std::optional<DraxoQualitySample> first;
  if (draxo) {
    const toolkit::async::Task<std::optional<DraxoQualitySample>> sampling = _sampleDraxoQualitySafe();
    first = co_await sampling;
    if (first && liveWithCarriers(*first) && !first->lastErrorCode &&
        first->rxBytes + first->txBytes >= kReviewTrafficBytes) {
      // The moment test may be asked after the page has gone: it holds only while the page lives.
      const std::weak_ptr<toolkit::ui::StateBase> page = keepAlive;
      StoreReview::onSessionTraffic(first->rxBytes + first->txBytes, [this, page] {
        return !page.expired() && mounted() && _connectState == ConnectState::connect;
      });
    }
  }
  const toolkit::async::Future<bool> probe = AutofixNetwork::trafficProbe();
  if (co_await probe) co_return true;
  if (!draxo) co_return false;

  const toolkit::async::Task<std::optional<DraxoQualitySample>> resampling = _sampleDraxoQualitySafe();
  const std::optional<DraxoQualitySample> second = co_await resampling;
  if (!second) co_return false;
  if (first && liveWithCarriers(*second) && !second->restartedSince(*first) && second->rxBytes > first->rxBytes) {
    MyVPN::trace("tunnel health: HTTP probe timed out, but DRAXO rx_bytes advanced (+" +
                 std::to_string(second->rxBytes - first->rxBytes) + " B, carriers=" + std::to_string(second->carriers) +
                 ") — alive");
    co_return true;
  }
  if (liveWithCarriers(*second) && !second->lastErrorCode && second->longestStallMs == 0 && !second->rttMs.empty() &&
      second->rxBytes > 0 && second->txBytes > 0) {
    if (first && second->restartedSince(*first)) co_return false;
    MyVPN::trace("tunnel health: HTTP probe missed, but DRAXO carriers are live with clean RTT and zero stall — alive");
    co_return true;
  }
  co_return false;
}

toolkit::async::Task<bool> HomePageState::_tunnelStillCarriesTraffic(CurrencyTest current) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!current()) co_return true;
    const toolkit::async::Task<bool> probing = _tunnelTrafficProbe();
    const bool flowing = co_await probing;
    if (!current() || flowing || !mounted() || _connectState != ConnectState::connecting) co_return true;
    if (attempt == 0) co_await toolkit::async::delay(kProbeRetryWait);
  }
  co_return false;
}

toolkit::async::Task<bool> HomePageState::watchdogSparesOfflineTunnel(
    bool networkWorks, std::function<toolkit::async::Future<bool>()> deviceNetwork, VPNProtocolType protocol) {
  if (networkWorks || protocol != VPNProtocolType::korvelDraxo) co_return false;
  try {
    const toolkit::async::Future<bool> hasNetwork = deviceNetwork();
    co_return !co_await hasNetwork;
  } catch (...) {
    co_return false;
  }
}

}  // namespace korvel::app
