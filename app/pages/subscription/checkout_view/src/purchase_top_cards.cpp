/*
 * Appends the cards that stand above the order form to the caller's list, in the order of the
 * calls. Each card goes through addShownCard, so a builder that returns null leaves neither a card
 * nor a gap behind.
 */
#include "app/pages/subscription/checkout_view/purchase_top_cards.h"

#include <optional>

#include "app/features/nopay/checkout/nopay_checkout_context.h"
#include "app/pages/subscription/frame/page_frame_parts.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/slots/shared_seats.h"
#include "app/pages/subscription/slots/slot_cards.h"

namespace korvel::app {

void addPurchaseTopCards(toolkit::ui::WidgetList& children, SubscriptionPageState& page,
                         toolkit::ui::BuildContext& context) {
  // The prefix covers a whole family of method ids, such as "payssion_yoomoney_ru".
  addShownCard(children, NopayCheckoutContext::card(page.props().nopayCheckout, sharedSelectable(page),
                                               page._webMethod.starts_with("payssion_"), std::nullopt,
                                               formatSharedCatalogPrice));
  addShownCard(children, buildOrdinaryPurchaseLocation(page, context));
  addShownCard(children, pendingOrderCard(page, context));
  addShownCard(children, buildFreeSlotOffer(page, context));
}

}  // namespace korvel::app
