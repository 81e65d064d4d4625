#pragma once

// ChangeLocationPage: the screen on which the user picks a location of the catalogue (route
// name "Change Location Page"). One page serves four purposes, chosen by its arguments (the
// first that applies wins):
//   - test drive: `nopaySource` is given; the exit of the running test drive is switched;
//   - change of location: `service` is given; that service moves to the chosen location;
//   - shared slot: `sharedSlotOnly` or `addSharedSlot`; the location of a shared seat;
//   - new order: everything else; the location of a new order.
// It closes with true after a completed change, order or switch (the opener refreshes) and
// without a value when the user leaves.
//
//   toolkit::async::Future<std::optional<bool>> picked = MyNavigator::pushToRight<bool>(
//       context, ChangeLocationPage::kRouteName, ChangeLocationPage::create({.service = service}));
//
// Its state, with every field the page's flows share, is ChangeLocationState
// (state/change_location_state.h).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/free_tier/free_upsell.h"
#include "app/models/free_tier/free_vpn_capabilities.h"
#include "app/models/location_pair.h"
#include "app/models/vpn_package_model.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/checkout/pending_order.h"
#include "app/services/checkout/trial_offer.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class NopayLocationSource;

struct ChangeLocationPageProps {
  toolkit::ui::KeyRef key;
  // Change-location mode: the service whose location is changed.
  ActiveServicePtr service;
  // The scope the page works under; captured at start when absent.
  std::optional<AccountRequestScope> accountScope;
  // The opener's own test whether the page's work is still wanted; empty counts as true.
  CurrencyTest isCurrent;
  // Test-drive mode: the running test drive's locations.
  std::shared_ptr<NopayLocationSource> nopaySource;
  // Shared-slot mode: the location of a shared slot the account already has / is adding.
  bool sharedSlotOnly = false;
  bool addSharedSlot = false;
  // The order may only use a subscription slot.
  bool slotOnly = false;
  // The order is made with this trial offer.
  std::optional<TrialOffer> trialOffer;
  bool oneTimePurchase = false;
  // An unpaid order whose locations are restored and whose checkout is reopened.
  std::optional<PendingOrder> pendingOrder;
  // After loading, the city of this package is selected and ordering starts once.
  std::optional<std::string> preselectPackageId;
  // After loading, the best-location search opens once.
  bool findBestOnOpen = false;
  // After loading, ordering starts once as soon as a location is selected.
  bool proceedToOrder = false;
  // After loading, the free flow opens once; the subscription page opens on its free tab.
  bool initialFreeTab = false;
  // The subscription page opens on its shared tab; the location hint takes only shared seats.
  bool initialSharedTab = false;
  // A purchase entry's location hint: two-letter country code and city.
  std::optional<std::string> exitCountry;
  std::optional<std::string> exitCity;
  // The term preselected on the subscription page.
  std::optional<int> termMonths;
  // Handed to the subscription page unchanged.
  std::optional<FreeUpsell> upsell;
  // The subscription page starts with the referral balance applied.
  bool spendReferral = false;
  // The free-tier entry may be shown, with these limits.
  bool showFreeEntry = false;
  std::optional<FreeVpnLimits> freeLimits;
  // "hidden": no free entry; "top": above the picker; any other value: below it.
  std::string freeEntryPlacement = "hidden";
};

class ChangeLocationPage final
    : public toolkit::ui::PropsWidget<ChangeLocationPage, toolkit::ui::StatefulWidget, ChangeLocationPageProps> {
 public:
  static constexpr const char* kRouteName = "Change Location Page";
  static constexpr const char* kScreenName = "change_location";

  using PropsWidget::PropsWidget;
  // Defined with the view (view/change_location_view.cpp).
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // The first location with an orderable city (one that has a default package): the default
  // city of the first recommended country that has an orderable one; else, country by
  // country, its default city when orderable, else its first orderable city; else none.
  static std::optional<LocationPair> firstOrderableLocation(const std::vector<VpnCountry>& countries);

  // The text shown for a refused change of location: "change_location_price_higher" for the
  // code "location_price_higher"; "unexpected_error" for an empty message;
  // "change_location_no_same_term" for a message that begins with one of the backend's
  // no-same-term phrases (case-sensitive); else the trimmed message. Keys are translated
  // with `texts`.
  static std::string moveFailureText(const toolkit::l10n::Localizations& texts, const std::optional<std::string>& message,
                                     const std::optional<std::string>& code);
};

}  // namespace korvel::app
