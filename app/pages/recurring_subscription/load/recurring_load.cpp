/*
 * Fills the page state from the account's requests and re-reads the subscriptions while a payment
 * is pending. Each load or poll stores a fresh token in the page and builds a guard around it; the
 * guard goes along with the account requests and is tested again after the waits, so a run whose
 * token was replaced stops before it writes. _reload runs one load and then lets _watchAuthorized
 * start polls. A poll's wait sits in _pollWaits, where a newer poll or the closing page can end it
 * early.
 */
#include "app/pages/recurring_subscription/load/recurring_load.h"

#include <algorithm>
#include <any>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/active_services/get_active_services.h"
#include "app/services/checkout/recurring/recurring_subscription_calls.h"
#include "app/services/checkout/subscription_slots.h"
#include "app/services/checkout/window/gateway_checkout_access.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app::recurring_page {

namespace async = toolkit::async;
namespace ui = toolkit::ui;
using PagePtr = std::shared_ptr<RecurringSubscriptionPageState>;

namespace {

// The load's guard: the page is current and this load is still the newest.
CurrencyTest loadGuard(const PagePtr& page, const RecurringToken& token) {
  // The guard holds the page weakly, so a request that keeps the guard does not keep a closed page
  // alive. Every token holds 0; they differ by address, and the copy captured here prevents that
  // address from being reused.
  const std::weak_ptr<ui::StateBase> weak = page->weak_from_this();
  return [weak, token] {
    PagePtr p = RecurringSubscriptionPageState::mountedPage(weak);
    return p != nullptr && p->_consumerCurrent() && p->_loadToken == token;
  };
}

// The poll's guard: the page is current, the poll still owns its id, the action generation
// has not moved and the caller's test is not false.
CurrencyTest pollGuard(const PagePtr& page, std::int64_t id, const RecurringToken& token, int generation,
                       CurrencyTest callerCurrent) {
  const std::weak_ptr<ui::StateBase> weak = page->weak_from_this();
  return [weak, id, token, generation, callerCurrent = std::move(callerCurrent)] {
    PagePtr p = RecurringSubscriptionPageState::mountedPage(weak);
    // The generation was copied when the poll began: a poll begun at 3 ends once a replacing
    // reload raises the field to 4.
    if (p == nullptr || !p->_consumerCurrent() || p->_actionGeneration != generation) return false;
    auto owner = p->_pollTokens.find(id);
    if (owner == p->_pollTokens.end() || owner->second != token) return false;
    return !callerCurrent || callerCurrent();
  };
}

// An exception counts as not allowed, so a failed access check cannot break off the load that
// awaits it.
async::Task<bool> checkoutAllowed() {
  try {
    async::Future<bool> asking = GatewayCheckoutAccess::allowed();
    const bool allowed = co_await asking;
    co_return allowed;
  } catch (const std::exception&) {
    co_return false;
  }
}

// An exception becomes a failure result, which makes _load keep the services it already had.
async::Task<DataOrFailure<ActiveServiceList>> accountServices(AccountRequestScope scope, CurrencyTest guard) {
  try {
    GetActiveServicesArgs args{.includeFree = false, .accountScope = std::move(scope), .isCurrent = std::move(guard)};
    async::Task<DataOrFailure<ActiveServiceList>> reading = getActiveServices(std::move(args));
    DataOrFailure<ActiveServiceList> read = co_await reading;
    co_return read;
  } catch (const std::exception&) {
    co_return DataOrFailure<ActiveServiceList>::failure("");
  }
}

bool blocksReturn(const RecurringSubscription& s) { return s.isActive() || s.canResume || s.status == "pending"; }

// The wait between two reads of a poll: 5 s on the event loop's clock, or until the page
// closes (stopPollWaits completes it early).
std::shared_ptr<RecurringPollWait> pollWait(RecurringSubscriptionPageState& page, std::int64_t id) {
  auto wait = std::make_shared<RecurringPollWait>();
  // The timer captures the completer, not the wait: the wait owns the timer, so capturing it would
  // make a cycle.
  async::Completer<void> done = wait->done;
  wait->timer = async::Timer(kRecurringPollWait, [done] { done.tryComplete(); });
  page._pollWaits[id] = wait;
  return wait;
}

void endWait(RecurringSubscriptionPageState& page, std::int64_t id) {
  auto it = page._pollWaits.find(id);
  if (it == page._pollWaits.end()) return;
  // A cancelled timer no longer completes the wait, so it is completed by hand; otherwise the poll
  // would stay suspended.
  it->second->timer.cancel();
  it->second->done.tryComplete();
  page._pollWaits.erase(it);
}

// _watchAuthorized does not await this task, so exceptions end here. The id is released on failure
// too, or the subscription could not be watched again.
async::Task<void> watchOne(PagePtr page, std::int64_t id) {
  async::Task<void> polling = _pollUntilPaid(page, id);
  try {
    co_await polling;
  } catch (const std::exception&) {
  }
  page->_watchedIds.erase(id);
}

}  // namespace

async::Task<void> _load(PagePtr page) {
  const RecurringToken token = newRecurringToken();
  page->_loadToken = token;
  const CurrencyTest current = loadGuard(page, token);
  if (!current()) co_return;
  // The guard has just shown that the scope is set, so it can be dereferenced.
  const AccountRequestScope scope = *page->_consumerAccount;

  async::Task<bool> allowing = checkoutAllowed();
  async::Task<DataOrFailure<ActiveServiceList>> services = accountServices(scope, current);
  GetSubscriptionSlotsArgs slotArgs{.accountScope = scope, .isCurrent = current, .tier = "shared"};
  async::Task<SubscriptionSlots> sharedReading = getSubscriptionSlots(std::move(slotArgs));

  GetRecurringSubscriptionsArgs listArgs{.accountScope = scope, .isCurrent = current};
  async::Task<DataOrFailure<std::vector<RecurringSubscription>>> listing = readRecurringSubscriptions(std::move(listArgs));
  const DataOrFailure<std::vector<RecurringSubscription>> read = co_await listing;
  if (!current()) co_return;
  // A failed read gives an empty list, which also rules out the automatic return below.
  const std::vector<RecurringSubscription> all =
      read.isSuccess() && read.data() ? *read.data() : std::vector<RecurringSubscription>{};
  std::optional<std::string> failure;
  if (!read.isSuccess()) failure = read.message();
  const bool allowed = co_await allowing;
  if (!current()) co_return;
  SubscriptionSlots shared = co_await sharedReading;
  if (!current()) co_return;

  std::vector<RecurringSubscription> kept = page->_ofThisVpn(all);
  // The emptiness test is needed because none_of is true for an empty list. One ended subscription
  // that cannot resume closes the page; a second one that is "pending" keeps it open.
  if (page->props().returnToRenewal && allowed && !kept.empty() &&
      std::none_of(kept.begin(), kept.end(), blocksReturn)) {
    MyNavigator::pop(page->context(), std::any(true));
    co_return;
  }
  page->rebuild([&] {
    // A failed read keeps what an earlier load showed, and says why it is not fresh.
    if (!failure) page->_subscriptions = std::move(kept);
    page->_loadFailure = std::move(failure);
    page->_sharedSlots = std::move(shared);
    page->_loading = false;
    page->_webCheckoutAllowed = allowed;
  });

  // The services are awaited last, so the subscriptions are already on screen while this read is
  // still running.
  const DataOrFailure<ActiveServiceList> servicesRead = co_await services;
  if (!current()) co_return;
  page->rebuild([&] {
    if (servicesRead.isSuccess()) page->_activeServices = servicesRead.data() ? *servicesRead.data() : ActiveServiceList{};
    page->_servicesLoading = false;
  });
}

async::Task<void> _reload(PagePtr page, bool replaceActions) {
  if (!page->_consumerCurrent()) co_return;
  if (replaceActions) page->_actionGeneration += 1;
  if (page->_subscriptions.empty() && page->_listedOneTime().empty()) page->rebuild([&] { page->_loading = true; });
  async::Task<void> loading = _load(page);
  co_await loading;
  _watchAuthorized(page);
}

void _watchAuthorized(PagePtr page) {
  if (!page->_consumerCurrent()) return;
  for (const RecurringSubscription& s : page->_subscriptions) {
    if (s.status != "pending" || !s.awaitingConfirmation || page->_watchedIds.contains(s.id)) continue;
    // The id goes in before the poll starts, because watchOne takes it out when the poll ends.
    page->_watchedIds.insert(s.id);
    watchOne(page, s.id);
  }
}

async::Task<void> _pollUntilPaid(PagePtr page, std::int64_t id, CurrencyTest callerCurrent) {
  const RecurringToken token = newRecurringToken();
  // The token is replaced before the older wait is ended, so the older poll fails its guard when
  // it wakes.
  page->_pollTokens[id] = token;
  endWait(*page, id);
  const CurrencyTest current = pollGuard(page, id, token, page->_actionGeneration, std::move(callerCurrent));
  for (int read = 0; read < kRecurringPollReads; ++read) {
    if (!current()) break;
    GetRecurringSubscriptionsArgs args{.accountScope = *page->_consumerAccount, .isCurrent = current};
    async::Task<std::vector<RecurringSubscription>> listing = getRecurringSubscriptions(std::move(args));
    const std::vector<RecurringSubscription> all = co_await listing;
    if (!current()) break;
    page->rebuild([&] { page->_subscriptions = page->_ofThisVpn(all); });
    // The search uses the unfiltered list, so a subscription that _ofThisVpn leaves out is still
    // followed.
    const auto found = std::find_if(all.begin(), all.end(), [id](const RecurringSubscription& s) { return s.id == id; });
    if (found != all.end() && found->status == "pending") {
      // No wait follows the last read: 24 reads have 23 waits between them, 115 s in all.
      if (read + 1 == kRecurringPollReads) break;
      const std::shared_ptr<RecurringPollWait> wait = pollWait(*page, id);
      async::Future<void> waiting = wait->done.future();
      co_await waiting;
      // A newer poll may have stored its own wait under this id; only this poll's entry is
      // removed.
      if (auto mine = page->_pollWaits.find(id); mine != page->_pollWaits.end() && mine->second == wait) {
        page->_pollWaits.erase(mine);
      }
      continue;
    }
    if (found != all.end() && found->isActive()) page->_say(page->text("recurring_paid_message"));
    break;
  }
  auto owner = page->_pollTokens.find(id);
  if (owner != page->_pollTokens.end() && owner->second == token) page->_pollTokens.erase(owner);
}

void stopPollWaits(RecurringSubscriptionPageState& page) {
  // The waits are moved out first because a woken poll looks up and erases entries in _pollWaits,
  // which must not disturb this loop.
  std::map<std::int64_t, std::shared_ptr<RecurringPollWait>> waits = std::move(page._pollWaits);
  page._pollWaits.clear();
  for (auto& [id, wait] : waits) {
    wait->timer.cancel();
    wait->done.tryComplete();
  }
}

}  // namespace korvel::app::recurring_page
