#pragma once

// The rescue cards the web action bar and the trial checkout place: the binding rescue card,
// the crypto gateway's unpaid prompt and the test-drive downsell. Each builder gives null when
// its card is not shown (its flag off, or, for the first two, a web step running). The crypto
// prompt takes the binding rescue card's place while both are set.
//
//   if (auto card = buildRescueCard(page, context)) children.push_back(card);

#include "app/pages/subscription/state/subscription_page_state.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// The crypto prompt when shown, else the binding rescue card when shown; null otherwise.
toolkit::ui::WidgetPtr buildRescueCard(SubscriptionPageState& page, toolkit::ui::BuildContext& context);
toolkit::ui::WidgetPtr buildBindingRescueCard(SubscriptionPageState& page, toolkit::ui::BuildContext& context);
toolkit::ui::WidgetPtr buildCryptomusUnpaidPromptCard(SubscriptionPageState& page, toolkit::ui::BuildContext& context);
toolkit::ui::WidgetPtr buildNopayPairDownsellRescueCard(SubscriptionPageState& page, toolkit::ui::BuildContext& context);

}  // namespace korvel::app
