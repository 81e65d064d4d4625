/*
 * Finishes a successful web purchase in one coroutine: it starts the promo, pending plan and
 * reminder cleanup, pushes a success or trial screen, waits for that route, hands over the invite
 * offer and pops the checkout page with true. The guard on page, revision and currency test is
 * repeated after the wait, because the page can change while the other route is up.
 */
#include "app/pages/subscription/web_checkout/purchase_success.h"

#include <any>
#include <utility>

#include "app/features/referral_prompts/after_payment/invite_after_payment.h"
#include "app/pages/confirmation_overlay/blur_page.h"
#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/web_checkout/web_checkout.h"
#include "app/pages/trial_activated/trial_activated_page.h"
#include "app/services/checkout/promo/pending_promo.h"
#include "app/services/links/referral_links.h"
#include "app/services/notifications/scheduler/reminder_scheduler.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// The page comes in by value, so the coroutine frame keeps the state object alive across the wait.
// Alive is not the same as mounted, hence the separate test before the pop.
toolkit::async::Task<void> showPurchaseSuccessAndGoHome(std::shared_ptr<SubscriptionPageState> page, int revision,
                                                        CurrencyTest isCurrent, std::optional<std::string> invite,
                                                        std::optional<TrialActivation> trial) {
  if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
  if (validPromo(*page) != nullptr) PromoLinks::clear().ignore();
  ReferralLinks::instance().clearPendingPlan().ignore();
  ReminderScheduler::onCheckoutFinished().ignore();
  if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
  // The invite-a-friend offer is prepared while the success screen shows, and presented after it.
  std::optional<toolkit::async::Future<std::optional<InviteOffer>>> offer;
  if (const std::optional<InviteTrigger> trigger = invite ? inviteTriggerFromWire(*invite) : std::nullopt) {
    offer = InviteAfterPayment::instance().prepare(*trigger, page->_sharedTier ? "shared" : "personal");
  }
  // Fetched before the wait, while the page's context is still usable; the offer is presented
  // through this navigator and needs nothing from the page.
  const std::weak_ptr<ui::NavigatorState> root = InviteAfterPayment::rootNavigatorOf(page->context());

  ui::BuildContext& context = page->context();
  const std::string title = ui::Localizations::of(context).tr("successful_purchased");
  {
    ui::WidgetPtr screen;
    if (trial) {
      screen = TrialActivatedPage::create({.offer = trial->offer});
    } else {
      screen = BlurPage::create(
          {.key = ui::ValueKey<std::string>::make(kPurchaseSuccessKey), .child = confirmationMessage(context, title)});
    }
    auto awaiting1 = MyNavigator::pushToOpacity(context, kPurchaseSuccessRoute, std::move(screen));
    co_await awaiting1;
  }
  // Stands ahead of the guard, so a prepared offer is still presented when the page has gone stale
  // meanwhile.
  if (offer) InviteAfterPayment::instance().present(root, *offer).ignore();
  if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
  // The page closes with true; its opener closes itself on that answer and the user is back
  // where the purchase started.
  if (page->mounted()) ui::Navigator::of(page->context()).pop(std::any(true));
}

}  // namespace korvel::app
