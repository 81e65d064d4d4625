/*
 * Takes one purchase entry through a coroutine that picks a single destination and returns early
 * at each one it reaches, so the order of the branches is the priority of the routes. The
 * coroutine keeps a screen handle rather than a context, and asks shownScreen for the context
 * again after waits, since a page may close during any of them. Backend reads feed small plain
 * functions that choose an order or a service from a list, which keeps those choices testable
 * without a backend. A read that yields nothing moves the flow on to its next choice instead of
 * ending it.
 */
#include "app/pages/purchase_entry/purchase_entry_flow.h"

#include <algorithm>
#include <any>
#include <utility>

#include "app/models/free_tier/free_vpn_capabilities.h"
#include "app/pages/announcements/sheet/notice_sheet_action.h"
#include "app/pages/checkout_actions/pending_order_openers.h"
#include "app/pages/checkout_actions/pending_order_target.h"
#include "app/pages/free_tier/free_vpn_page.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/pages/sign_in/login_page.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/active_services/get_suspended_services.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/checkout/free_upsell_loader.h"
#include "app/services/checkout/promo/pending_promo.h"
#include "app/services/checkout/trial_welcome.h"
#include "app/services/pending_actions/service_renewal_action.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/navigation/my_navigator.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

namespace {

// An absent number is sent as JSON null, so the event carries the term_months key either way.
json::Json optionalInt(const std::optional<int>& value) { return value ? json::Json(*value) : json::Json(nullptr); }

// Holds its own copies of the source and the entry, because it is called after waits and handed by
// value into openUnder. The tab it reports is the one the entry asked for: a free entry turned
// into a personal order sends route "order" with the free tab.
struct Recorder {
  std::string source;
  PurchaseEntry entry;
  bool promo = false;

  void operator()(const std::string& route) const {
    AppActionEvents::send(kPurchaseEntryOpenedEvent, {{"source", source},
                                                      {"route", route},
                                                      {"tab", std::string(toString(entry.tab))},
                                                      {"trial", entry.trial},
                                                      {"term_months", optionalInt(entry.term)},
                                                      {"promo", promo},
                                                      {"invoice", entry.invoice.has_value()}});
  }
};

// Records the route, then pushes the page from the right and waits until it closes.
async::Task<void> openUnder(NoticeScreen screen, Recorder record, std::string route, std::string routeName,
                            ui::WidgetPtr page) {
  // The context is looked up before recording, so a route is not reported when its page can no
  // longer be pushed.
  ui::BuildContext* at = shownScreen(screen);
  if (at == nullptr) co_return;
  record(route);
  async::Future<std::any> closed = MyNavigator::pushToRight(*at, std::move(routeName), std::move(page));
  co_await closed;
}

// The parameters are taken by value because the coroutine outlives the call: references to the
// caller's entry or source could dangle after the first wait.
async::Task<void> flow(NoticeScreen screen, PurchaseEntry entry, std::string source, std::optional<std::string> promoLink) {
  if (promoLink) {
    async::Task<void> considering = PromoLinks::consider(*promoLink);
    co_await considering;
  }
  // Only the entry's own code decides the promo flag of the events. A promo link alone leaves it
  // false.
  const std::optional<std::string> promo = PromoLinks::normalize(entry.promo);
  if (promo) {
    async::Task<void> saving = PromoLinks::save(*promo);
    co_await saving;
  }
  const Recorder record{source, entry, promo.has_value()};

  // Fetched only now, after the promo waits, and there is no further wait before the sign-in page
  // uses it.
  ui::BuildContext* at = shownScreen(screen);
  if (at == nullptr) co_return;
  if (!MyAPI::hasAccessToken()) {
    record("login_required");
    async::Future<std::optional<bool>> signingIn =
        MyNavigator::pushToRight<bool>(*at, LoginPage::kRouteName, LoginPage::create({}));
    const std::optional<bool> signedIn = co_await signingIn;
    // An empty result, as when the page is popped without an answer, also differs from true and
    // counts as declined. A true result still needs an access token to be there.
    if (signedIn != true || shownScreen(screen) == nullptr || !MyAPI::hasAccessToken()) {
      record("login_declined");
      co_return;
    }
  }
  // Captured after the sign-in step, so it belongs to the account the flow goes on with. The later
  // pages and the capability reads are given this same scope.
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());

  // A renewal ends inside this block whatever it finds, so unpaid orders, trials and tabs play no
  // part in it.
  if (entry.renew) {
    std::optional<std::string> service = entry.service;
    if (!service) {
      async::Task<std::optional<std::string>> picking = _serviceToRenew();
      service = co_await picking;
    }
    at = shownScreen(screen);
    if (at == nullptr) co_return;
    // Neither the entry nor the account's lists named a service: go back to the first route
    // instead of opening a renewal page without an id.
    if (!service) {
      record("renewal_list");
      ui::Navigator::of(*at).popUntil([](const ui::Route& route) { return route.isFirst(); });
      co_return;
    }
    record("renewal");
    async::Future<void> renewing = ServiceRenewalAction::openPage(
        *at, *service, scope, {.preferredTermMonths = entry.term, .isCurrent = scope.currencyTest()});
    co_await renewing;
    co_return;
  }

  // Trial and free entries skip this lookup, and it is not made later either: a trial that turns
  // out to have no offer goes on to its tab without looking for an unpaid order.
  if (!entry.trial && entry.tab != PurchaseTab::free && entry.checkUnpaid) {
    async::Task<std::optional<PendingOrder>> looking = _unpaidOrder(entry);
    std::optional<PendingOrder> order = co_await looking;
    if (shownScreen(screen) == nullptr) co_return;
    if (order) {
      at = shownScreen(screen);
      if (at == nullptr) co_return;
      record("pending");
      async::Future<void> reopening = openPendingOrder(*at, std::move(*order), scope);
      co_await reopening;
      co_return;
    }
  }

  // Working copies that the free tier's upsell may fill in, while the entry itself stays as the
  // caller gave it.
  std::optional<std::string> exit = entry.exit;
  std::optional<std::string> exitCity = entry.exitCity;
  std::optional<FreeUpsell> upsell = entry.upsell;
  // The capabilities are read only if the exit or the upsell is missing; an entry that brings both
  // saves the request.
  if (entry.tab != PurchaseTab::free && entry.freeRoute && (!exit || !upsell)) {
    async::Task<std::optional<FreeVpnCapabilities>> reading = _freeCapabilities(scope);
    const std::optional<FreeVpnCapabilities> capabilities = co_await reading;
    if (shownScreen(screen) == nullptr) co_return;
    if (capabilities && capabilities->upsell) {
      const FreeUpsell& offered = *capabilities->upsell;
      if (!upsell) upsell = offered;
      // Empty text counts as no exit and leaves the optional unset. With nothing set in the entry,
      // an upsell of "DE" and "ber" gives exit DE and city ber.
      if (!exit && !offered.exitCountry.empty()) exit = offered.exitCountry;
      if (!exitCity && !offered.exitCity.empty()) exitCity = offered.exitCity;
    }
  }

  const CurrencyTest current = scope.currencyTest();
  // A trial on the free tab is passed over here and treated as a plain free entry.
  if (entry.trial && entry.tab != PurchaseTab::free) {
    async::Task<std::optional<TrialOffer>> loading = TrialWelcome::loadOffer({});
    std::optional<TrialOffer> offer = co_await loading;
    if (shownScreen(screen) == nullptr) co_return;
    if (offer) {
      async::Task<void> opening = openUnder(screen, record, "trial", "Trial location",
                                            ChangeLocationPage::create({.accountScope = scope,
                                                                        .isCurrent = current,
                                                                        .trialOffer = std::move(offer),
                                                                        .exitCountry = exit,
                                                                        .exitCity = exitCity,
                                                                        .upsell = upsell}));
      co_await opening;
      co_return;
    }
    // No return here: the flow goes on to the entry's tab, so one entry can send two events, such
    // as "trial_unavailable" and then "order".
    record("trial_unavailable");
  }

  // A copy, because an unavailable free tier changes it to personal below.
  PurchaseTab tab = entry.tab;
  if (tab == PurchaseTab::free) {
    async::Task<std::optional<FreeVpnCapabilities>> reading = _freeCapabilities(scope);
    const std::optional<FreeVpnCapabilities> capabilities = co_await reading;
    if (shownScreen(screen) == nullptr) co_return;
    // Tested before ready(), so an account that already has a free configuration gets its page
    // even if the tier is not ready.
    if (capabilities && capabilities->hasFreeConfig) {
      async::Task<void> opening =
          openUnder(screen, record, "free_manage", "FREE VPN", FreeVpnPage::create({.placement = "purchase_entry"}));
      co_await opening;
      co_return;
    }
    // Not known, or ready: the free tab. Known and not ready: the personal order instead.
    if (capabilities && !capabilities->ready()) {
      record("free_unavailable");
      tab = PurchaseTab::personal;
    }
  }

  ChangeLocationPageProps props{.accountScope = scope, .isCurrent = current};
  std::string route;
  switch (tab) {
    case PurchaseTab::free:
      route = "free";
      props.initialFreeTab = true;
      break;
    case PurchaseTab::shared:
      route = "shared";
      props.initialSharedTab = true;
      break;
    case PurchaseTab::personal:
      route = "order";
      break;
  }
  // Tests the final tab, not the entry's: a free entry that became a personal order still hands
  // over the exit, term and upsell it came with.
  if (tab != PurchaseTab::free) {
    props.exitCountry = exit;
    props.exitCity = exitCity;
    props.termMonths = entry.term;
    props.upsell = upsell;
  }
  props.freeEntryPlacement = "hidden";
  async::Task<void> opening =
      openUnder(screen, record, route, "Purchase entry " + route, ChangeLocationPage::create(std::move(props)));
  co_await opening;
}

}  // namespace

// The context is used only here, to make the screen handle; the coroutine does not hold it over
// its waits.
async::Future<void> openPurchaseEntryFlow(ui::BuildContext& context, const PurchaseEntry& entry,
                                          const std::string& source, const std::optional<std::string>& promoLink) {
  return flow(noticeScreenOf(context), entry, source, promoLink).future();
}

std::optional<PendingOrder> unpaidOrderFor(const PurchaseEntry& entry, const std::vector<PendingOrder>& orders) {
  // An invoice decides alone: if it is not in the list the answer is none, with no fallback to
  // tier or term.
  if (entry.invoice) {
    for (const PendingOrder& order : orders) {
      if (order.invoiceId == *entry.invoice) return order;
    }
    return std::nullopt;
  }
  for (const PendingOrder& order : orders) {
    // Compares two yes/no answers, so any tier other than "shared" matches any tab other than
    // shared.
    if ((order.vpnTier == "shared") != (entry.tab == PurchaseTab::shared)) continue;
    if (entry.term && order.termMonths != *entry.term) continue;
    if (entry.promo && order.entryForExit) continue;
    return order;
  }
  return std::nullopt;
}

// Takes the entry by value, since it is needed again after the wait for the orders.
async::Task<std::optional<PendingOrder>> _unpaidOrder(PurchaseEntry entry) {
  async::Task<std::optional<std::vector<PendingOrder>>> reading = readPendingOrdersWithin(std::nullopt);
  const std::optional<std::vector<PendingOrder>> orders = co_await reading;
  // A failure or the time-out: no unpaid order is known.
  if (!orders) co_return std::nullopt;
  co_return unpaidOrderFor(entry, *orders);
}

std::optional<std::string> suspendedServiceToRenew(const std::vector<SuspendedService>& services) {
  // Pointers into the caller's list, so sorting moves no services; they are not used after the
  // return.
  std::vector<const SuspendedService*> kept;
  for (const SuspendedService& service : services) {
    if (!text::isBlank(service.id())) kept.push_back(&service);
  }
  // Earliest restore-until date first, services without one after all others; ties keep
  // the order of the list.
  std::stable_sort(kept.begin(), kept.end(), [](const SuspendedService* a, const SuspendedService* b) {
    // Handles missing dates before the comparison below dereferences them. Two services without a
    // date compare as equal, which the sort needs for a consistent order and for keeping their
    // places.
    if (!a->restoreUntil() || !b->restoreUntil()) return a->restoreUntil().has_value() && !b->restoreUntil();
    return *a->restoreUntil() < *b->restoreUntil();
  });
  if (kept.empty()) return std::nullopt;
  return kept.front()->id();
}

std::optional<std::string> activeServiceToRenew(const ActiveServiceList& services) {
  std::vector<const ActiveService*> kept;
  for (const ActiveServicePtr& service : services) {
    // The list may hold null pointers, so this check has to precede the reads of the service.
    if (service == nullptr) continue;
    const std::string& id = service->id();
    if (service->access() == "guest" || service->isCorporate() || service->isFree() || service->vpnTier() == "free" ||
        id == "free:saved" || id.starts_with("free:") || text::isBlank(id)) {
      continue;
    }
    kept.push_back(service.get());
  }
  std::stable_sort(kept.begin(), kept.end(), [](const ActiveService* a, const ActiveService* b) {
    // Empty text would sort before any date, so it is put last explicitly. The rest compare as
    // text, which follows the calendar for dates written alike: "2027-02-01" comes before
    // "2027-05-01".
    if (a->paidUntil().empty() || b->paidUntil().empty()) return !a->paidUntil().empty() && b->paidUntil().empty();
    return a->paidUntil() < b->paidUntil();
  });
  if (kept.empty()) return std::nullopt;
  return kept.front()->id();
}

// Each read has its own try block, so a failure of the first still lets the second run. An empty
// result makes the flow take "renewal_list".
async::Task<std::optional<std::string>> _serviceToRenew() {
  try {
    async::Task<std::optional<std::vector<SuspendedService>>> suspended = getSuspendedServices();
    const std::optional<std::vector<SuspendedService>> stopped = co_await suspended;
    if (stopped) {
      // A list with no usable id falls through to the active services, just like a missing list.
      if (std::optional<std::string> id = suspendedServiceToRenew(*stopped)) co_return id;
    }
  } catch (...) {
    // A failed read of the suspended services moves on to the active ones.
  }
  try {
    // The bound keeps the user from waiting on this read without end; an exception from it ends in
    // the handler below as no service.
    async::Future<DataOrFailure<ActiveServiceList>> reading =
        async::timeout(getActiveServices({.includeFree = false}), kRenewableServicesBound);
    const DataOrFailure<ActiveServiceList> active = co_await reading;
    if (!active.isSuccess() || !active.data()) co_return std::nullopt;
    co_return activeServiceToRenew(*active.data());
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace korvel::app
