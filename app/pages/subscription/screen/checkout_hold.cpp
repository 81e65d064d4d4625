/*
 * Takes the page out of a held checkout, so that its next build passes over the recovery view.
 */
#include "app/pages/subscription/screen/checkout_hold.h"

#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/web_checkout/web_message.h"
#include "app/services/quality/interactions/app_action_events.h"

namespace korvel::app {

void releaseCheckoutHold(SubscriptionPageState& page) {
  if (!page._consumerCurrent() || !page._checkoutHeld) return;
  // Sent before the rebuild, which resets _heldMethod; a hold without a method reports "".
  AppActionEvents::send("ui_action", {{"action", "checkout_recovery_back"}, {"method", page._heldMethod.value_or("")}});
  page.rebuild([&] {
    page._checkoutHeld = false;
    page._heldMethod.reset();
    // An unset route or the store route (false) leaves the flag as it was.
    if (page._webRoute == true) page._orderHandoffShown = true;
    setWebMessage(page, "checkout_recovery_retry_note", page._trialPageAccountRevision,
                  {.error = false, .info = true});
  });
}

}  // namespace korvel::app
