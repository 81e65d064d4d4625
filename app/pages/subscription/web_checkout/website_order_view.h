#pragma once

// The website order view: what the page shows when the package has no web plan. A top bar with
// a back button and "order_a_plan", the product logo, "order_on_website_title" and
// "order_on_website_desc", the "open_website" button that opens the order page on the website,
// and the privacy and terms links.

#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class SubscriptionPageState;

inline constexpr const char* kWebsiteOrderViewKey = "website-order-view";
inline constexpr const char* kOpenWebsiteKey = "open-website";

toolkit::ui::WidgetPtr buildWebsiteOrderView(SubscriptionPageState& page, toolkit::ui::BuildContext& context);

}  // namespace korvel::app
