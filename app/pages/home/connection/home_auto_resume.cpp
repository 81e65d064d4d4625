// The automatic resume: every tick looks at a tunnel that is off while the user's wish to be
// connected stands, and the page's VpnAutoResume paces the attempts that bring it back. An
// attempt steps aside while anything else owns the tunnel, and ends the resumes for good only
// when the failure says that no later try can succeed.

#include <array>
#include <chrono>
#include <string>
#include <string_view>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/quality/events/connection_events.h"
#include "app/services/update/app_updater.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace {

bool containsAny(std::string_view detail, std::initializer_list<std::string_view> texts) {
  const std::string lower = text::asciiLower(detail);
  for (std::string_view text : texts) {
    if (lower.find(text) != std::string::npos) return true;
  }
  return false;
}

std::optional<VpnWish> wish() { return VpnDesiredState::sessionWish(); }

}  // namespace

bool HomePageState::isCarrierTimeoutDetail(std::string_view detail) {
  return containsAny(detail, {"carrier_timeout", "carrier failure: timeout"});
}

bool HomePageState::resumeRefusedForGood(std::string_view detail) {
  // A busy device ("device or resource busy"), an address still held ("address already in
  // use") and an interface that could not be made ("cannot create the tunnel interface") are
  // what a tunnel that just went down leaves for a moment: they are tried again on the
  // ladder, not taken as a refusal.
  return containsAny(detail, {"vpn_permission_denied", "system_extension", "local device key unavailable",
                              "draxo_device_key_unavailable", "not signed in", "device key revoked",
                              "device_key_revoked", "authorization expired", "service_expired", "service expired",
                              "subscription expired", "service_not_active", "service_not_found", "device_limit"});
}

VpnAutoResume& HomePageState::_autoResumeController() {
  if (!_liveTunnel._autoResume) {
    const std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
    _liveTunnel._autoResume = std::make_unique<VpnAutoResume>([weak]() -> toolkit::async::Future<ResumeOutcome> {
      auto page = std::static_pointer_cast<HomePageState>(weak.lock());
      if (!page) return toolkit::async::makeReadyFuture(ResumeOutcome::done);
      return page->_autoResumeAttempt().future();
    });
  }
  return *_liveTunnel._autoResume;
}

void HomePageState::_autoResumeTick() {
  if (!mounted()) return;
  if (_connectState == ConnectState::connect) {
    _autoResumeController().connected();
    _liveTunnel._disconnectedSince.reset();
    return;
  }
  if (_connectState != ConnectState::disconnect) return;
  if (!wish()) {
    _autoResumeController().reset();
    _liveTunnel._disconnectedSince.reset();
    return;
  }
  if (!_liveTunnel._disconnectedSince)
    _liveTunnel._disconnectedSince = toolkit::async::Executor::current()->clock().wallNow();
  if (VpnDesiredState::sessionResumeEligible()) {
    _autoResumeController().request();
  } else {
    _resumeUnexplainedOff().ignore();
  }
}

bool HomePageState::_resumeTunnelOwnedElsewhere() const {
  // An open VPN-off window of the trouble-shooter keeps the tunnel off on purpose; its closing
  // brings the VPN back. A silent health recovery is off between its stop and its connect (and
  // while it waits for its second attempt under the switch hold): it brings the tunnel back
  // itself.
  const bool offWindowOpen = _health._autofixOffWindow && !_health._autofixOffWindow->closed;
  return _connectState != ConnectState::disconnect || _connectFlow._connectCallRunning || _switch._switching ||
         _connectFlow._connectWaitRunning || _health._tunnelHealthInRecovery || MyVPN::state().activeApplyLeases > 0 ||
         offWindowOpen || AppUpdater::installing();
}

toolkit::async::Task<ResumeOutcome> HomePageState::_autoResumeAttempt() {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  if (!mounted() || !_signedIn()) co_return ResumeOutcome::done;
  const std::optional<VpnWish> target = wish();
  if (!target || _connectState == ConnectState::connect) co_return ResumeOutcome::done;
  if (_resumeTunnelOwnedElsewhere()) co_return ResumeOutcome::busy;

  if (!VpnDesiredState::sessionResumeEligible()) {
    const toolkit::async::Future<bool> judging = _resumeUnexplainedOff().future();
    if (!co_await judging) co_return ResumeOutcome::done;
  }
  const toolkit::async::Future<bool> surviving = VpnDesiredState::sessionWishSurvivesOutsideStops();
  if (!co_await surviving) co_return ResumeOutcome::done;

  const int accountRevision = MyAPI::accountRevision().value();
  const auto holds = [this, accountRevision, &target] {
    return mounted() && MyAPI::accountRevision().value() == accountRevision &&
           VpnDesiredState::_wishServiceId == target->serviceId;
  };
  if (!holds()) co_return ResumeOutcome::done;
  const toolkit::async::Future<bool> networkReading = _deviceHasNetwork("auto_resume").future();
  const bool online = co_await networkReading;
  if (!holds()) co_return ResumeOutcome::done;
  if (!online) {
    MyVPN::trace("auto resume: the device has no network, waiting for it");
    co_return ResumeOutcome::waitForNetwork;
  }
  if (_resumeTunnelOwnedElsewhere()) co_return ResumeOutcome::busy;

  const std::optional<std::string> selectedId = _selectedServiceIdForZel();
  if (selectedId != target->serviceId || _protocol != target->protocol ||
      !MyVPN::canConnect(*_selectedService, target->protocol)) {
    co_return ResumeOutcome::done;
  }

  if (MyVPN::state().activeServiceId == target->serviceId) {
    const toolkit::async::Future<ConnectionStatus> scanning = MyVPN::status();
    const ConnectionStatus status = co_await scanning;
    if (!holds()) co_return ResumeOutcome::done;
    if (status == ConnectionStatus::connected) {
      update([this] { connectState(ConnectState::connect); });
      co_return ResumeOutcome::done;
    }
    if (status != ConnectionStatus::disconnected) co_return ResumeOutcome::busy;
  }
  if (_resumeTunnelOwnedElsewhere()) co_return ResumeOutcome::busy;

  MyVPN::trace("auto resume: " + std::string(vpnProtocolTypeName(target->protocol)) + " on " + target->serviceId +
               ", the app stopped the VPN and the customer did not");
  const toolkit::async::Future<void> connecting = _connect({.protocol = target->protocol, .silent = true}).future();
  co_await connecting;

  if (!mounted() || !wish() || _connectState == ConnectState::connect) co_return ResumeOutcome::done;
  const std::string detail = MyVPN::state().lastConnectResult && MyVPN::state().lastConnectResult->detail
                                 ? *MyVPN::state().lastConnectResult->detail
                                 : "";
  if (detail.find("DRAXO_NATIVE_POLICY_ACTION_REQUIRED") != std::string::npos) {
    MyVPN::trace("auto resume: native policy state held, clearing it with a stop");
    if (!_resumeTunnelOwnedElsewhere()) {
      try {
        const toolkit::async::Future<bool> stopping = MyVPN::disconnect({.source = DisconnectSource::app});
        co_await stopping;
      } catch (...) {
        // The next attempt finds out whether the stop went through.
      }
    }
    co_return ResumeOutcome::retry;
  }
  if (!resumeRefusedForGood(detail)) {
    if (_connectState != ConnectState::disconnect) co_return ResumeOutcome::busy;
    co_return isCarrierTimeoutDetail(detail) ? ResumeOutcome::carrierTimeout : ResumeOutcome::retry;
  }
  ConnectionEvents::disconnected(std::string(backendName(target->protocol)), target->serviceId, "app", false);
  const toolkit::async::Future<bool> forgetting = VpnDesiredState::forget("resume_refused_for_good");
  co_await forgetting;
  co_return ResumeOutcome::done;
}

}  // namespace korvel::app
