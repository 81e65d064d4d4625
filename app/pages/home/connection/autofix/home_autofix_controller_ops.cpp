// Two of the page's operations for its trouble-shooter controller: the network measurement
// (which may stop the VPN inside the check's window) and the checkout of what a solution
// needs (the paired-entry choice when the service's entry options are known, else the
// location picker set to the solution's package).

#include <memory>
#include <string>

#include "app/features/autofix/autofix_network.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/pages/pair_entry/pair_entry_choice_page.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/local_stores/install_channel.h"
#include "app/services/renewal/pair_entry_watch.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace async = toolkit::async;

// Takes the tunnel's state, lets AutofixNetwork measure through callbacks into the page, records
// the tunnel's traffic, and returns the facts only if the flow still holds. Losing the flow before
// or after the measurement fails the future with kConnectOwnershipChanged.
async::Task<AutofixNetworkFacts> HomePageState::_autofixNetworkCheck(HomeAutofixOwnerPtr owner) {
  // Members are used again after the co_await, so the coroutine itself must hold the page; the
  // lambda that started it lets go of its pointer on return.
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  // Takes over the present intent revision, so earlier changes of intent don't count against this
  // flow. It refuses when account, service, protocol or user action has changed.
  if (!_autofixResync(*owner)) throw std::runtime_error(kConnectOwnershipChanged);
  const bool shownUp = _connectState == ConnectState::connect;
  const bool tunnelUp = shownUp && !_connectFlow._connectCallRunning;
  // The two flags are never both true. Shown connected with no call running gives up; shown
  // connected while the connect call still runs gives connecting, as does the connecting state;
  // any other state gives neither.
  const bool tunnelConnecting = !tunnelUp && (shownUp || _connectState == ConnectState::connecting);
  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  const auto page = [weak](std::shared_ptr<toolkit::ui::StateBase>& keep) -> HomePageState* {
    keep = weak.lock();
    return keep ? static_cast<HomePageState*>(keep.get()) : nullptr;
  };
  const async::Future<AutofixNetworkFacts> measuring = AutofixNetwork::measure({
      .accountScope = owner->scope,
      .isCurrent =
          [page, owner] {
            std::shared_ptr<toolkit::ui::StateBase> keep;
            HomePageState* me = page(keep);
            // Tests the context and not the intent revision, so stopping the tunnel for the check
            // does not by itself make the measurement outdated.
            return me != nullptr && me->_autofixContextCurrent(*owner);
          },
      .tunnelUp = tunnelUp,
      .tunnelConnecting = tunnelConnecting,
      .disconnect = [page, owner]() -> async::Future<void> {
        std::shared_ptr<toolkit::ui::StateBase> keep;
        HomePageState* me = page(keep);
        if (me == nullptr) {
          return async::makeFailedFuture<void>(std::make_exception_ptr(std::runtime_error(kConnectOwnershipChanged)));
        }
        return me->_autofixStopForCheck(owner).future();
      },
      .held =
          [page, owner] {
            std::shared_ptr<toolkit::ui::StateBase> keep;
            HomePageState* me = page(keep);
            // The order matters: _autofixOffWindow is read only once the window is known to be
            // open for this owner.
            return me != nullptr && me->_health._autofixWindowOpen(*owner) &&
                   me->_health._autofixOffWindow->hold.appInsideHold();
          },
  });
  const AutofixNetworkFacts facts = co_await measuring;
  // Stored before the ownership test below, because the measurement concerns the owner's target
  // service and protocol and stays true of them after the user moves on. Without a tunnel result
  // the owner's field becomes empty and no traffic is recorded.
  owner->measuredTunnelTraffic = facts.tunnel;
  if (facts.tunnel) {
    AutofixTrigger::recordTraffic(*facts.tunnel, std::string(backendName(owner->targetProtocol)), owner->targetServiceId);
  }
  // The user may have switched service or account during the wait; the facts must not then steer
  // this flow.
  if (!_autofixContextCurrent(*owner)) throw std::runtime_error(kConnectOwnershipChanged);
  co_return facts;
}

// Ends quietly where _autofixNetworkCheck throws: with a lost flow or no navigator, nothing opens
// and the future simply completes. Otherwise it completes when the opened page closes.
async::Task<void> HomePageState::_autofixCheckout(HomeAutofixOwnerPtr owner, AutofixPurchase purchase) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  if (!_autofixContextCurrent(*owner) || !mounted() || !owner->scope.isCurrent()) co_return;
  if (toolkit::ui::Navigator::maybeOf(context()) == nullptr) co_return;
  std::optional<EntryOptions> options = PairEntryWatch::instance().optionsFor(owner->targetServiceId);
  // Unknown options and options that are not enabled both lead to the location picker below.
  if (options && options->enabled) {
    const InstallChannel channel = InstallChannelService::current();
    const bool storeInstall =
        channel == InstallChannel::appStore || channel == InstallChannel::testflight || channel == InstallChannel::play;
    const async::Future<std::any> closed =
        MyNavigator::pushToRight(context(), PairEntryChoicePage::kRouteName,
                                 PairEntryChoicePage::create(
                                     {.options = std::move(*options), .storeInstall = storeInstall, .accountScope = owner->scope}));
    co_await closed;
    // Whatever the page's result: the exit's options are read again for the same account.
    if (mounted() && owner->scope.isCurrent()) PairEntryWatch::instance().refresh(owner->targetServiceId, true).ignore();
    co_return;
  }
  // An empty package id becomes no preselection, so the picker is not asked to look for a package
  // with an empty name.
  toolkit::ui::WidgetPtr picker = ChangeLocationPage::create(
      {.accountScope = owner->scope,
       .preselectPackageId = purchase.packageId.empty() ? std::nullopt : std::optional<std::string>(purchase.packageId)});
  const async::Future<std::optional<bool>> picked =
      MyNavigator::pushToRight<bool>(context(), ChangeLocationPage::kRouteName, std::move(picker));
  // The picker's answer is dropped; the controller learns only that the page has closed.
  co_await picked;
}

}  // namespace korvel::app
