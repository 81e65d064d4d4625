#pragma once

// The purchase page as the keep-and-buy flow opens it for a tested route: a fresh checkout
// context for the plan, the page pushed preset with the plan's package, places and quantity,
// and, when the user narrowed a pair route on the page (the exit alone, or the exit as a
// shared seat), the page opened again for the exit-only plan. Answers what the user chose
// last and the plan that was on screen then.
//
//   NopayCheckoutPagesOutcome out = co_await openNopayCheckoutPages(pageContext, inputs);
//   if (out.action == NopayCheckoutAction::change) openOrderList();

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/checkout/keep/nopay_checkout_route.h"
#include "app/pages/subscription/subscription_page.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

// The page's parameters for the plan: the scope and a still-current test, package, group and
// city, the places, the quantity only from 2 on, the context and its trial preference; no
// trial offer, no selected route, home direct off, every other option off.
SubscriptionPageProps nopaySubscriptionPageProps(const NopayOrderPlan& plan,
                                                 std::shared_ptr<NopayCheckoutContext> context,
                                                 const AccountRequestScope& scope);

// `page` answers the opener's live context, none once it is gone.
toolkit::async::Future<NopayCheckoutPagesOutcome> openNopayCheckoutPages(
    std::function<toolkit::ui::BuildContext*()> page, NopayCheckoutPagesInputs in);

}  // namespace korvel::app
