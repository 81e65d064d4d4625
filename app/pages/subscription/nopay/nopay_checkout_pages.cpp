/*
 * Runs the purchase page in rounds inside one coroutine. Each round turns the current plan into
 * page parameters, pushes the page, waits for it to close and reads the user's choice from the
 * checkout context that page and loop share. Narrowing to the exit swaps in the exit-only plan and
 * starts another round; otherwise the outcome is returned. The account scope is checked before
 * each push and after each close, and a stale one ends the future with an error.
 */
#include "app/pages/subscription/nopay/nopay_checkout_pages.h"

#include <utility>

#include "app/services/call_results/account_request_superseded.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace async = toolkit::async;

SubscriptionPageProps nopaySubscriptionPageProps(const NopayOrderPlan& plan,
                                                 std::shared_ptr<NopayCheckoutContext> context,
                                                 const AccountRequestScope& scope) {
  SubscriptionPageProps props;
  props.package = plan.package;
  props.countryCode = plan.groupId;
  if (!plan.cityId.empty()) props.cityId = plan.cityId;
  for (const NopayOrderLocation& place : plan.locations)
    props.locations.push_back({.cityId = place.cityId.value_or(""), .groupId = place.groupId});
  if (plan.quantity >= 2) props.quantity = plan.quantity;
  // Must be read before the next line moves the context away and leaves it null.
  props.preferTrial = context->preferTrial;
  props.nopayCheckout = std::move(context);
  props.accountScope = scope;
  props.isCurrent = [scope] { return scope.isCurrentNativeSession(); };
  return props;
}

namespace {

void requireScope(const AccountRequestScope& scope) {
  if (!scope.isCurrentNativeSession()) throw AccountRequestSuperseded();
}

// Takes its arguments by value, so they live in the coroutine frame after the opening call has
// returned.
async::Task<NopayCheckoutPagesOutcome> run(std::function<toolkit::ui::BuildContext*()> page,
                                           NopayCheckoutPagesInputs in) {
  NopayOrderPlan plan = in.plan;
  bool shared = in.shared;
  while (true) {
    requireScope(in.scope);
    toolkit::ui::BuildContext* context = page();
    if (!context) co_return NopayCheckoutPagesOutcome{.plan = plan, .shared = shared, .pageGone = true};
    std::shared_ptr<NopayCheckoutContext> checkout = makeNopayCheckoutContext(plan, in, shared);
    async::Future<std::any> closed = MyNavigator::pushToRight(
        *context, SubscriptionPage::kRouteName,
        SubscriptionPage::create(nopaySubscriptionPageProps(plan, checkout, in.scope)));
    co_await closed;
    // Precedes the callback, so a page closed after an account change is not reported as a return.
    requireScope(in.scope);
    if (in.returned) in.returned();
    NopayCheckoutPagesOutcome outcome{.action = checkout->action,
                                      .plan = plan,
                                      .homeDirect = checkout->homeDirectOn(),
                                      .shared = shared};
    if (!page()) {
      outcome.pageGone = true;
      co_return outcome;
    }
    const bool narrowed =
        checkout->action == NopayCheckoutAction::exitOnly || checkout->action == NopayCheckoutAction::sharedExitOnly;
    // A plan with no exit-only plan ends the run even when the user narrowed it.
    if (!narrowed || !plan.exitOnly) co_return outcome;
    if (checkout->action == NopayCheckoutAction::sharedExitOnly) shared = true;
    // The exit-only plan with the fresh pricing the page loaded for it, when it loaded any.
    NopayOrderPlan exitOnly = *plan.exitOnly;
    if (checkout->exitPricing && !checkout->exitPricing->empty())
      exitOnly = exitOnly.withPackagePricing(*checkout->exitPricing);
    // The old plan may hold the last reference to its exit-only plan, so a separate copy is
    // prepared before the old one is overwritten.
    plan = std::move(exitOnly);
  }
}

}  // namespace

async::Future<NopayCheckoutPagesOutcome> openNopayCheckoutPages(std::function<toolkit::ui::BuildContext*()> page,
                                                                NopayCheckoutPagesInputs in) {
  return run(std::move(page), std::move(in));
}

}  // namespace korvel::app
