#pragma once

// The blocks of the store-route view around its plan rows, each appended to the view's column
// only when it shows: the benefits grid (without tariff tabs), the store's subscription
// management link (a store subscription is held), the store quantity block of auto-renewal
// (selector, price line, extra-seat hint, the shared upgrade note), the one-time quantity
// block, the store trial notice of the selected offer, and the outside-client button. Reached
// only on the store route (a store plug-in is installed).
//
//   addStoreBenefits(page, texts, children);
//   addStoreQuantityBlock(page, context, children);

#include "app/pages/subscription/state/subscription_page_state.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

inline constexpr const char* kStoreBenefitsKey = "store-benefits";
inline constexpr const char* kOpenSharingKey = "subscription-open-sharing";
inline constexpr const char* kStoreManageSubscriptionKey = "store-manage-subscription";
inline constexpr const char* kStoreQuantityKey = "store-subscription-quantity";
inline constexpr const char* kStoreQuantityPriceKey = "store-subscription-total";
inline constexpr const char* kStoreQuantityHintKey = "store-subscription-extra-hint";
inline constexpr const char* kSharedUpgradeNoteKey = "shared-upgrade-note";
inline constexpr const char* kStoreTrialNoticeKey = "store-trial-notice";
inline constexpr const char* kRireConnectButtonKey = "subscription-rire-connect-button";

// The tariff tabs show: on the shared tariff, when the shared or the free tariff may be
// chosen, or while the free tariff is selected.
bool tariffTabsShown(const SubscriptionPageState& page);
// A store subscription is held: shared, an active shared store subscription while the store
// sells both shared kinds; personal, one bought on this page.
bool storeSubscriptionHeld(const SubscriptionPageState& page);

void addStoreBenefits(SubscriptionPageState& page, const toolkit::l10n::Localizations& texts,
                      toolkit::ui::WidgetList& children);
void addStoreManageSubscription(SubscriptionPageState& page, const toolkit::l10n::Localizations& texts,
                                toolkit::ui::WidgetList& children);
// Auto-renewal with products, not for an entry of an exit: the personal tariff, or a shared
// one that sells more than one seat or is being upgraded.
void addStoreQuantityBlock(SubscriptionPageState& page, toolkit::ui::BuildContext& context,
                           toolkit::ui::WidgetList& children);
// One-time mode with products: the one-time stepper, total and places, with the selection's amount.
void addStoreOneTimeBlock(SubscriptionPageState& page, toolkit::ui::BuildContext& context,
                          toolkit::ui::WidgetList& children);
// Auto-renewal, the store promo not busy, and a selected offer without an offer id.
void addStoreTrialNotice(SubscriptionPageState& page, toolkit::ui::WidgetList& children);
// The server offers the outside client and the account has services for this revision.
void addRireConnectButton(SubscriptionPageState& page, const toolkit::l10n::Localizations& texts,
                          toolkit::ui::WidgetList& children);

}  // namespace korvel::app
