/*
 * Loads the referral balance and works out how much of it the current order may use. The load
 * stores the balance on the page; the total, the eligibility and the applied amount are derived
 * from the page's state on each call.
 */
#include "app/pages/subscription/slots/referral_balance.h"

#include <cmath>

#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/slots/order_target.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/referral/referral_calls.h"
#include "app/services/checkout/referral/referral_money.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

using toolkit::async::Task;

// A signed-out test drive has no account to read, so the stored balance stays untouched.
Task<void> loadReferralBonus(std::shared_ptr<SubscriptionPageState> page) {
  if (!page->_consumerCurrent()) co_return;
  if (page->props().nopayCheckout && !MyAPI::hasAccessToken()) co_return;
  const int revision = MyAPI::accountRevision().value();
  Task<DataOrFailure<ReferralSummary>> reading =
      getReferralSummary({.accountScope = page->_consumerAccount, .isCurrent = page->consumerTest()});
  DataOrFailure<ReferralSummary> summary = co_await reading;
  // The balance belongs to the account state it was asked for; a changed revision discards it.
  if (!page->_consumerCurrent() || MyAPI::accountRevision().value() != revision) co_return;
  const std::optional<ReferralSummary>& got = summary.data();
  // A failed read and a balance that may not be spent both count as 0.
  const double balance = summary.isSuccess() && got && got->canSpend ? got->balance : 0.0;
  page->rebuild([&] { page->_referralBalance = balance; });
}

void startReferralBalanceLoad(SubscriptionPageState& page) {
  Task<void> loading = loadReferralBonus(page.self());
  (void)loading;
}

double referralTotal(const SubscriptionPageState& page) {
  const std::optional<Pricing> plan = selectedWebPlan(page);
  if (!plan) return 0.0;
  // The quote's total is in cents and is not multiplied by the count.
  if (const PromoQuote* quote = validPromo(page)) return static_cast<double>(quote->total()) / 100.0;
  // Counted in whole cents, so that the total of several places is the exact sum (1.10 times 3
  // is 3.30, which the part paid by the balance can then equal).
  const double price = text::realNumber(text::trim(plan->price)).value_or(0.0);
  if (!std::isfinite(price)) return 0.0;
  return static_cast<double>(std::llround(price * 100.0) * oneTimeCount(page)) / 100.0;
}

// Only a one-off USD order with a positive total qualifies, and not one that pays the pending
// invoice.
bool referralEligible(const SubscriptionPageState& page) {
  if (page._webRecurring || paysPendingInvoice(page)) return false;
  const std::optional<Pricing> plan = selectedWebPlan(page);
  return plan && plan->currency == "USD" && referralTotal(page) > 0;
}

// An ineligible order passes `use` as false, so the buyer's switch keeps its setting.
double referralApplied(const SubscriptionPageState& page) {
  const bool use = page._useReferralBalance && referralEligible(page);
  return referralBonusAmount(use, page._referralBalance, referralTotal(page));
}

}  // namespace korvel::app
