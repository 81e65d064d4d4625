// The home page's set-up and tear-down: what it listens to, starts, binds and publishes while
// it is mounted, and releases when it goes; the page's 5-second tick and its reaction to the
// app going to and coming back from the background.

#include <string>

#include "app/features/assistant/zel_home_hooks.h"
#include "app/pages/announcements/popup/home_popup_offer.h"
#include "app/pages/home/home_tray_actions.h"
#include "app/pages/home/model/page_bound_hook.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/store/review/store_review.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/feature_flags/vpn_status_design_flag.h"
#include "app/services/links/referral_links.h"
#include "app/services/notifications/opening/vpn_open_hooks.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/renewal/pair_entry_watch.h"
#include "app/services/tray/desktop_tray.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr auto kPollPeriod = std::chrono::seconds(5);

// The page whose handler HomeTrayActions holds.
const void*& trayHandlerOwner() {
  static const void* owner = nullptr;
  return owner;
}

}  // namespace

void HomePageState::initState() {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  for (const auto& key : {_keys._updateCardKey, _keys._inviteBannerKey, _keys._pairEntryCardKey})
    _keys._registerUnderRingCard(key);
  _listeners.push_back(VpnStatusDesignFlag::design().addScopedListener([weak] {
    if (auto page = _mountedPage(weak)) page->_onStatusDesign();
  }));
  // The tray's keys reach the page through HomeTrayActions; the tray itself is bound where
  // the desktop has one.
  HomeTrayActions::setHandler([weak](std::string_view key) -> Future<void> {
    if (auto page = _mountedPage(weak)) return page->_trayAction(std::string(key)).future();
    return toolkit::async::makeReadyFuture();
  });
  trayHandlerOwner() = this;
  if (DesktopTray::supported()) {
    DesktopTray::instance().bind([](std::string key) { return HomeTrayActions::trayAction(key); },
                                 [weak]() -> ui::BuildContext* {
                                   auto page = _mountedPage(weak);
                                   return page ? &page->context() : nullptr;
                                 });
  }
  _seedFromPrimedCache();
  _polling._pollTimer = toolkit::async::Timer::periodic(kPollPeriod, [weak] {
    if (auto page = _mountedPage(weak)) ClientDiagnostics::background([&page] { page->_servicesPollTick(); });
  });
  _loadProtocolCatalog().ignore();
  _lifecycleBinding = &ui::WidgetsBinding::of(context());
  _lifecycleBinding->addObserver(this);
  _listeners.push_back(MyAPI::accountRevision().addScopedListener([weak] {
    if (auto page = _mountedPage(weak)) page->_onAccountChanged();
  }));
  // The paired entry's home card follows what the pair-entry watch reports.
  _listeners.push_back(PairEntryWatch::instance().addScopedListener([weak] {
    if (auto page = _mountedPage(weak)) page->update([] {});
  }));
  _listeners.push_back(MyVPN::connectionRevision().addScopedListener([weak] {
    if (auto page = _mountedPage(weak)) page->_checkInitialVpnStatus().ignore();
  }));
  _initServicePolling();
  _initConnectionReactions();
  _initFreeTier();
  _initHealthHooks();
  _publishHooks();
  _bindNopayHooks();
  _nopay.attach();
  _restoreThenLoad().ignore();
  offerAnnouncementPopupWhenLoaded(context()).ignore();
  // A referral code that came with a link waits for a signed-in account.
  ReferralLinks::instance().attachIfPending().ignore();
}

void HomePageState::dispose() {
  if (DesktopTray::supported()) DesktopTray::instance().unbind();
  for (auto* timer : {&_polling._pollTimer, &_liveTunnel._tunnelPollTimer, &_reactions._networkWakeTimer,
                      &_servicesList._fetchWatchdog, &_selection._purchaseHoldTimer}) {
    if (*timer) timer->value().cancel();
    timer->reset();
  }
  if (_lifecycleBinding != nullptr) _lifecycleBinding->removeObserver(this);
  _lifecycleBinding = nullptr;
  // Every listener this page added (the status design, the account revision, the
  // connection revision) goes with its handle.
  _listeners.clear();
  // A newer home page that took the tray's keys meanwhile keeps them.
  if (trayHandlerOwner() == this) {
    HomeTrayActions::clearHandler();
    trayHandlerOwner() = nullptr;
  }
  _disposeHealthHooks();
  _disposeFreeTier();
  _disposeConnectionReactions();
  _disposeServicePolling();
  _clearHooks();
  _nopay.detach();
  if (_keys._connectFocus) _keys._connectFocus->dispose();
}

void HomePageState::_onStatusDesign() { update({}); }

void HomePageState::_publishHooks() {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  publishForPage(zelSwitchProtocolHook, this,
                 std::function<Future<bool>(ZelProtocolSwitch)>([weak](ZelProtocolSwitch request) -> Future<bool> {
                   if (auto page = _mountedPage(weak)) return page->_switchProtocolForZel(std::move(request));
                   return toolkit::async::makeReadyFuture(false);
                 }));
  // The same reader for the assistant and for the VPN controller: the selected service's id
  // while this page is mounted, none once it is not.
  const std::function<std::optional<std::string>()> selectedId = [weak]() -> std::optional<std::string> {
    if (auto page = _mountedPage(weak)) return page->_selectedServiceIdForZel();
    return std::nullopt;
  };
  publishForPage(zelSelectedServiceIdHook, this, selectedId);
  publishForPage(MyVPN::state().selectedServiceIdReader, this, selectedId);
  publishForPage(pushSelectVpnHook, this,
                 VpnOpenHook([weak](std::string id, AccountRequestScope scope, CurrencyTest isCurrent) -> Future<bool> {
                   if (auto page = _mountedPage(weak)) {
                     return page->_selectVpnFromPush(std::move(id), std::move(scope), std::move(isCurrent));
                   }
                   return toolkit::async::makeReadyFuture(false);
                 }));
  publishForPage(pushSelectOwnedVpnHook, this,
                 VpnOpenHook([weak](std::string id, AccountRequestScope scope, CurrencyTest isCurrent) -> Future<bool> {
                   if (auto page = _mountedPage(weak)) {
                     return page->_selectOwnedVpnFromPush(std::move(id), std::move(scope), std::move(isCurrent));
                   }
                   return toolkit::async::makeReadyFuture(false);
                 }));
  publishForPage(StoreReview::momentCheck, this, std::function<bool()>([weak] {
                   auto page = _mountedPage(weak);
                   return page && page->_storeReviewMoment();
                 }));
}

void HomePageState::_clearHooks() {
  clearIfPublishedBy(pushSelectVpnHook, this);
  clearIfPublishedBy(pushSelectOwnedVpnHook, this);
  clearIfPublishedBy(zelSwitchProtocolHook, this);
  clearIfPublishedBy(zelSelectedServiceIdHook, this);
  clearIfPublishedBy(MyVPN::state().selectedServiceIdReader, this);
  clearIfPublishedBy(StoreReview::momentCheck, this);
}

}  // namespace korvel::app
