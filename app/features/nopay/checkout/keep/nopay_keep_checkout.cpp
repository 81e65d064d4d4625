// The keep-and-buy flow's checkout: from the tested route to the order plan, the purchase
// page (or the order list), and what follows the payment.

#include <chrono>
#include <utility>

#include "app/features/nopay/checkout/keep/nopay_checkout_route.h"
#include "app/features/nopay/checkout/keep/nopay_fresh_connect.h"
#include "app/features/nopay/checkout/keep/nopay_keep_flow.h"
#include "app/features/nopay/checkout/keep/nopay_keep_plan_inputs.h"
#include "app/services/analytics/nopay/nopay_checkout_bridge.h"
#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/price/nopay_order_builder.h"
#include "app/services/call_results/account_request_superseded.h"
#include "platform/toolkit/async/exceptions.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/l10n/locale.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// A page is a call that gives its current context, so it has to be asked anew after each wait;
// null means the page is gone.
bool mounted(const NopayPage& page) { return page && page() != nullptr; }

// The language used when a plan is built from places. A missing page, missing texts, an empty code
// or an exception gives "en", so the language cannot stop a checkout.
std::string pageLanguage(const NopayPage& page) {
  toolkit::ui::BuildContext* context = page ? page() : nullptr;
  if (!context) return "en";
  try {
    std::shared_ptr<const toolkit::l10n::Localizations> texts = toolkit::ui::Localizations::maybeOf(*context);
    if (!texts) return "en";
    std::string code = toolkit::l10n::canonicalLanguageCode(texts->languageCode());
    return code.empty() ? "en" : code;
  } catch (...) {
    return "en";
  }
}

// An absent list and an empty one count alike, as neither can supply a plan.
bool nonEmpty(const std::optional<std::vector<VpnCountry>>& list) { return list && !list->empty(); }

}  // namespace

// What one checkout keeps while it runs; the context's sign-in operation updates it.
struct NopayKeepFlow::Checkout {
  // Replaced after a sign-in, so callbacks holding the run must read it when they act and not copy
  // it earlier.
  AccountRequestScope scope;
  // Reported with the keep result; becomes "has_service" when a sign-in shows that the account
  // already has a service.
  std::string why;
  NpRegisterReason reason = NpRegisterReason::keep;
  // The number of own services before the purchase. afterCheckoutTask compares it with the later
  // number, so it must be counted again for an account that signs in.
  int countBefore = 0;
  // True when the carry-over came from a snapshot and not from the status or the cart. A proven
  // run can still lack a session.
  bool proven = false;
  std::optional<NopayCarryoverSession> session;
};

// ---- catalogue and plan -----------------------------------------------------------------

async::Task<std::optional<std::vector<VpnCountry>>> NopayKeepFlow::catalogueTask(Self self) {
  // Guests are served from memory first and reach the network only when nothing is remembered.
  // Signed-in users ask the network first and use the remembered catalogue as the last resort.
  const AccountRequestScope scope = self->_capture();
  if (!self->_signedIn()) {
    std::optional<std::vector<VpnCountry>> cached = self->_in.peekCatalogue(scope);
    if (!nonEmpty(cached)) cached = self->_in.peekAnyCatalogue();
    if (nonEmpty(cached)) co_return cached;
  }
  // Two attempts at most; a failure, an exception and an empty list all use one up. A superseded
  // account is passed on at once, since another try could not help it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      async::Future<DataOrFailure<std::vector<VpnCountry>>> fetched = self->_in.fetchCatalogue(scope);
      DataOrFailure<std::vector<VpnCountry>> answer = co_await fetched;
      if (answer.isSuccess() && answer.data() && !answer.data()->empty()) co_return *answer.data();
    } catch (const AccountRequestSuperseded&) {
      throw;
    } catch (...) {
      // Counts as no answer; tried once more, then the remembered catalogue.
    }
  }
  std::optional<std::vector<VpnCountry>> cached = self->_in.peekAnyCatalogue();
  if (nonEmpty(cached)) co_return cached;
  co_return std::nullopt;
}

// ---- checkout ---------------------------------------------------------------------------

async::Task<void> NopayKeepFlow::checkoutTask(Self self, NopayPage page, AccountRequestScope scope, std::string why,
                                              NpRegisterReason reason) {
  // Runs one checkout from start to end: it collects the carry-over and the cart, builds a plan in
  // at most two rounds, opens the purchase page or the order list, and then judges the result. The
  // account can change during a wait, so the scope is checked again before the result of a wait is
  // acted on.
  self->_requireCurrent(scope);
  self->_keepScope = scope;
  self->_checkoutPage = page;
  // Shared with the page's callbacks: a sign-in made from the page changes this same object, and
  // the steps after the page then use the new scope and count.
  auto run = std::make_shared<Checkout>(Checkout{.scope = scope, .why = why, .reason = reason});
  const std::string language = pageLanguage(page);
  run->countBefore = self->_ownCount();
  const bool live = std::dynamic_pointer_cast<NopayLiveEngine>(self->_in.engine) != nullptr;

  // The carry-over with the session that proves it; else the status's, unproven.
  std::optional<NopayCarryoverSnapshot> snapshot;
  // Stays "snapshot" when the engine answers with none; an exception puts its type name here, so
  // the report tells the two apart.
  std::string snapshotFailure = "snapshot";
  try {
    async::Future<std::optional<NopayCarryoverSnapshot>> asked = self->_in.engine->carryoverSnapshot();
    snapshot = co_await asked;
  } catch (const AccountRequestSuperseded&) {
    throw;
  } catch (...) {
    snapshotFailure = async::typeNameOf(std::current_exception());
  }
  self->_requireCurrent(scope);
  bool fallback = false;
  // The status can still describe the route but brings no session, so fallback marks it as
  // unproven. A status without a carry-over leaves the cart's to be tried below; the checkout ends
  // here only when the status call itself fails.
  if (!snapshot) {
    self->_error("carryover_unproven", snapshotFailure);
    std::exception_ptr failed;
    try {
      async::Future<std::shared_ptr<const Carryover>> status = self->_in.engine->carryover();
      std::shared_ptr<const Carryover> fromStatus = co_await status;
      snapshot = NopayCarryoverSnapshot{.carryover = std::move(fromStatus), .session = std::nullopt};
      fallback = true;
    } catch (const AccountRequestSuperseded&) {
      throw;
    } catch (...) {
      failed = std::current_exception();
    }
    if (failed) {
      self->_requireCurrent(scope);
      if (self->_entry.fromKeep) self->_keepResult("refused", "carryover_unavailable", async::typeNameOf(failed));
      self->_snackFailed(page);
      co_return;
    }
  }
  async::Future<std::optional<NopayTestCart>> cartAsked = self->_in.engine->testCart();
  std::optional<NopayTestCart> cart = co_await cartAsked;
  self->_requireCurrent(scope);

  std::optional<NopayOrderPlan> plan;
  bool signedInFirst = false;
  // The first round works with what is known now. The second runs only for a guest who got no plan
  // and then signed in, and it repeats the whole choice with whatever the account added.
  for (int round = 0; round < 2; ++round) {
    // Carry-over: the snapshot's, else the cart's; proven only when it is the snapshot's own.
    std::optional<Carryover> carryover;
    if (snapshot && snapshot->carryover) carryover = *snapshot->carryover;
    const bool fromSnapshot = carryover.has_value();
    if (!carryover && cart && cart->carryover) carryover = cart->carryover;
    // A carry-over from the status or the cart gives proven false and no session. One from a
    // snapshot gives proven true with that snapshot's session, if it has one.
    run->proven = fromSnapshot && !fallback;
    run->session = snapshot && !fallback ? snapshot->session : std::nullopt;

    const NopayHomeView view = self->_in.engine->view();
    NopayPlace exit;
    if (live && !view.exit.country.empty()) exit = view.exit;
    else if (cart) exit = cart->exit;
    std::optional<NopayPlace> entry;
    if (!view.exit.country.empty()) entry = view.entry;
    else if (cart) entry = cart->entry;
    std::string exitCountry = exit.country;
    // The carry-over's exit outranks the place shown: with FR on view and DE in the carry-over,
    // the plan is built for DE.
    if (carryover) {
      if (std::optional<CarryoverLocation> tested = carryover->exit(); tested && !tested->country.empty())
        exitCountry = tested->country;
    }

    // The plan: the carry-over with the catalogue, the carry-over alone, the places seen.
    std::optional<std::vector<VpnCountry>> catalogue;
    // With neither a carry-over nor an exit country there is nothing to look up, so the catalogue
    // is not asked for.
    if (carryover || !exitCountry.empty()) {
      async::Future<std::optional<std::vector<VpnCountry>>> loaded = catalogueTask(self);
      catalogue = co_await loaded;
    }
    plan.reset();
    const std::optional<CarryoverDirect> tested = nopayTestedDirect(view, cart);
    // The builders go from the most exact source to the least, and a later one runs only while
    // there is no plan. So a carry-over that the catalogue cannot turn into a plan is still tried
    // alone before the places are used.
    if (carryover && catalogue) plan = buildNopayOrder(*carryover, *catalogue);
    if (!plan && carryover)
      plan = buildNopayOrderFromCarryoverWithoutCatalog(
          *carryover, tested, view.prices ? std::optional<NopayPriceInputs>(view.prices->inputs) : std::nullopt);
    if (!plan && catalogue) {
      std::optional<CarryoverLocation> tExit = carryover ? carryover->exit() : std::nullopt;
      // City and country name are chosen separately, so a carry-over that lacks the city name
      // takes it from the place seen while keeping its own country name.
      const std::string city = tExit && !tExit->cityName.empty() ? tExit->cityName : exit.cityName;
      const std::string countryName = tExit && !tExit->countryName.empty() ? tExit->countryName : exit.countryName;
      std::optional<CarryoverDirect> direct = carryover && carryover->direct ? carryover->direct : tested;
      plan = buildNopayOrderFromExit(*catalogue, city, exitCountry, countryName, language, direct);
      // The pair is built on top of the exit's plan, so that plan has to exist first.
      if (plan && entry && !entry->country.empty())
        plan = buildNopayPairFromPlaces(*catalogue, entry->cityName, entry->country, entry->countryName, *plan,
                                        language);
      self->_error("carryover_missing", !plan ? "order_list" : plan->cityReplaced ? "from_exit_country" : "from_exit");
    } else if (!plan) {
      self->_error("carryover_missing", exitCountry.empty() ? "order_list" : "catalog_unavailable");
    }
    self->_requireCurrent(run->scope);
    // Loading may have outlasted the page; without this check a purchase page would open over a
    // screen the user has left.
    if (!mounted(page)) {
      if (self->_entry.fromKeep) self->_keepResult("refused", "left_screen");
      co_return;
    }
    // A signed-in user gets no second round, since signing in is the one thing that could change
    // the outcome.
    if (plan || self->_signedIn() || round > 0) break;

    // No plan for a guest: an account may have one; sign in and build again.
    async::Future<std::optional<AccountRequestScope>> signIn = signInTask(self, page, reason);
    std::optional<AccountRequestScope> fresh = co_await signIn;
    if (!fresh) {
      if (self->_entry.fromKeep) self->_keepResult("refused", "signin_not_completed");
      co_return;
    }
    // From here on the run belongs to the new account: the run and the flow must both hold the
    // fresh scope, or later checks would test the guest's.
    self->_requireCurrent(*fresh);
    run->scope = *fresh;
    self->_keepScope = *fresh;
    // Counted again because the guest's number says nothing about this account. With 0 kept from
    // the guest and 2 services in the account, 0 < 2 would later read as a purchase.
    run->countBefore = self->_ownCount();
    if (run->countBefore > 0) run->why = "has_service";
    signedInFirst = true;
    // Asked again only if no carry-over was found before. A new snapshot also clears fallback, so
    // the next round can count as proven; an empty answer or an error keeps the earlier one.
    if (!snapshot || !snapshot->carryover) {
      try {
        async::Future<std::optional<NopayCarryoverSnapshot>> again = self->_in.engine->carryoverSnapshot();
        std::optional<NopayCarryoverSnapshot> got = co_await again;
        if (got) {
          snapshot = std::move(got);
          fallback = false;
        }
      } catch (const AccountRequestSuperseded&) {
        throw;
      } catch (...) {
        // Kept as it was.
      }
      self->_requireCurrent(run->scope);
    }
    // The cart is read again unless both it and a snapshot carry-over are at hand, because the
    // sign-in may have changed which cart can be used.
    if (!cart || !snapshot || !snapshot->carryover) {
      async::Future<std::optional<NopayTestCart>> again = self->_in.engine->testCart();
      cart = co_await again;
      self->_requireCurrent(run->scope);
    }
  }

  const std::string tab = self->_entry.shared ? "shared" : "personal";
  const bool entryTrial = self->_entry.trial || self->_preferTrial;
  const bool oneTime = self->_entry.oneTime;
  // Empty when the engine has no prices. The text is copied out, so it does not depend on the
  // view, which ends with the lambda.
  const std::string priceRoute = [&] {
    const NopayHomeView view = self->_in.engine->view();
    return view.prices ? std::string(wireName(view.prices->inputs.hint.route)) : std::string();
  }();

  // No plan after the last round: the order list takes the place of the purchase page, and the
  // events describe a single place with one slot.
  if (!plan) {
    self->_checkoutOpened = true;
    if (self->_entry.fromKeep) self->_keepResult("order_list", run->why);
    AppActionEvents::send("purchase_entry_opened", json::Json::object({{"source", self->_entry.source},
                                                                        {"route", "order_list"},
                                                                        {"tab", tab},
                                                                        {"trial", entryTrial},
                                                                        {"one_time", oneTime},
                                                                        {"signed_in_first", signedInFirst}}));
    self->_report("nopay_checkout_shown", json::Json::object({{"mode", "single"},
                                                              {"open_mode", "external"},
                                                              {"price_route", priceRoute},
                                                              {"slots", 1}}));
    // The entry's own fallback page wins over the host's order list.
    std::function<async::Future<void>()> open = self->_entry.fallback ? self->_entry.fallback : self->_in.host.openOrderList;
    async::Future<void> bridged = bridgedTask(self, open);
    co_await bridged;
    self->_requireCurrent(run->scope);
    if (mounted(page)) {
      // No plan is passed on, so a purchase made in the list still switches the service but opens
      // no page about the tested route.
      async::Future<void> after = afterCheckoutTask(self, page, std::nullopt, run->scope, run->countBefore, false);
      co_await after;
    }
    co_return;
  }

  self->_checkoutOpened = true;
  if (self->_entry.fromKeep) self->_keepResult("checkout", run->why);
  if (self->_entry.shared && plan->exitOnly) plan = *plan->exitOnly;
  json::Json entryEvent = json::Json::object({{"source", self->_entry.source},
                                              {"route", "test_cart"},
                                              {"tab", tab},
                                              {"trial", entryTrial},
                                              {"one_time", oneTime},
                                              {"pair", plan->pair},
                                              {"city_replaced", plan->cityReplaced},
                                              {"signed_in_first", signedInFirst}});
  AppActionEvents::send("purchase_entry_opened", entryEvent);

  // Each opening of the page gets a fresh context whose operations belong to this run.
  std::weak_ptr<NopayKeepFlow> weak = self;
  NopayCheckoutPagesInputs inputs{.plan = *plan,
                                  .engine = self->_in.engine,
                                  .scope = run->scope,
                                  .shared = self->_entry.shared,
                                  .preferTrial = self->_preferTrial,
                                  .oneTime = oneTime};
  inputs.onePrice = self->_in.engine->view().prices ? self->_in.engine->view().prices->inputs.onePrice() : std::nullopt;
  // Called for each context made, after its plan and home-direct value are set. The plan is copied
  // into the operations, so each opening acts on the plan it showed, while the run is shared and
  // gives the current scope.
  inputs.prepare = [weak, run, priceRoute](NopayCheckoutContext& context) {
    auto flow = weak.lock();
    if (!flow || !context.plan) return;
    const NopayOrderPlan shown = *context.plan;
    context.onHomeDirectChanged = [weak, run, shown](bool on) {
      auto flow = weak.lock();
      // A guest's change is not sent now; ensureSignedInTask sends the switch's value once there
      // is an account.
      if (!flow || !flow->_signedIn()) return;
      flow->splitTask(flow, shown, on, run->scope, run->proven, run->session).ignore();
    };
    // The notifier is captured and not its value, so a sign-in made later reads the switch as it
    // stands then.
    std::shared_ptr<async::ValueNotifier<bool>> homeDirect = context.homeDirect;
    context.ensureSignedIn = [weak, run, shown, homeDirect]() -> async::Future<std::optional<AccountRequestScope>> {
      auto flow = weak.lock();
      if (!flow) return async::makeReadyFuture<std::optional<AccountRequestScope>>(std::nullopt);
      return ensureSignedInTask(flow, run, shown, homeDirect ? homeDirect->value() : false);
    };
    // Sent on opening too, so the setting goes out even if the user never touches the switch.
    if (shown.direct && flow->_signedIn())
      flow->splitTask(flow, shown, context.homeDirectOn(), run->scope, run->proven, run->session).ignore();
    const std::string mode = shown.pair ? "pair" : "single";
    flow->_report("nopay_screen_shown", json::Json::object({{"screen", "A7"}, {"state", mode}}));
    json::Json shownEvent = json::Json::object(
        {{"mode", mode}, {"open_mode", "external"}, {"price_route", priceRoute}, {"slots", shown.quantity}});
    if (std::optional<std::string> price = nopayPriceShown(flow->_in.engine->view().prices, shown))
      shownEvent["price_shown"] = *price;
    flow->_report("nopay_checkout_shown", std::move(shownEvent));
  };

  // After each opening of the page: the return is logged and, with the live engine, the
  // route checks wait a moment (the app may come back from the payment provider's page).
  inputs.returned = [weak, live] {
    auto flow = weak.lock();
    if (!flow) return;
    flow->_report("nopay_checkout_step", json::Json::object({{"step", "returned"}}));
    if (live && flow->_in.holdAfterResume) flow->_in.holdAfterResume();
  };

  NopayCheckoutPagesOutcome outcome;
  {
    std::function<async::Future<void>()> open;
    // bridgedTask runs a step that returns nothing, so the outcome travels through this shared
    // object. It is read once the bridge has ended; until then it holds the default outcome.
    auto result = std::make_shared<NopayCheckoutPagesOutcome>();
    auto opener = self->_in.openPages;
    open = [opener, page, inputs, result]() -> async::Future<void> {
      async::Future<NopayCheckoutPagesOutcome> pages = opener(page, inputs);
      return pages.then([result](NopayCheckoutPagesOutcome out) { *result = std::move(out); });
    };
    async::Future<void> bridged = bridgedTask(self, open);
    co_await bridged;
    outcome = *result;
  }
  self->_requireCurrent(run->scope);
  // The account is still right but there is no page to continue on, so no result is reported.
  if (outcome.pageGone || !mounted(page)) co_return;

  switch (outcome.action) {
    case NopayCheckoutAction::change: {
      // A guest who wants another order signs in before the list opens; giving up ends the
      // checkout.
      if (!self->_signedIn()) {
        async::Future<std::optional<AccountRequestScope>> signIn = signInTask(self, page, run->reason);
        std::optional<AccountRequestScope> fresh = co_await signIn;
        if (!fresh) co_return;
        self->_requireCurrent(*fresh);
        run->scope = *fresh;
        self->_keepScope = *fresh;
        // The guest's count would make the account's existing services look newly bought.
        run->countBefore = self->_ownCount();
        if (!mounted(page)) co_return;
      }
      std::function<async::Future<void>()> open =
          self->_entry.fallback ? self->_entry.fallback : self->_in.host.openOrderList;
      async::Future<void> bridged = bridgedTask(self, open);
      co_await bridged;
      self->_requireCurrent(run->scope);
      // The list may have sold something other than the tested route, so no plan goes along, but
      // the home-direct choice does.
      if (mounted(page)) {
        async::Future<void> after =
            afterCheckoutTask(self, page, std::nullopt, run->scope, run->countBefore, outcome.homeDirect);
        co_await after;
      }
      co_return;
    }
    // Ends without reloading the services or switching to a paid one, as nothing was bought.
    case NopayCheckoutAction::freeConnected:
      self->_report("nopay_checkout_step", json::Json::object({{"step", "free_connected"}}));
      self->_report("nopay_checkout_result", json::Json::object({{"result", "returned"}, {"open_mode", "external"}}));
      co_return;
    default: {
      // The outcome does not say whether the user paid or just left; afterCheckoutTask finds out
      // from the number of services.
      async::Future<void> after =
          afterCheckoutTask(self, page, outcome.plan, run->scope, run->countBefore, outcome.homeDirect);
      co_await after;
      co_return;
    }
  }
}

// Gives the page an account to order with: the current one when signed in, else the one from the
// sign-in sheet, or none when the user gives up. A sign-in also updates the shared run, on which
// checkoutTask relies once the page closes.
async::Task<std::optional<AccountRequestScope>> NopayKeepFlow::ensureSignedInTask(Self self,
                                                                                  std::shared_ptr<Checkout> run,
                                                                                  NopayOrderPlan plan,
                                                                                  bool homeDirect) {
  if (self->_signedIn()) co_return self->_capture();
  // The page is open over the opener's page; the sheet shows over the top-most one.
  NopayPage page = self->_checkoutPage;
  async::Future<std::optional<AccountRequestScope>> signIn = signInTask(self, page, run->reason);
  std::optional<AccountRequestScope> fresh = co_await signIn;
  if (!fresh) co_return std::nullopt;
  self->_requireCurrent(*fresh);
  run->scope = *fresh;
  self->_keepScope = *fresh;
  run->countBefore = self->_ownCount();
  if (run->countBefore > 0) run->why = "has_service";
  // The guest's switch changes were held back until now, so the value at the time of the sign-in
  // is sent. The page does not wait for it.
  if (plan.direct) splitTask(self, plan, homeDirect, *fresh, run->proven, run->session).ignore();
  co_return fresh;
}

// ---- split intent -----------------------------------------------------------------------

async::Task<void> NopayKeepFlow::splitTask(Self self, NopayOrderPlan plan, bool homeDirect, AccountRequestScope scope,
                                           bool proven, std::optional<NopayCarryoverSession> session) {
  // Sends the home-direct choice for one account and remembers it when the sending fails. The
  // arguments are taken by value because callers start this task and do not wait for it.
  if (!scope.isCurrentNativeSession()) {
    self->_clearPendingSplitOf(scope);
    co_return;
  }
  // A proven carry-over without a session is reported, yet the intent still goes out, just without
  // the session.
  if (proven && !session) self->_error("split_intent_unproven", "ordinary_intent");
  SplitIntentOptions options;
  // For a pair the plan's own package is the entry and the exit-only plan supplies the exit; a
  // single route names just this one package.
  options.entryPackageId = plan.package.id;
  if (plan.pair && plan.exitOnly) options.exitPackageId = plan.exitOnly->package.id;
  options.nopayCarryover = session;
  bool ok = false;
  try {
    // Handed along so that the sender can ask whether the account is still current while it works.
    CurrencyTest current = [scope] { return scope.isCurrentNativeSession(); };
    async::Future<bool> sent = self->_in.sendSplitIntent(scope, homeDirect, std::move(current), std::move(options));
    ok = co_await sent;
  } catch (...) {
    ok = false;
  }
  // Checked again after the wait: a failure for an account that has since gone must not be stored,
  // and what was pending for it is cleared.
  if (!scope.isCurrentNativeSession()) {
    self->_clearPendingSplitOf(scope);
    co_return;
  }
  if (ok) {
    self->_pendingSplit.reset();
  } else {
    // One slot is kept, so a newer failure replaces an older one and the latest choice is the one
    // sent again.
    self->_pendingSplit = PendingSplit{
        .plan = plan, .homeDirect = homeDirect, .scope = scope, .session = session, .proven = proven};
  }
}

void NopayKeepFlow::_resendSplit() {
  if (!_pendingSplit) return;
  // Taken out before the new attempt starts, because splitTask fills the slot again if it fails;
  // emptying it afterwards could lose that.
  PendingSplit pending = std::move(*_pendingSplit);
  _pendingSplit.reset();
  if (!pending.scope.isCurrentNativeSession()) return;
  _error("split_intent_unsent", "retry_after_paid");
  splitTask(shared_from_this(), pending.plan, pending.homeDirect, pending.scope, pending.proven, pending.session)
      .ignore();
}

// ---- bridged page -----------------------------------------------------------------------

async::Task<void> NopayKeepFlow::bridgedTask(Self self, std::function<async::Future<void>()> open) {
  // Opens a page while the shared bridge passes its steps to this flow's events. A missing open
  // step counts as a page that closed at once.
  std::weak_ptr<NopayKeepFlow> weak = self;
  // Cleared before the page opens, so a trial or one-time purchase from an earlier page cannot
  // colour this result. They are left as the page sets them, for afterCheckoutTask to read.
  NopayCheckoutBridge::trial = false;
  NopayCheckoutBridge::oneTime = false;
  NopayCheckoutBridge::sink = [weak](std::string step, json::Json data) {
    auto flow = weak.lock();
    if (!flow) return;
    json::Json props = json::Json::object({{"step", step}});
    // Details are laid over the step, so a detail named "step" would replace it.
    if (data.is_object())
      for (const auto& [key, value] : data.items()) props[key] = value;
    flow->_report("nopay_checkout_step", std::move(props));
  };
  // Held back so that the sink is removed after a failure as well; otherwise later steps would
  // still reach this flow.
  std::exception_ptr failure;
  try {
    if (open) {
      async::Future<void> page = open();
      co_await page;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  NopayCheckoutBridge::sink = nullptr;
  if (failure) std::rethrow_exception(failure);
}

// ---- after checkout ---------------------------------------------------------------------

async::Task<void> NopayKeepFlow::afterCheckoutTask(Self self, NopayPage page, std::optional<NopayOrderPlan> plan,
                                                   AccountRequestScope scope, int countBefore, bool homeDirect) {
  // Decides what came of a closed page by reloading the services and counting them. A user who is
  // still a guest cannot have gained one, so that case is reported without a reload.
  self->_requireCurrent(scope);
  if (!self->_signedIn()) {
    self->_report("nopay_checkout_result", json::Json::object({{"result", "returned"}, {"open_mode", "external"}}));
    co_return;
  }
  if (self->_in.host.reloadServices) {
    async::Future<void> reload = self->_in.host.reloadServices();
    co_await reload;
  }
  self->_requireCurrent(scope);
  // With 1 service before, 2 now means a purchase, while 1 now is reported as "returned".
  const bool gained = countBefore < self->_ownCount();
  std::string result = "returned";
  if (gained) {
    // A trial is named first. The keep button then always gives "paid"; other entries give
    // "one_time" if either the entry or the page said so.
    if (NopayCheckoutBridge::trial) result = "card_trial";
    else if (self->_entry.fromKeep || (!self->_entry.oneTime && !NopayCheckoutBridge::oneTime)) result = "paid";
    else result = "one_time";
  }
  self->_report("nopay_checkout_result", json::Json::object({{"result", result}, {"open_mode", "external"}}));
  // The purchase is reported even if the page has closed; the switch needs the page and is skipped
  // without it.
  if (gained && mounted(page)) {
    async::Future<void> paid = switchToPaidTask(self, page, std::move(plan), homeDirect, scope);
    co_await paid;
  }
}

// ---- switch to paid ---------------------------------------------------------------------

async::Future<void> NopayKeepFlow::switchToPaid(NopayPage page, std::optional<NopayOrderPlan> plan, bool homeDirect,
                                                std::optional<AccountRequestScope> accountScope) {
  // The task holds a shared pointer to the flow, so the flow must be owned by one when this is
  // called, and it lives until the task ends.
  return switchToPaidTask(shared_from_this(), std::move(page), std::move(plan), homeDirect, std::move(accountScope));
}

// Moves the user from the test drive's tunnel to the bought service. The order matters: settle the
// account, forget the cart, hand over the tunnel, connect, report, and then show the result page.
async::Task<void> NopayKeepFlow::switchToPaidTask(Self self, NopayPage page, std::optional<NopayOrderPlan> plan,
                                                  bool homeDirect, std::optional<AccountRequestScope> accountScope) {
  auto live = std::dynamic_pointer_cast<NopayLiveEngine>(self->_in.engine);
  // Applies only when the caller names no scope; a scope that is given is checked further down.
  if (!accountScope && self->_keepScope && !self->_keepScope->isCurrentNativeSession()) {
    // The account changed since the checkout: what was bought is not this account's.
    const AccountRequestScope stale = *self->_keepScope;
    self->_keepScope.reset();
    self->_checkoutOpened = false;
    self->_clearPendingSplitOf(stale);
    self->_error("account_changed", "switch_to_paid");
    if (live) {
      async::Future<void> found = live->ownVpnFound();
      co_await found;
    }
    if (self->_in.host.reloadServices) {
      async::Future<void> reload = self->_in.host.reloadServices();
      co_await reload;
    }
    co_return;
  }
  // The caller's scope comes first, then the one the checkout ran with, and the current account
  // only if neither exists.
  const AccountRequestScope scope = accountScope ? *accountScope : self->_keepScope ? *self->_keepScope : self->_capture();
  if (!scope.isCurrentNativeSession()) {
    self->_clearPendingSplitOf(scope);
    co_return;
  }
  // Comes before the check for a repeated call, so a further purchase also drops its cart although
  // the switch itself is not run again.
  self->_forgetTestCart();
  if (self->_switchedToPaid) co_return;
  self->_switchedToPaid = true;
  // If the flow was already busy, whoever set that also clears it; this task only takes back its
  // own change.
  const bool wasBusy = self->_busy;
  self->_setBusy(true);
  const auto restoreBusy = [self, wasBusy] {
    if (!wasBusy) self->_setBusy(false);
  };
  // Taken before the handover, so the reported time covers the handover and all the waits between
  // attempts.
  const auto started = async::Executor::current()->now();
  if (live) live->handOverTunnel();
  if (!scope.isCurrentNativeSession()) {
    restoreBusy();
    co_return;
  }
  try {
    self->_in.dropPooledConnections();
  } catch (...) {
    // The next requests open new connections anyway.
  }
  NopayPage wantedPage = page;
  // Ends the retries once the page closes or the account changes, instead of going on for up to
  // 150 s.
  std::function<bool()> stillWanted = [wantedPage, scope] { return mounted(wantedPage) && scope.isCurrentNativeSession(); };
  std::function<async::Future<bool>()> connect = self->_in.host.connectOwn;
  if (!connect) connect = [] { return async::makeReadyFuture(false); };
  async::Future<bool> fresh = nopayConnectFreshVpn(stillWanted, connect);
  const bool connected = co_await fresh;
  // A changed account ends the switch unreported, since the connection result would be counted for
  // the wrong account.
  if (!scope.isCurrentNativeSession()) {
    restoreBusy();
    co_return;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(async::Executor::current()->now() - started);
  self->_events().serviceSwitched(connected ? std::nullopt : std::optional<std::string>("connect_failed"), ms.count(),
                                  connected);
  // Told even when the connect failed: the purchase stands whether or not the service is up yet.
  if (live) {
    async::Future<void> told = live->paid();
    told.ignore();
  }
  // An intent that failed earlier gets another try only over a working connection; otherwise it
  // stays pending.
  if (connected) self->_resendSplit();
  // Shown after a failed connect too, with connected telling the page which case it is. Without a
  // plan there is no route to show.
  if (plan && mounted(page) && self->_in.screens.yoursPage) {
    async::Future<void> yours = self->_in.screens.yoursPage(*page(), *plan, connected, homeDirect);
    try {
      co_await yours;
    } catch (...) {
      restoreBusy();
      throw;
    }
  }
  restoreBusy();
}

void NopayKeepFlow::_forgetTestCart() {
  // What is being bought is no longer a cart to offer; the off engine remembers none.
  if (auto live = std::dynamic_pointer_cast<NopayLiveEngine>(_in.engine)) live->forgetTestCart().ignore();
}

}  // namespace korvel::app
