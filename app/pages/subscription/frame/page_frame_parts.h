#pragma once

// The small parts of the page's frame that several views show: the page's scaffold, the
// legal links, the choose-location hint, the pending-order card, and the getters that decide
// which of the frame's blocks show.
//
//   children.push_back(legalLinks(page, context));
//   if (needsLocation(page)) children.push_back(chooseLocationHint(page, context));
//   if (ui::WidgetPtr card = pendingOrderCard(page, context)) children.push_back(card);

#include <string>
#include <string_view>

#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class SubscriptionPageState;

inline constexpr const char* kChooseLocationHintKey = "checkout-choose-location-hint";
inline constexpr const char* kChooseLocationKey = "checkout-choose-location";
inline constexpr const char* kProgressKey = "subscription-page-progress";

// The page's own frame around a view's body: the background, the app bar with the title
// "order_a_plan" and the back button (SubscriptionPage::kCloseKey, closes the page with false),
// the body filling the rest and, when given, a bar fixed under it. The page's build puts the
// trial checkout in it (its builder returns the body only); the website order view puts
// itself in it; the in-app checkout view lays out its own frame with pageAppBar; the
// recovery view is a screen of its own.
toolkit::ui::WidgetPtr pageScaffold(SubscriptionPageState& page, toolkit::ui::BuildContext& context,
                                    toolkit::ui::WidgetPtr body, toolkit::ui::WidgetPtr bottom = nullptr);
// The app bar alone (for a view that lays out its own frame, the in-app checkout view).
toolkit::ui::WidgetPtr pageAppBar(SubscriptionPageState& page, toolkit::ui::BuildContext& context);

inline constexpr const char* kPrivacyPolicyKey = "subscription-privacy-policy";
inline constexpr const char* kTermsOfUseKey = "subscription-terms-of-use";

// The legal links row that the action bars show: "privacy_policy" and "terms_of_use", opened
// in the browser on the website origin after the language's locale prefix ("/privacy-policy",
// "/terms-of-use").
toolkit::ui::WidgetPtr legalLinks(SubscriptionPageState& page, toolkit::ui::BuildContext& context);
// The address a legal link opens, for the language code: "/privacy-policy" or "/terms-of-use".
std::string legalLinkUrl(std::string_view languageCode, std::string_view path);

// A card with "please_select_location" and a full-width "choose_location" button that pops
// the page back to the location list.
toolkit::ui::WidgetPtr chooseLocationHint(SubscriptionPageState& page, toolkit::ui::BuildContext& context);

// The card of the opener's pending order (null without `pendingSummary`): its failure on the
// web route when the selection is unchanged, "change" (pops the page) only while the route
// banner is hidden.
toolkit::ui::WidgetPtr pendingOrderCard(SubscriptionPageState& page, toolkit::ui::BuildContext& context);

// `locationUnchosen` is set and the free tariff is not selected.
bool needsLocation(const SubscriptionPageState& page);
// The route banner shows: never with a test-drive context or without `selectedLocationLabel`;
// else unless the location is unchosen.
bool routeBannerShown(const SubscriptionPageState& page);

// The form's column builders: `widget` when it is shown (not null); a card with the 12-point
// gap under it.
void addShown(toolkit::ui::WidgetList& to, toolkit::ui::WidgetPtr widget);
void addShownCard(toolkit::ui::WidgetList& to, toolkit::ui::WidgetPtr card);

}  // namespace korvel::app
