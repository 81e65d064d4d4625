/*
 * Loads what the free order needs, fills in a domestic policy and a route, and submits them to the
 * free connection. The loaders write into the shared page state inside rebuild calls, and the
 * defaults then fill only what is still empty, so a saved or chosen value stays. Each coroutine
 * holds the page by shared pointer and checks after its waits that the page still serves the same
 * account before going on. Submitting checks the form, may show the pre-connect offer, connects,
 * and turns the result into a closed page or a free problem.
 */
#include "app/pages/subscription/free_order/free_order.h"

#include <algorithm>

#include "app/features/free_tier/free_exit_choice.h"
#include "app/pages/subscription/checkout_view/checkout_form.h"
#include "app/pages/subscription/free_order/free_pre_offer.h"
#include "app/pages/subscription/free_order/tariff_switch.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/promo/page_promo.h"
#include "app/services/analytics/free_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/free_tier/free_vpn_request.h"
#include "app/services/notifications/free_tier/free_notifications_enable.h"
#include "app/services/notifications/scope/reminder_account.h"
#include "app/services/notifications/settings/notification_settings_store.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/free/notifications_required/free_notifications_required_dialog.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

int accountRevision() { return MyAPI::accountRevision().value(); }

// Before a load changes the form, a plan the user is working with keeps its pricing id, so
// that the change of the offered tariffs does not move the selection under them.
void pinPricing(SubscriptionPageState& page) {
  // An unset web route counts as not being on it, and a pricing id that is already pinned is never
  // replaced here.
  if (!page._webRoute.value_or(false) || page._selectedPricingId || !gatewayCheckoutTouchedOrInFlight(page)) return;
  if (std::optional<Pricing> plan = selectedWebPlan(page)) page._selectedPricingId = plan->pricingId;
}

// A failed reply and a successful one without data both come out as no capabilities, so the
// callers have one case to handle.
std::optional<FreeVpnCapabilities> capabilitiesOf(const DataOrFailure<json::Json>& reply) {
  if (!reply.isSuccess() || !reply.data()) return std::nullopt;
  return FreeVpnCapabilities::fromJson(*reply.data());
}

// A load can finish in the middle of a purchase; the promo is then left as it is instead of
// changing under the running payment.
void syncPromoUnlessBusy(SubscriptionPageState& page) {
  if (!page._webBusy && !page._storePurchasing) syncLinkedPromoToTerm(page);
}

bool isLoadedCity(const SubscriptionPageState& page, std::int64_t id) {
  return std::any_of(page._freeLocations.begin(), page._freeLocations.end(),
                     [id](const FreeVpnLocation& location) { return location.cityId == id; });
}

// The refresh is not waited for and its result is dropped, so a slow or failed one cannot hold up
// the submit.
void refreshServices(const SubscriptionPageState& page) {
  Future<void> refreshing = ActiveServicesCacheService::instance().requestRefresh({.accountScope = page._consumerAccount});
  refreshing.ignore();
}

}  // namespace

// Neither load is awaited here. Both get a shared owner of the page, because they go on using its
// state after their requests return.
void startFreeOrderLoads(SubscriptionPageState& page) {
  Task<void> capabilities = loadFreeCapabilities(page.self());
  (void)capabilities;
  if (page._freeTariff) {
    Task<void> catalogue = ensureFreeOrderCatalogLoaded(page.self());
    (void)catalogue;
  }
}

Task<void> loadFreeCapabilities(std::shared_ptr<SubscriptionPageState> page) {
  if (!page->_consumerCurrent() || !MyAPI::hasAccessToken()) co_return;
  // Taken before the request and compared after it, so a reply that belongs to an earlier account
  // revision is dropped.
  const int revision = accountRevision();
  Task<DataOrFailure<json::Json>> reading =
      freeVpnRequest("capabilities", *page->_consumerAccount, page->consumerTest());
  DataOrFailure<json::Json> reply = co_await reading;
  if (!page->_consumerCurrent() || accountRevision() != revision) co_return;
  const std::optional<FreeVpnCapabilities> capabilities = capabilitiesOf(reply);
  // An account that already has a free configuration is not offered the choice by this load, even
  // when the capabilities are ready.
  const bool offered = capabilities && capabilities->ready() && !capabilities->hasFreeConfig;
  page->rebuild([&] {
    // Has to come before the offer flag changes, since it reads the plan that is selected under
    // the old set of tariffs.
    pinPricing(*page);
    // Capabilities already stored, for instance by the catalogue load, are kept; the offer flag
    // below is still set from this reply.
    if (!page->_freeCapabilities) page->_freeCapabilities = capabilities;
    page->_freeChoiceOffered = offered;
    syncPromoUnlessBusy(*page);
    // Only a reply that could be read takes the page off the free tariff; a failed request leaves
    // the selection alone.
    if (capabilities && !offered) page->_freeTariff = false;
  });
  maybeApplyInviteFree(*page);
}

Task<void> ensureFreeOrderCatalogLoaded(std::shared_ptr<SubscriptionPageState> page) {
  if (!page->_consumerCurrent()) co_return;
  // Capabilities alone do not count as loaded: while the location list is empty, a later call asks
  // for everything again. In the other cases only the defaults are applied to what is there.
  if ((page->_freeCapabilities && !page->_freeLocations.empty()) || !MyAPI::hasAccessToken() ||
      page->_freeCatalogLoading) {
    page->rebuild([&] { applyFreeOrderDefaults(*page); });
    co_return;
  }
  page->rebuild([&] { page->_freeCatalogLoading = true; });
  // Clears the loading flag on every way out of the coroutine, the early returns and exceptions
  // included. A flag left set would send each later call into the branch above and the catalogue
  // would never load.
  struct LoadingMark {
    std::shared_ptr<SubscriptionPageState> page;
    ~LoadingMark() {
      if (page->mounted()) page->rebuild([p = page.get()] { p->_freeCatalogLoading = false; });
    }
  } mark{page};

  // Copied once, so that all three requests go out for the same account. They run one after
  // another, and a page that is no longer current stops the rest.
  const AccountRequestScope scope = *page->_consumerAccount;
  Task<DataOrFailure<json::Json>> capabilitiesCall = freeVpnRequest("capabilities", scope, page->consumerTest());
  DataOrFailure<json::Json> capabilities = co_await capabilitiesCall;
  if (!page->_consumerCurrent()) co_return;
  Task<DataOrFailure<json::Json>> locationsCall = freeVpnRequest("locations", scope, page->consumerTest());
  DataOrFailure<json::Json> locations = co_await locationsCall;
  if (!page->_consumerCurrent()) co_return;
  Task<DataOrFailure<json::Json>> configCall = freeVpnRequest("config", scope, page->consumerTest());
  DataOrFailure<json::Json> config = co_await configCall;
  if (!page->_consumerCurrent()) co_return;

  page->rebuild([&] {
    // When the capabilities could not be read, those already on the page stay, and the locations
    // and configuration are still applied.
    if (std::optional<FreeVpnCapabilities> parsed = capabilitiesOf(capabilities)) {
      pinPricing(*page);
      page->_freeChoiceOffered = parsed->ready();
      page->_freeCapabilities = std::move(parsed);
      syncPromoUnlessBusy(*page);
    }
    // Stands in for the list when the reply is a failure or has no "locations"; it is a named
    // object so that the reference below stays valid.
    const json::Json none;
    const json::Json& list =
        locations.isSuccess() && locations.data() && locations.data()->is_object() && locations.data()->contains("locations")
            ? (*locations.data())["locations"]
            : none;
    // The order matters: the saved configuration looks its policy up in the capabilities and
    // checks its city ids against these locations, and the defaults come last to fill whatever it
    // left empty.
    page->_freeLocations = FreeVpnLocation::listFromJson(list, MyAPI::languageCode());
    if (config.isSuccess() && config.data()) applySavedFreeConfig(*page, *config.data());
    applyFreeOrderDefaults(*page);
  });
}

std::optional<FreeDomesticPolicy> freePolicyForCode(const SubscriptionPageState& page, const std::string& code) {
  if (!page._freeCapabilities) return std::nullopt;
  return page._freeCapabilities->policyFor(code);
}

std::vector<FreeDomesticPolicy> allFreeDomesticPolicies(const SubscriptionPageState& page) {
  std::vector<FreeDomesticPolicy> policies;
  if (page._freeCapabilities) {
    for (const std::string& code : page._freeCapabilities->directCountryCodes()) {
      if (std::optional<FreeDomesticPolicy> policy = page._freeCapabilities->policyFor(code)) policies.push_back(*policy);
    }
  }
  // The selected policy may be absent from the capabilities' list; it is added in front so that
  // the selector can still show it.
  if (page._freePolicy &&
      std::none_of(policies.begin(), policies.end(), [&](const FreeDomesticPolicy& policy) {
        return policy.countryCode == page._freePolicy->countryCode;
      })) {
    policies.insert(policies.begin(), *page._freePolicy);
  }
  return policies;
}

std::vector<FreeVpnLocation> freeExits(const SubscriptionPageState& page) {
  // Without a policy the home code is empty, so every available location that has a country code
  // counts as an exit.
  const std::string home = page._freePolicy ? page._freePolicy->countryCode : "";
  std::vector<FreeVpnLocation> exits;
  for (const FreeVpnLocation& location : page._freeLocations) {
    if (location.available && !location.countryCode.empty() && location.countryCode != home) exits.push_back(location);
  }
  return exits;
}

void applyFreeOrderDefaults(SubscriptionPageState& page) {
  std::optional<std::string> code;
  // The recommended country comes first, then a two-letter checkout country. If neither leads to a
  // policy, the first listed one is taken.
  if (page._freeCapabilities && page._freeCapabilities->recommendedCountryCode) {
    code = page._freeCapabilities->recommendedCountryCode;
  } else if (page._checkoutCountry.size() == 2) {
    code = page._checkoutCountry;
  }
  if (!page._freePolicy) {
    if (code) page._freePolicy = freePolicyForCode(page, *code);
    if (!page._freePolicy) {
      const std::vector<FreeDomesticPolicy> all = allFreeDomesticPolicies(page);
      if (!all.empty()) page._freePolicy = all.front();
    }
  }
  // A route that is already set is kept, which lets this run again after each load and at each
  // submit without undoing a choice.
  if (!page._freeSelectedIds.empty() || page._freeLocations.empty()) return;

  const std::string home = page._freePolicy ? page._freePolicy->countryCode : "";
  std::optional<FreeVpnLocation> entry;
  for (const FreeVpnLocation& location : page._freeLocations) {
    if (!location.available || location.countryCode != home) continue;
    // The first available home city is the fallback, and the recommended one replaces it: with
    // home cities 11 and 12 and 12 recommended, the entry is 11, then 12, and the loop ends.
    if (!entry) entry = location;
    if (page._freeCapabilities && page._freeCapabilities->recommendedEntryCityId == location.cityId) {
      entry = location;
      break;
    }
  }
  const std::vector<FreeVpnLocation> exits = freeExits(page);
  // An entry alone makes no route, so the ids stay empty and a submit answers "free_no_seats".
  if (exits.empty()) return;
  const FreeVpnLocation& exit = pickDefaultFreeExit(page._freeCapabilities, entry ? entry->cityId : 0, exits);
  // The entry goes first: entry 12 with exit 40 gives {12, 40}, and without an entry the route is
  // {40}.
  if (entry && entry->cityId != exit.cityId) {
    page._freeSelectedIds = {static_cast<int>(entry->cityId), static_cast<int>(exit.cityId)};
  } else {
    page._freeSelectedIds = {static_cast<int>(exit.cityId)};
  }
}

void applySavedFreeConfig(SubscriptionPageState& page, const json::Json& config) {
  if (!config.is_object() || config.empty()) return;
  if (auto code = config.find("domestic_country_code"); code != config.end() && code->is_string()) {
    // A saved code without a policy empties the selection; the defaults that the catalogue load
    // applies next then pick another.
    page._freePolicy = freePolicyForCode(page, code->get<std::string>());
  }
  auto ids = config.find("city_ids");
  if (ids == config.end() || !ids->is_array() || ids->empty() || ids->size() > 2) return;
  std::vector<int> route;
  for (const json::Json& id : *ids) {
    // All or nothing: with cities 11 and 40 loaded, [11, 40] is taken, while [11, 99] returns
    // before the page's route is touched. The route is collected in a local for that reason.
    if (!id.is_number_integer() || !isLoadedCity(page, id.get<std::int64_t>())) return;
    route.push_back(id.get<int>());
  }
  page._freeSelectedIds = std::move(route);
}

void setFreeProblem(SubscriptionPageState& page, const std::optional<FreeVpnError>& error,
                    const std::optional<std::string>& text) {
  // The error and its text are set together, so clearing one clears the other. Describing an error
  // needs the page's context for the translations, hence the bare reason once the page is
  // unmounted.
  page._freeError = error;
  if (!error) {
    page._freeProblem = std::nullopt;
  } else if (text) {
    page._freeProblem = text;
  } else if (page.mounted()) {
    page._freeProblem = error->describe(page._freeCapabilities, ui::Localizations::of(page.context()));
  } else {
    page._freeProblem = error->reason;
  }
}

Task<void> submitFreeOrder(std::shared_ptr<SubscriptionPageState> page, bool takeover) {
  if (!page->_consumerCurrent() || page->_freeSubmitting) co_return;
  auto problem = [&](const std::string& reason, std::optional<std::string> text = std::nullopt) {
    page->rebuild([&] { setFreeProblem(*page, FreeVpnError{.reason = reason}, text); });
  };
  // Runs before the checks so that a form the user never touched can still be submitted with the
  // default policy and route.
  page->rebuild([&] { applyFreeOrderDefaults(*page); });
  if (!MyAPI::hasAccessToken()) {
    problem("free_sign_in_required");
    co_return;
  }
  if (!page->_freePolicy) {
    problem("free_validation", ui::Localizations::of(page->context()).tr("free_direct_required"));
    co_return;
  }
  // A selected route is not enough: a saved one can name loaded cities while no exit is available
  // any more.
  if (page->_freeSelectedIds.empty() || freeExits(*page).empty()) {
    problem("free_no_seats");
    co_return;
  }
  if (freeOrderWantsPreOffer(*page, takeover)) {
    Task<bool> offering = freeOrderPreConnectOffer(page);
    const bool goOn = co_await offering;
    // A second submit may have started, or the form changed, while the offer was open.
    if (!goOn || page->_freeSubmitting || !page->_freePolicy || page->_freeSelectedIds.empty()) co_return;
  }

  // Copies of the route and policy, so that changes to the form during the connect do not reach
  // the order under way.
  const std::vector<std::int64_t> route(page->_freeSelectedIds.begin(), page->_freeSelectedIds.end());
  const FreeDomesticPolicy policy = *page->_freePolicy;
  if (takeover) FreeAnalytics::track("free_takeover_click", {{"placement", "checkout"}});
  FreeAnalytics::track("free_connect_attempt",
                       {{"placement", "checkout"}, {"route_points", route.size()}, {"takeover", takeover}});
  // From here the flag blocks a second submit, so each path below has to lower it again while the
  // page is mounted.
  page->rebuild([&] {
    page->_freeSubmitting = true;
    setFreeProblem(*page, std::nullopt);
  });

  // Stays empty when the connect throws, which is how the code below tells an unknown result from
  // a reported failure.
  std::optional<FreeConnectOutcome> outcome;
  try {
    Future<FreeConnectOutcome> connecting =
        FreeVpnConnection::connectDetailed(route, policy, {}, {.persist = true, .takeover = takeover});
    outcome = co_await connecting;
  } catch (...) {
    // The tunnel's state after a failed connect is unknown: the user is told so, nothing more.
  }
  // The account changed or the page went away during the connect: the flag is lowered if possible,
  // but no result is shown.
  if (!page->_consumerCurrent()) {
    if (page->mounted()) page->rebuild([&] { page->_freeSubmitting = false; });
    co_return;
  }
  // Requested before the outcome is looked at, so the services are refreshed after an unknown or
  // failed connect too.
  refreshServices(*page);
  if (!outcome) {
    page->rebuild([&] {
      setFreeProblem(*page, FreeVpnError{.reason = "free_connect_unconfirmed"});
      page->_freeSubmitting = false;
    });
    co_return;
  }
  if (outcome->connected) {
    FreeAnalytics::track("free_config_saved", {{"placement", "checkout"}});
    // Set before the pop, so the opener finds the action in place when the page's result reaches
    // it.
    if (page->props().nopayCheckout) page->props().nopayCheckout->action = NopayCheckoutAction::freeConnected;
    MyNavigator::pop(page->context(), true);
    page->rebuild([&] { page->_freeSubmitting = false; });
    co_return;
  }
  if (outcome->error) {
    FreeAnalytics::track("free_connect_failed", {{"placement", "checkout"}, {"reason", outcome->error->reason}});
    page->rebuild([&] {
      setFreeProblem(*page, outcome->error);
      page->_freeSubmitting = false;
    });
    co_return;
  }
  // Another connect took over, or this one gave way: nothing to tell.
  page->rebuild([&] { page->_freeSubmitting = false; });
}

Task<void> enableCheckoutFreeNotificationsAndSubmit(std::shared_ptr<SubscriptionPageState> page) {
  if (!page->_consumerCurrent() || page->_freeSubmitting) co_return;
  // Captured before the first wait, so the settings are loaded and later saved under one and the
  // same account scope.
  const ReminderAccountScope reminders = ReminderAccount::capture();
  Future<NotificationSettings> loading = NotificationSettingsStore::load(reminders);
  const NotificationSettings settings = co_await loading;
  if (!page->_consumerCurrent()) co_return;

  std::weak_ptr<SubscriptionPageState> weak = page;
  // The enable callback is empty because the enabling is done below, from the dialog's answer. The
  // other two hold the page weakly, so an open dialog does not keep it alive.
  FreeNotificationsRequiredDialogProps props{
      .pushEnabled = false,
      .emailEnabled = false,
      .onEnable = [] {},
      .onShared =
          [weak] {
            if (std::shared_ptr<SubscriptionPageState> p = weak.lock(); p && p->mounted()) {
              freeUpsell(*p, true, "notif_dialog_shared");
            }
          },
      .onPersonal =
          [weak] {
            if (std::shared_ptr<SubscriptionPageState> p = weak.lock(); p && p->mounted()) {
              freeUpsell(*p, false, "notif_dialog_personal");
            }
          },
      .upsell = page->_freeCapabilities ? page->_freeCapabilities->upsell : std::nullopt};
  Future<std::optional<bool>> showing = showFreeNotificationsRequiredDialog(page->context(), std::move(props));
  const std::optional<bool> answer = co_await showing;
  // A dialog closed without an answer gives no value, which differs from true and ends here just
  // as a refusal does.
  if (!page->_consumerCurrent() || answer != true) co_return;

  // A denied permission does not stop the order: the backend judges it at the connect.
  Task<bool> asking = requestFreeNotificationPermission();
  co_await asking;
  Task<NotificationSettings> saving = saveFreeNotificationsEnabled(settings, reminders, reminders.accountRevision());
  co_await saving;
  if (!page->_consumerCurrent()) co_return;
  // Goes through the ordinary submit, never as a takeover, so all of its checks and the
  // pre-connect offer apply again.
  Task<void> submitting = submitFreeOrder(page, false);
  co_await submitting;
}

}  // namespace korvel::app
