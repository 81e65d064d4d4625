// The silent recovery of a dead tunnel: a stop and a fresh connect of the same service under a
// switch hold (so the rest of the device stays behind the firewall hold meanwhile), one more
// attempt under the re-armed hold when the first did not start, and the home error when both
// failed. The recovery follows its own stop and connect (their operation numbers and intent
// revisions); any other operation, account, service or protocol change overtakes it and it
// leaves everything to that.

#include <chrono>
#include <memory>
#include <string>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/draxo/ports/draxo_port_plans.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

using namespace std::chrono_literals;

constexpr time::Duration kSecondAttemptWait = 3s;
constexpr const char* kRecoveryFailedKey = "connection_check_verdict_tunnel_not_up";

// What the recovery knows as its own: the page operation its stop or connect holds and the
// controller revision of its latest intent.
struct RecoveryRecord {
  explicit RecoveryRecord(HomeErrorOrigin origin) : origin(std::move(origin)) {}
  int expectedOperation = 0;
  std::optional<int> ownIntent;
  HomeErrorOrigin origin;
};

}  // namespace

async::Task<void> HomePageState::_tunnelHealthRecover(std::string serviceId, VPNProtocolType protocol) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  const HomeIdentity account = HomeIdentity::capture(std::nullopt, protocol);
  auto record = std::make_shared<RecoveryRecord>(HomeErrorOrigin::capture());
  record->expectedOperation = _operationSeq + 1;

  const bool draxo = protocol == VPNProtocolType::korvelDraxo;
  bool preEnrolled = false;
  if (draxo) {
    DraxoPortPlans::rotateDraxoPortOverride(serviceId);
    const async::Future<bool> preparing =
        MyVPN::prepareDraxoRecovery(serviceId, [this, account] { return mounted() && account.accountCurrent(); });
    preEnrolled = co_await preparing;
  }

  SwitchHold hold;
  if (_selectedService && _selectedService->id() == serviceId && mounted() && account.accountCurrent()) {
    const async::Future<SwitchHold> holding = MyVPN::holdForSwitch(
        _selectedService, protocol,
        {.needsApiInWindow = draxo && !preEnrolled, .preEnrolled = preEnrolled, .userInitiated = false});
    hold = co_await holding;
  }
  const bool inForce = hold.token.has_value() || hold.gateToken.has_value();

  const auto current = [this, record, account, serviceId, protocol] {
    return mounted() && _operationSeq == record->expectedOperation &&
           record->ownIntent == MyVPN::state().intentRevision && account.accountCurrent() && _selectedService &&
           _selectedService->id() == serviceId && _protocol == protocol;
  };
  const AdoptHook ownIntent = [record](int revision) { record->ownIntent = revision; };
  const AdoptHook ownOperation = [record](int operation) { record->expectedOperation = operation; };
  const auto connectOnce = [this, protocol, ownIntent, ownOperation, hold, inForce]() -> async::Future<void> {
    HomeConnectArgs args{.protocol = protocol, .silent = true, .onOwnIntent = ownIntent, .onOwnOperation = ownOperation};
    async::Future<void> connecting =
        inForce ? hold.run([this, args]() mutable { return _connect(std::move(args)).future(); })
                : _connect(std::move(args)).future();
    // The connect removed the notice as it began; the recovery's notice stays while it runs.
    if (_health._recoveryNotice && !connecting.isReady()) _health._recoveryNotice();
    return connecting;
  };

  std::exception_ptr failure;
  try {
    const async::Task<void> stopping = _disconnect({.source = DisconnectSource::app,
                                                   .keepReconnectHold = inForce,
                                                   .onOwnIntent = ownIntent,
                                                   .onOwnOperation = ownOperation});
    co_await stopping;
    if (mounted() && _connectState == ConnectState::disconnect && current()) {
      const async::Future<void> connecting = connectOnce();
      co_await connecting;
    }
    if (inForce && current() && _connectState == ConnectState::disconnect) {
      MyVPN::trace("tunnel health: the recovery did not start — one more attempt under the hold");
      co_await async::delay(kSecondAttemptWait);
      if (current() && _connectState == ConnectState::disconnect) {
        const async::Future<bool> rearming = hold.rearm();
        if (co_await rearming) {
          const async::Future<void> connecting = connectOnce();
          co_await connecting;
        }
      }
      if (current() && _connectState == ConnectState::disconnect) {
        MyVPN::trace("tunnel health: the recovery failed twice — VPN off");
        update([this, record] { _setHomeError(_text(kRecoveryFailedKey), {.origin = record->origin}); });
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  const async::Future<void> finishing = hold.finish(current());
  co_await finishing;
  // Restoring the on-demand connect after a failed reconnect has nothing to do on this platform.
  if (failure) std::rethrow_exception(failure);
}

async::Task<bool> HomePageState::_switchLiveTunnelToDraxo(ActiveServicePtr service) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  if (!service || !mounted()) co_return false;
  const std::string serviceId = service->id();
  const CurrencyTest sameService = [this, serviceId] {
    return mounted() && _selectedService && _selectedService->id() == serviceId;
  };
  // The page's protocol switch of the live tunnel, not the customer's choice of a protocol.
  const async::Task<void> switching =
      _switchProtocol(VPNProtocolType::korvelDraxo, HomeSwitchArgs{.by = "ru_no_traffic", .customerChoice = false,
                                                                   .isCurrent = sameService});
  co_await switching;
  co_return sameService() && _protocol == VPNProtocolType::korvelDraxo && !_switch._switchStopError;
}

}  // namespace korvel::app
