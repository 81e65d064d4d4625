/*
 * Fills a subscription page's promo code from two sources: the page's own argument, taken at once,
 * and a pending link code, read asynchronously. The argument goes first, so the later link finds
 * `_promoCode` filled and yields to it. Both store the normalised code in `_linkedPromoCode` and
 * derive `_promoCode` from it by term.
 */
#include "app/pages/subscription/promo/promo_start.h"

#include <utility>

#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/checkout/promo/pending_promo.h"
#include "app/services/checkout/promo/promo_term_rule.h"

namespace korvel::app {

namespace {

toolkit::async::Task<void> readPendingPromoLink(std::shared_ptr<SubscriptionPageState> page) {
  toolkit::async::Task<std::optional<std::string>> reading = PromoLinks::pending();
  std::optional<std::string> code = co_await reading;
  // The shared pointer keeps the state alive across the await, but the page may have been
  // unmounted meanwhile.
  if (!page->mounted()) co_return;
  onPendingPromoLink(*page, code);
}

}  // namespace

void startPromo(SubscriptionPageState& page) {
  if (const std::optional<std::string>& argument = page.props().promoCode) {
    const std::string code = normalPromoCode(*argument);
    if (!code.empty()) {
      page._linkedPromoCode = code;
      page._promoCode = linkedPromoForTerm(page);
      page._linkedPromoApplied = page._promoCode;
    }
  }
  syncLinkedPromoToTerm(page);
  readPendingPromoLink(page.self());
}

void onPendingPromoLink(SubscriptionPageState& page, const std::optional<std::string>& code) {
  if (!code || code->empty() || !page.mounted()) return;
  // A code already in the cart wins over the link, unless it is the automatic one.
  if (!page._promoCode.empty() && page._promoCode != page._serverAutoPromoCode) return;
  page.rebuild([&] {
    page._serverAutoPromoCode.clear();
    page._linkedPromoCode = normalPromoCode(*code);
    page._promoCode = linkedPromoForTerm(page);
    page._linkedPromoApplied = page._promoCode;
    page._promoQuote.reset();
    page._appliedPromoCode.reset();
  });
}

void clearPendingPromoLink() { PromoLinks::clear(); }

}  // namespace korvel::app
