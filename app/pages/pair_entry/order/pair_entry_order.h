#pragma once

// What a paired entry order is made of: the package and the subscription page set up to buy
// a paid entry, the price an option costs now, and the texts of a refused or unavailable
// entry and of a price's period.
//
//   MyNavigator::pushToRight<bool>(context, SubscriptionPage::kRouteName,
//                                  SubscriptionPage::create(pairEntryOrderProps(options, option, region)));
//   pairEntryUnavailableText("shared_no_seats", texts);   // the text of "pe_unavail_shared_no_seats"

#include <optional>
#include <string>

#include "app/models/entry_options.h"
#include "app/models/vpn_package_model.h"
#include "app/pages/subscription/subscription_page.h"
#include "app/services/checkout/free_entry/free_entry_order.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// The promo's price when the promo is applied and has one, else the list price (may be none).
std::optional<EntryMoney> effectivePrice(const EntryOption& option);
// No price, or one of 0 minor units.
bool isFreePrice(const std::optional<EntryMoney>& price);

// The package the subscription page sells for a paid entry: the region of the code (else the
// option's first) names it, the order spec's group, region and pricing id place it, and its
// one pricing carries the list price (a promo reaches the page only as its code).
VpnPackage pairEntryPackage(const EntryOption& option, const std::optional<std::string>& region);
// The subscription page's inputs for that order: the package, the group and city ids, the
// option's term, the exit the entry is for, the promo code and the shared flag.
SubscriptionPageProps pairEntryOrderProps(const EntryOptions& options, const EntryOption& option,
                                          const std::optional<std::string>& region);

// Why a kind is unavailable, by the backend's reason; a generic text for any other reason.
std::string pairEntryUnavailableText(const std::optional<std::string>& reason, const toolkit::l10n::Localizations& texts);
// A refusal naming its kind's unavailability says why; anything else, a failure included,
// is the general order error.
std::string pairEntryOrderError(const std::optional<EntryOrderResult>& result, const toolkit::l10n::Localizations& texts);
// "per year", "per N months" or "per month".
std::string pairEntryPeriodLabel(const EntryOption& option, const toolkit::l10n::Localizations& texts);

}  // namespace korvel::app
