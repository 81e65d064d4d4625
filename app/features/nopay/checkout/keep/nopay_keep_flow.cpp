/*
 * Drives three user entries of the checkout: keeping a test drive, signing in for a bonus and
 * opening a test cart. Each public method starts a coroutine that holds the flow by shared pointer
 * and works through the callbacks in _in. The entries share one busy flag, so a keep, a bonus
 * sign-in and a test cart do not run side by side. Work is tied to an AccountRequestScope: after
 * an await the scope is checked again, and a changed account unwinds the run as
 * AccountRequestSuperseded. The page is a callable that can stop yielding a context, so it is
 * tested again after waits before it is used.
 */
#include "app/features/nopay/checkout/keep/nopay_keep_flow.h"

#include <utility>

#include "app/features/nopay/checkout/keep/nopay_checkout_route.h"
#include "app/features/nopay/checkout/keep/nopay_keep_plan_inputs.h"
#include "app/services/analytics/nopay/nopay_checkout_bridge.h"
#include "app/features/nopay/snackbars/nopay_snackbars.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_superseded.h"
#include "platform/toolkit/async/exceptions.h"
#include "app/services/locations/full_package_list.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/features/nopay/engine/engine/nopay_live_engine.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// Fills only the callbacks left empty, so a caller can replace any one of them alone. After this
// the engine is never null, which is why the methods below dereference it unchecked. The host and
// screens callbacks get no default and are tested where they are used.
NopayKeepFlow::Inputs withDefaults(NopayKeepFlow::Inputs in) {
  if (!in.engine) in.engine = std::make_shared<NopayEngineOff>();
  if (!in.captureScope) in.captureScope = [] { return captureAccountRequestScope(MyApiAccountClient::instance()); };
  if (!in.hasAccessToken) in.hasAccessToken = [] { return MyAPI::hasAccessToken(); };
  if (!in.fetchCatalogue)
    in.fetchCatalogue = [](AccountRequestScope scope) -> async::Future<DataOrFailure<std::vector<VpnCountry>>> {
      GetFullPackageListArgs args{.accountScope = scope, .isCurrent = scope.currencyTest()};
      return getFullPackageList(std::move(args));
    };
  if (!in.peekCatalogue) in.peekCatalogue = [](AccountRequestScope scope) { return peekCachedFullPackageList(scope); };
  if (!in.peekAnyCatalogue) in.peekAnyCatalogue = [] { return peekAnyCachedFullPackageList(); };
  if (!in.sendSplitIntent)
    in.sendSplitIntent = [](AccountRequestScope scope, bool on, CurrencyTest current,
                            SplitIntentOptions options) -> async::Future<bool> {
      return setSplitIntent(std::move(scope), on, std::move(current), std::move(options));
    };
  if (!in.openPages)
    in.openPages = [](NopayPage page, NopayCheckoutPagesInputs pages) -> async::Future<NopayCheckoutPagesOutcome> {
      const NopayCheckoutPagesOpener& open = nopayCheckoutPagesOpener();
      if (!open) {
        // An unregistered opener is delivered as a failed future, so the caller meets it at its
        // co_await like any other failure of the pages.
        return async::makeFailedFuture<NopayCheckoutPagesOutcome>(
            std::make_exception_ptr(async::StateError("the purchase pages are not wired")));
      }
      return open(std::move(page), std::move(pages));
    };
  if (!in.dropPooledConnections) in.dropPooledConnections = [] { MyAPI::dropPooledConnections(); };
  return in;
}

// Both halves matter: the callable itself may be empty, and a set one may return null. The answer
// holds only until the next co_await.
bool mounted(const NopayPage& page) { return page && page() != nullptr; }

}  // namespace

std::shared_ptr<NopayKeepFlow> NopayKeepFlow::create(Inputs inputs) {
  // The flow must be owned by a shared_ptr, because the public entries call shared_from_this.
  return std::make_shared<NopayKeepFlow>(std::move(inputs));
}

NopayKeepFlow::NopayKeepFlow(Inputs inputs)
    : _in(withDefaults(std::move(inputs))),
      _busyListenable(std::make_shared<async::ValueNotifier<bool>>(false)) {}

// Carries over what outlives a replaced flow. The two flags are overwritten, while a pending
// reason already held here survives when the old flow has none. Busy state and a running keep stay
// with the old object.
void NopayKeepFlow::adoptFrom(const NopayKeepFlow& old) {
  _checkoutOpened = old._checkoutOpened;
  _switchedToPaid = old._switchedToPaid;
  if (old._pendingKeepReason) _pendingKeepReason = old._pendingKeepReason;
}

NopayEventSink NopayKeepFlow::ui() const { return _in.engine->sink(); }

// Either sign is enough: an access token counts even while the engine's view does not yet say
// signed in.
bool NopayKeepFlow::_signedIn() const { return _in.engine->view().signedIn || _in.hasAccessToken(); }

AccountRequestScope NopayKeepFlow::_capture() const { return _in.captureScope(); }

// Drops the pending split only if all four parts of the scope match. With the same owner but a new
// token, for example, the held split belongs to another session and stays.
void NopayKeepFlow::_clearPendingSplitOf(const AccountRequestScope& scope) {
  if (!_pendingSplit) return;
  const AccountRequestScope& held = _pendingSplit->scope;
  if (held.expectedAccountRevision() == scope.expectedAccountRevision() && held.owner() == scope.owner() &&
      held.token() == scope.token() && held.authenticationGeneration() == scope.authenticationGeneration())
    _pendingSplit.reset();
}

// Called after awaits, before their results are acted on. The pending split of the outdated scope
// is cleared before the throw, since the callers that catch the exception do not clear it.
void NopayKeepFlow::_requireCurrent(const AccountRequestScope& scope) {
  if (scope.isCurrentNativeSession()) return;
  _clearPendingSplitOf(scope);
  throw AccountRequestSuperseded();
}

void NopayKeepFlow::_setBusy(bool busy) {
  // The plain flag is set first, so a listener woken by setValue already reads the new state.
  _busy = busy;
  _busyListenable->setValue(busy);
}

// An unset callback counts as 0 services, which makes the sign-in path ask the engine instead of
// assuming a service exists.
int NopayKeepFlow::_ownCount() const { return _in.host.ownServiceCount ? _in.host.ownServiceCount() : 0; }

NopayUiEvents NopayKeepFlow::_events() const { return NopayUiEvents(_in.engine->sink()); }

// An event that cannot be written changes nothing of the flow.
void NopayKeepFlow::_report(std::string name, json::Json props) const {
  _events().record(std::move(name), std::move(props));
}

void NopayKeepFlow::_keepResult(std::string result, std::string reason, std::optional<std::string> detail) const {
  _events().keepResult(std::move(result), std::move(reason), std::move(detail));
}

void NopayKeepFlow::_error(std::string code, std::optional<std::string> detail) const {
  _events().error("checkout", std::move(code), std::move(detail));
}

void NopayKeepFlow::_snackFailed(const NopayPage& page) const {
  if (toolkit::ui::BuildContext* context = page ? page() : nullptr) {
    // The events object is captured by value because the snackbar may call back after this method
    // has returned. With no context nothing is shown.
    const NopayUiEvents events = _events();
    NopaySnackbars::keepFailed(*context, [events](const std::string& id) { events.snackbar(id); });
  }
}

void NopayKeepFlow::_snackBusy(const NopayPage& page) const {
  if (toolkit::ui::BuildContext* context = page ? page() : nullptr) {
    const NopayUiEvents events = _events();
    NopaySnackbars::keepBusy(*context, [events](const std::string& id) { events.snackbar(id); });
  }
}

// ---- keep -------------------------------------------------------------------------------

async::Future<void> NopayKeepFlow::keep(NopayPage page, bool preferTrial, NpRegisterReason reason) {
  return keepTask(shared_from_this(), std::move(page), preferTrial, reason);
}

// A tap has three outcomes: it joins a keep already running, is refused because another entry
// holds the busy flag, or starts a run of its own.
async::Task<void> NopayKeepFlow::keepTask(Self self, NopayPage page, bool preferTrial, NpRegisterReason reason) {
  self->_pendingKeepReason.reset();
  if (self->_busy && self->_runningKeep) {
    // A joining tap can only raise the trial wish: false then true gives true, and true then false
    // stays true. It returns before the tap event, so a joined tap is not reported.
    self->_preferTrial = self->_preferTrial || preferTrial;
    async::Future<void> running = *self->_runningKeep;
    co_await running;
    co_return;
  }
  const NopayHomeView view = self->_in.engine->view();
  self->_events().tap(NpTarget::keep, view.remainingSeconds);
  // Busy with no running keep means a bonus sign-in or a test cart holds the flow, and there is no
  // future to join.
  if (self->_busy) {
    self->_preferTrial = self->_preferTrial || preferTrial;
    self->_keepResult("refused", "busy");
    self->_snackBusy(page);
    co_return;
  }
  self->_setBusy(true);
  if (preferTrial) {
    self->_preferTrial = true;
  } else {
    // Without an explicit wish the trial follows the loaded prices. If the view has no prices yet,
    // the result is false.
    self->_preferTrial = view.prices && view.prices->inputs.trialAvailable();
  }
  self->_entry = NopayCartEntry::keep();
  const int id = ++self->_runningKeepId;
  async::Future<void> run = keepRun(self, page, reason);
  // The future is stored so that later taps can await the same run.
  self->_runningKeep = run;
  std::exception_ptr failure;
  try {
    co_await run;
  } catch (...) {
    failure = std::current_exception();
  }
  // keepRun frees the busy flag before this line runs, so a new keep may already have stored its
  // own future. If this run has id 1 and the counter is at 2, the newer future must stay.
  if (self->_runningKeepId == id) self->_runningKeep.reset();
  if (failure) std::rethrow_exception(failure);
}

// Turns every failure of the run into a "refused" result and then frees the busy flag taken by
// keepTask, so exceptions from the steps inside do not reach the tapping code.
async::Task<void> NopayKeepFlow::keepRun(Self self, NopayPage page, NpRegisterReason reason) {
  try {
    // Captured before the first await, so everything that follows is measured against the account
    // that was current when the run began.
    AccountRequestScope scope = self->_capture();
    std::string why = "ok";
    // A user who is not signed in skips the engine and goes straight to checkoutTask with the
    // reason "ok".
    if (self->_signedIn()) {
      async::Future<NopayKeepResult> asked = self->_in.engine->keepSignedIn();
      const NopayKeepResult answer = co_await asked;
      self->_requireCurrent(scope);
      if (answer == NopayKeepResult::otherAccount) {
        // This branch replaces the checkout below, since otherAccountRun starts its own under a
        // new scope. If it throws, the handlers below report it and the last line frees the flag.
        async::Future<void> other = otherAccountRun(self, page, scope, reason);
        co_await other;
        self->_setBusy(false);
        co_return;
      }
      // Having a service does not end the run: the list is reloaded and checkoutTask is told
      // "has_service".
      if (answer == NopayKeepResult::hasService) {
        if (self->_in.host.reloadServices) {
          async::Future<void> reload = self->_in.host.reloadServices();
          co_await reload;
        }
        self->_requireCurrent(scope);
        why = "has_service";
      }
    }
    if (!mounted(page)) {
      self->_keepResult("refused", "left_screen");
    } else {
      self->_requireCurrent(scope);
      async::Future<void> checkout = checkoutTask(self, page, scope, why, reason);
      co_await checkout;
    }
  } catch (const AccountRequestSuperseded&) {
    self->_keepResult("refused", "account_changed");
  } catch (...) {
    self->_keepResult("refused", "error", async::typeNameOf(std::current_exception()));
    self->_snackFailed(page);
  }
  self->_setBusy(false);
}

// The test drive belongs to another account: the user may sign in with the right one here.
async::Task<void> NopayKeepFlow::otherAccountRun(Self self, NopayPage page, AccountRequestScope scope,
                                                 NpRegisterReason reason) {
  if (!mounted(page)) {
    self->_keepResult("refused", "left_screen");
    co_return;
  }
  bool chose = false;
  if (self->_in.screens.otherAccount) {
    async::Future<bool> sheet = self->_in.screens.otherAccount(*page());
    chose = co_await sheet;
  }
  // Last use of the old scope. The login below may change the account, and checking the old scope
  // after that would end the run just when the user did what was asked.
  self->_requireCurrent(scope);
  if (!chose || !mounted(page)) {
    self->_keepResult("refused", "other_account_dismissed");
    co_return;
  }
  self->_events().tap(NpTarget::sheetLogin);
  if (self->_in.screens.signInPage) {
    async::Future<void> login = self->_in.screens.signInPage(*page(), NopaySignInMethod::emailLogin);
    co_await login;
  }
  const bool signedIn = self->_in.hasAccessToken();
  json::Json auth = json::Json::object({{"ok", signedIn}, {"method", "email_login"}});
  if (!signedIn) auth["err_code"] = "not_completed";
  self->_report("nopay_auth_result", std::move(auth));
  if (!signedIn) {
    self->_keepResult("refused", "signin_not_completed");
    co_return;
  }
  if (!mounted(page)) {
    self->_keepResult("refused", "left_screen");
    co_return;
  }
  // Everything from here on is bound to the account present after the login.
  AccountRequestScope fresh = self->_capture();
  if (self->_in.host.reloadServices) {
    async::Future<void> reload = self->_in.host.reloadServices();
    co_await reload;
  }
  self->_requireCurrent(fresh);
  async::Future<void> refreshed = self->_in.engine->refresh(true);
  co_await refreshed;
  self->_requireCurrent(fresh);
  // The preset answer applies when the count is 1 or more: the engine is not asked, and why
  // becomes "has_service". With a count of 0, keepSignedIn decides. The count is read only after
  // the reload and refresh above.
  NopayKeepResult answer = NopayKeepResult::hasService;
  if (self->_ownCount() < 1) {
    async::Future<NopayKeepResult> asked = self->_in.engine->keepSignedIn();
    answer = co_await asked;
    self->_requireCurrent(fresh);
  } else if (auto live = std::dynamic_pointer_cast<NopayLiveEngine>(self->_in.engine)) {
    async::Future<void> found = live->ownVpnFound();
    co_await found;
    self->_requireCurrent(fresh);
  }
  // A second mismatch ends the run with a snackbar instead of showing the sheet again.
  if (answer == NopayKeepResult::otherAccount) {
    self->_keepResult("refused", "other_account");
    self->_snackFailed(page);
    co_return;
  }
  std::string why = "ok";
  if (answer == NopayKeepResult::hasService) {
    if (self->_in.host.reloadServices) {
      async::Future<void> reload = self->_in.host.reloadServices();
      co_await reload;
    }
    self->_requireCurrent(fresh);
    why = "has_service";
  }
  if (!mounted(page)) {
    self->_keepResult("refused", "left_screen");
    co_return;
  }
  async::Future<void> checkout = checkoutTask(self, page, fresh, why, reason);
  co_await checkout;
}

// ---- sign-in ----------------------------------------------------------------------------

async::Task<std::optional<AccountRequestScope>> NopayKeepFlow::signInTask(Self self, NopayPage page,
                                                                          NpRegisterReason reason) {
  if (!mounted(page) || !self->_in.screens.signInSheet) co_return std::nullopt;
  async::Future<std::optional<NopaySignInMethod>> sheet = self->_in.screens.signInSheet(*page(), reason);
  const std::optional<NopaySignInMethod> method = co_await sheet;
  if (!method || !mounted(page)) co_return std::nullopt;
  if (self->_in.screens.signInPage) {
    async::Future<void> pushed = self->_in.screens.signInPage(*page(), *method);
    co_await pushed;
  }
  // The sign-in page returns no value, so the outcome is read from the access token.
  const bool signedIn = self->_in.hasAccessToken();
  json::Json auth = json::Json::object({{"ok", signedIn}, {"method", std::string(wireName(*method))}});
  if (!signedIn) auth["err_code"] = "not_completed";
  self->_report("nopay_auth_result", std::move(auth));
  if (!signedIn) {
    // An unfinished sign-in leaves its reason pending until a later keep, test cart or completed
    // sign-in clears it. A bonus is no keep and leaves none.
    if (reason != NpRegisterReason::bonus) self->_pendingKeepReason = reason;
    co_return std::nullopt;
  }
  self->_pendingKeepReason.reset();
  // Taken after the page closes, because a scope from before the sign-in would describe the
  // earlier session.
  AccountRequestScope scope = self->_capture();
  if (self->_in.host.reloadServices) {
    async::Future<void> reload = self->_in.host.reloadServices();
    co_await reload;
  }
  self->_requireCurrent(scope);
  async::Future<void> refreshed = self->_in.engine->refresh(true);
  co_await refreshed;
  self->_requireCurrent(scope);
  if (self->_ownCount() > 0) {
    if (auto live = std::dynamic_pointer_cast<NopayLiveEngine>(self->_in.engine)) {
      async::Future<void> found = live->ownVpnFound();
      co_await found;
      self->_requireCurrent(scope);
    }
  }
  co_return scope;
}

async::Future<void> NopayKeepFlow::signInForBonus(NopayPage page) { return bonusTask(shared_from_this(), std::move(page)); }

async::Task<void> NopayKeepFlow::bonusTask(Self self, NopayPage page) {
  // A busy flow ignores the request without an event or a snackbar, unlike keep and openTestCart.
  if (self->_busy) co_return;
  self->_setBusy(true);
  std::exception_ptr failure;
  try {
    async::Future<std::optional<AccountRequestScope>> signIn = signInTask(self, page, NpRegisterReason::bonus);
    co_await signIn;
  } catch (const AccountRequestSuperseded&) {
    // The account changed meanwhile: nothing more to do for the bonus.
  } catch (...) {
    // The failure is held until the busy flag is released, then rethrown. Unlike keepRun, this
    // task hands unexpected errors to its caller.
    failure = std::current_exception();
  }
  self->_setBusy(false);
  if (failure) std::rethrow_exception(failure);
}

// ---- test cart --------------------------------------------------------------------------

async::Future<bool> NopayKeepFlow::openTestCart(NopayPage page, NopayTestCartRequest request) {
  return openTestCartTask(shared_from_this(), std::move(page), std::move(request));
}

// The result tells whether the request was dealt with here. True also covers a busy flow and a
// failed checkout, each of which has shown its own snackbar; false goes with the "order_list"
// route in the event at the end.
async::Task<bool> NopayKeepFlow::openTestCartTask(Self self, NopayPage page, NopayTestCartRequest request) {
  self->_pendingKeepReason.reset();
  if (self->_busy) {
    self->_error("test_cart_busy", request.source);
    self->_snackBusy(page);
    co_return true;
  }
  // Free entries never look for a test cart. A request from "free_home_card" leaves test false,
  // reports "free_entry" and returns false.
  const bool freeEntry =
      request.hasFreeService || request.source == "free_home_strip" || request.source == "free_home_card";
  self->_setBusy(true);
  bool test = false;
  if (!freeEntry) {
    // A known exit country already proves a test, so the engine is asked for a cart only when the
    // country is empty.
    test = !self->_in.engine->view().exit.country.empty();
    if (!test) {
      try {
        async::Future<std::optional<NopayTestCart>> cart = self->_in.engine->testCart();
        const std::optional<NopayTestCart> found = co_await cart;
        test = found.has_value();
      } catch (...) {
        // A failed lookup counts as no test, so the user still gets the order list route instead
        // of an error.
        test = false;
      }
    }
  }
  // Trial needs an offer or a trial request and yields to both other modes: trial with oneTime
  // gives false, and so does trial with shared. Shared also beats oneTime on the next line, so a
  // request with both set is sent on as shared only.
  const bool preferTrial = ((!request.trialOffer && !request.trial) || request.oneTime) ? false : !request.shared;
  const bool oneTime = request.oneTime && !request.shared;
  if (test) {
    // checkoutTask gets neither the trial wish nor the entry as an argument, so both are set on
    // the flow before it starts.
    self->_preferTrial = preferTrial;
    self->_entry = NopayCartEntry{.fromKeep = false,
                                  .source = request.source,
                                  .trial = preferTrial,
                                  .oneTime = oneTime,
                                  .shared = request.shared,
                                  .fallback = request.fallback};
    try {
      // The scope is captured here, after the cart lookup, so an account change during that lookup
      // does not end the checkout.
      async::Future<void> checkout = checkoutTask(self, page, self->_capture(), "ok", NpRegisterReason::keep);
      co_await checkout;
    } catch (const AccountRequestSuperseded&) {
      // A changed account ends a test-cart checkout without a word.
    } catch (...) {
      self->_error("test_cart", async::typeNameOf(std::current_exception()));
      self->_snackFailed(page);
    }
    // Puts the entry back on success and failure alike, before the flag is freed, so the next user
    // of the flow does not inherit this cart's source and modes.
    self->_entry = NopayCartEntry::keep();
    self->_setBusy(false);
    co_return true;
  }
  self->_setBusy(false);
  AppActionEvents::send("purchase_entry_opened",
                            json::Json::object({{"source", request.source},
                                                {"route", "order_list"},
                                                {"reason", freeEntry ? "free_entry" : "no_test"},
                                                {"tab", request.shared ? "shared" : "personal"},
                                                {"trial", preferTrial},
                                                {"one_time", oneTime}}));
  co_return false;
}

}  // namespace korvel::app
