/*
 * Runs one gateway payment from the pay button to the invitation, as a coroutine that rechecks
 * after its waits whether its result still matters. A process-wide flag keeps a second payment out
 * and tells listeners when it changes. The account's services are fingerprinted before the window
 * opens, so that an outcome which does not prove payment can be judged by comparing them with a
 * second reading. Errors go to the controller; a payment that counts leads on to the navigator and
 * the invitation.
 */
#include "app/features/assistant/checkout/zel_checkout.h"

#include <exception>
#include <optional>
#include <set>
#include <utility>

#include "app/features/assistant/zel_workspace.h"
#include "app/features/referral_prompts/after_payment/invite_after_payment.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/checkout/rescue/binding_rescue.h"
#include "app/services/checkout/window/checkout_window.h"
#include "lib/log/log.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;

namespace {

// Holds the state behind zelPaying() and tells its listeners when that state changes.
class PayingFlag final : public toolkit::async::ChangeNotifier {
 public:
  bool paying = false;
  void set(bool value) {
    // Setting the value it already has notifies nobody, so listeners do not rebuild for nothing.
    if (paying == value) return;
    paying = value;
    notifyListeners();
  }
};

PayingFlag& payingFlag() {
  // Created on first use and never deleted, so listeners can still reach it while the process
  // shuts down.
  static PayingFlag* flag = new PayingFlag();
  return *flag;
}

// The fingerprints of the account's services as the backend has them now (a cached list
// may be older than the account and would make an old service look new); none when the read
// fails.
toolkit::async::Task<std::optional<std::set<std::string>>> servicesNow(AccountRequestScope scope, CurrencyTest isCurrent) {
  try {
    toolkit::async::Task<DataOrFailure<ActiveServiceList>> reading =
        getActiveServices({.accountScope = scope, .isCurrent = isCurrent});
    const DataOrFailure<ActiveServiceList> read = co_await reading;
    // An empty set and none differ: an empty set means the account had no service, so one found
    // later is new; none means the services are unknown and nothing can be concluded from them.
    if (read.isSuccess() && read.data()) co_return serviceFingerprints(*read.data());
  } catch (const std::exception& error) {
    log::warning("ZEL", std::string("services before checkout unreadable: ") + error.what());
  }
  co_return std::nullopt;
}

}  // namespace

bool zelPaying() { return payingFlag().paying; }
toolkit::async::ChangeNotifier& zelPayingNotifier() { return payingFlag(); }

// Gives a weak pointer, empty when the key has no state, so that holding the result does not keep
// the navigator alive.
std::weak_ptr<ui::NavigatorState> zelRootNavigator() {
  auto* navigator = zelNavigatorKey()->currentState<ui::NavigatorState>();
  if (navigator == nullptr) return {};
  return std::static_pointer_cast<ui::NavigatorState>(navigator->shared_from_this());
}

toolkit::async::Task<> startZelCheckout(std::string paymentUrl, ZelController& controller, ZelCheckoutHooks hooks) {
  // No suspension lies between this check and setting the flag below, so a start cannot slip in
  // between the two.
  if (payingFlag().paying) co_return;
  // Generation and scope are taken before the first wait; taken later, they could already belong
  // to a new conversation or another account.
  const int generation = controller.generation();
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  payingFlag().set(true);
  // Copies only: the services refresh may keep the test while other callers share it.
  const CurrencyTest stillCurrent = [panelExists = hooks.panelExists, controller = &controller, generation, scope] {
    // The panel is asked first, so the controller is not read through its raw pointer once the
    // panel reports that it is gone.
    return (!panelExists || panelExists()) && controller->generation() == generation && scope.isCurrentNativeSession();
  };

  CheckoutOutcome outcome = CheckoutOutcome::failed;
  std::optional<std::set<std::string>> before;
  try {
    // This reading must finish before the window opens; afterwards it could already contain the
    // service being bought, and the comparison would find nothing new.
    toolkit::async::Task<std::optional<std::set<std::string>>> baseline = servicesNow(scope, stillCurrent);
    before = co_await baseline;
    Future<CheckoutOutcome> opening =
        CheckoutWindow::openPayment(paymentUrl, "purchase", {.title = MyAPI::tr("checkout_window_title")});
    outcome = co_await opening;
  } catch (const std::exception& error) {
    log::warning("ZEL", std::string("checkout window failed: ") + error.what());
    outcome = CheckoutOutcome::failed;
  }
  // The flag belongs to the process, so it is cleared even when the panel went meanwhile.
  payingFlag().set(false);
  // Checked before the controller is used, since the panel or the conversation may have ended
  // during the wait.
  if (!stillCurrent()) co_return;

  switch (outcome) {
    case CheckoutOutcome::failed:
      controller.showError("unexpected_error");
      co_return;
    case CheckoutOutcome::cancel:
      controller.showError("checkout_cancelled");
      co_return;
    case CheckoutOutcome::success:
    case CheckoutOutcome::closed:
    case CheckoutOutcome::external:
      break;
  }
  // A failed refresh is logged and the flow goes on, because a reported success stays a payment
  // whatever the refresh does.
  try {
    Future<void> refreshing =
        ActiveServicesCacheService::instance().requestRefresh({.accountScope = scope, .isCurrent = stillCurrent});
    co_await refreshing;
  } catch (const std::exception& error) {
    log::warning("ZEL", std::string("services refresh after checkout failed: ") + error.what());
  }
  if (!stillCurrent()) co_return;
  bool paid = outcome == CheckoutOutcome::success;
  // Without a first reading there is nothing to compare with, so a closed or external window then
  // does not count as paid.
  if (!paid && before) {
    toolkit::async::Task<std::optional<std::set<std::string>>> after = servicesNow(scope, stillCurrent);
    const std::optional<std::set<std::string>> now = co_await after;
    if (!stillCurrent()) co_return;
    if (now) {
      // One fingerprint missing from the first reading is enough: {A} before and {A, B} now means
      // paid, while {A} and {A} leaves it unpaid.
      for (const std::string& fingerprint : *now) paid = paid || !before->contains(fingerprint);
    }
  }
  if (!paid) co_return;
  if (hooks.revealNavigation) hooks.revealNavigation();
  // The weak pointer goes on to the invitation, while the locked one keeps the navigator alive
  // through popUntil.
  const std::weak_ptr<ui::NavigatorState> root = zelRootNavigator();
  const std::shared_ptr<ui::NavigatorState> navigator = root.lock();
  if (!navigator || !navigator->mounted()) co_return;
  navigator->popUntil([](const ui::Route& route) { return route.isFirst(); });
  // The invitation is not awaited, so the checkout completes without waiting for it.
  InviteAfterPayment::instance().afterPayment(InviteTrigger::gateway, root).ignore();
}

}  // namespace korvel::app
