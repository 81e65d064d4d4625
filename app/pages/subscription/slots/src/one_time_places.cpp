/*
 * Decides which location fills each slot of a one-time order and lets the buyer choose the slots
 * beyond the page's own locations. The page's locations come first, and the picks in
 * _oneTimeExtraLocations follow in slot order, with an empty entry for a slot not chosen yet.
 * Places, order locations, display rows and the missing count are worked out from that state on
 * each call. Changing the quantity, picking or removing a place edits it inside a rebuild and then
 * refreshes the notice about missing slots. stopForMissingSlots is the gate before an order: it
 * shows the notice and opens the picker for the first empty slot.
 */
#include "app/pages/subscription/slots/one_time_places.h"

#include <algorithm>

#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/web_checkout/web_message.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/slots/one_time_quantity.h"
#include "app/services/locations/full_package_list.h"
#include "app/localization/catalog_names.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

// The page's locations in use for slot places: the extra places start after them.
int baseLocationCount(const SubscriptionPageState& page) {
  // A page without locations still has slot 0, so the count is at least 1. With three locations,
  // slot 3 is the first extra one.
  return std::max(static_cast<int>(page.props().locations.size()), 1);
}

// Reduces each pick to its ids. The result has one entry per pick, so position k still means extra
// slot k.
std::vector<std::optional<SubscriptionLocation>> extraPlaces(const SubscriptionPageState& page) {
  std::vector<std::optional<SubscriptionLocation>> extras;
  for (const std::optional<SlotPlaceChoice>& pick : page._oneTimeExtraLocations) {
    if (pick) {
      extras.emplace_back(SubscriptionLocation{.cityId = pick->city.id, .groupId = pick->country.id});
    } else {
      // An empty pick keeps its position; dropping it would move the later picks one slot forward.
      extras.emplace_back(std::nullopt);
    }
  }
  return extras;
}


// The revision stamped on a web message to tie it to the state of the account it was written for.
int currentRevision() { return MyAPI::accountRevision().value(); }

}  // namespace

// The place the page was opened for, passed along with the locations and picks. A country is
// required; a missing city becomes an empty id.
std::optional<SubscriptionLocation> slotFallback(const SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  if (!props.countryCode) return std::nullopt;
  return SubscriptionLocation{.cityId = props.cityId.value_or(""), .groupId = *props.countryCode};
}

// An empty entry in the result marks a slot that still needs a place; stopForMissingSlots searches
// for these.
std::vector<std::optional<SubscriptionLocation>> oneTimePlaces(const SubscriptionPageState& page, int n) {
  return oneTimeSlotPlaces(page.props().locations, n, extraPlaces(page), slotFallback(page));
}

// Takes the same four inputs as oneTimePlaces, so the order is built from the places the page
// shows. Keep the two calls in step.
std::vector<SubscriptionLocation> oneTimeLocations(const SubscriptionPageState& page, int n) {
  return oneTimeOrderLocations(page.props().locations, n, extraPlaces(page), slotFallback(page));
}

// The qualified call takes a list of places, so it picks the other overload and does not recurse.
int oneTimeSlotsMissing(const SubscriptionPageState& page, int n) {
  return app::oneTimeSlotsMissing(oneTimePlaces(page, n));
}

// One display row per place, in the same order, so a row's index is also the slot index that
// pickSlotLocation and removeSlotLocation expect. An empty row stands for a slot without a pick.
std::vector<std::optional<OneTimeSlotRow>> oneTimePlaceLegs(const SubscriptionPageState& page, int n,
                                                             const std::string& language) {
  const SubscriptionPageProps& props = page.props();
  const std::vector<std::optional<SubscriptionLocation>> places = oneTimePlaces(page, n);
  const int base = baseLocationCount(page);
  std::vector<std::optional<OneTimeSlotRow>> legs;
  for (int i = 0; i < static_cast<int>(places.size()); ++i) {
    if (i < base) {
      // Route legs are used only when there is exactly one for each base slot; with any other
      // count, indexing by slot could name the wrong place or run past the end.
      if (props.selectedRoute.size() == static_cast<std::size_t>(base)) {
        const SubscriptionRouteLeg& leg = props.selectedRoute[static_cast<std::size_t>(i)];
        legs.emplace_back(OneTimeSlotRow{.city = leg.city, .country = leg.country, .flag = leg.flag});
      } else {
        std::string label = props.selectedLocationLabel.value_or("");
        // Only an absent label falls back to the package's name; a label that is set but empty is
        // kept as it is.
        if (!props.selectedLocationLabel) {
          label = localizedCatalogName(languageNames(props.package.names), language).value_or("");
        }
        legs.emplace_back(OneTimeSlotRow{.city = "", .country = std::move(label), .flag = ""});
      }
      continue;
    }
    const std::size_t extra = static_cast<std::size_t>(i - base);
    // The bounds test has to come before the pick is read, because the list of picks can be
    // shorter than the number of extra slots.
    if (!places[static_cast<std::size_t>(i)] || extra >= page._oneTimeExtraLocations.size() ||
        !page._oneTimeExtraLocations[extra]) {
      legs.emplace_back(std::nullopt);
      continue;
    }
    const SlotPlaceChoice& pick = *page._oneTimeExtraLocations[extra];
    // The lowercased flag serves twice: as the row's flag and as the code handed to the country
    // name lookup. A name that is not found falls back to the id, so the row is not left blank.
    const std::string code = text::asciiLower(pick.country.flag);
    legs.emplace_back(OneTimeSlotRow{
        .city = localizedCatalogName(languageNames(pick.city.names), language).value_or(pick.city.id),
        .country = localizedCatalogName(languageNames(pick.country.names), language, code).value_or(pick.country.id),
        .flag = code});
  }
  return legs;
}

// Gives none when no slot is missing, and stores the text either way. refreshSlotNotice relies on
// that stored copy to recognise its own message, so a notice should be made here and not built by
// hand.
std::optional<std::string> slotNotice(SubscriptionPageState& page, int n) {
  const int missing = oneTimeSlotsMissing(page, n);
  std::optional<std::string> notice;
  if (missing > 0) notice = pageText(page, "one_time_slots_missing", {{"count", std::to_string(missing)}});
  page._slotNoticeText = notice;
  return notice;
}

// Brings a notice already on screen up to date after the picks or the quantity changed; it does
// not raise a new one. When the last slot is filled, slotNotice returns none and the message goes
// away.
void refreshSlotNotice(SubscriptionPageState& page) {
  if (!page._slotNoticeText) return;
  const std::string shown = *page._slotNoticeText;
  // Comparing with the stored text leaves an unrelated message, such as a failed payment, in
  // place.
  if (page._webMessage == shown) {
    setWebMessage(page, slotNotice(page, oneTimeCount(page)), currentRevision());
  } else if (page._storeError == shown) {
    // The store error line has no stamp of its own on a page without a store route.
    page._storeError = slotNotice(page, storeOneTimeCount(page));
  }
}

// Stores the buyer's choice and lets the rules bound it. With two page locations, a web maximum of
// 3 and a choice of 5, the count becomes 3; a choice of 1 gives 2, since the page's own locations
// cannot be dropped.
void setOneTimeQuantity(SubscriptionPageState& page, int count, bool web) {
  const int before = web ? oneTimeCount(page) : storeOneTimeCount(page);
  int after = before;
  page.rebuild([&] {
    page._oneTimeCountChoice = count;
    // Read only after the choice is stored, because the count is derived from it.
    after = web ? oneTimeCount(page) : storeOneTimeCount(page);
    // The bounded count is passed, not the raw choice, so the picks match the slots really on
    // offer.
    page._oneTimeExtraLocations = oneTimeExtrasFor(
        page._oneTimeExtraLocations, static_cast<int>(page.props().locations.size()), after);
    // Runs after the picks are adjusted, since the number of missing slots depends on them.
    refreshSlotNotice(page);
    if (web) {
      // The methods are read again after the quantity changed. If the selected one is no longer
      // among them the first takes its place; an empty list leaves the selection alone.
      const std::vector<CheckoutMethod> methods = webMethods(page);
      const bool offered = std::any_of(methods.begin(), methods.end(),
                                       [&](const CheckoutMethod& m) { return m.id == page._webMethod; });
      if (!offered && !methods.empty()) page._webMethod = methods.front().id;
    }
  });
  // A choice that is bounded back to the old count, such as one more at the maximum, records no
  // event.
  if (after == before) return;
  TrialOfferAnalytics::recordEvent("quantity_selected", {{"placement", "subscription_page"},
                                                         {"quantity", after},
                                                         {"purchase_mode", "one_time"},
                                                         {"billing", web ? "gateway" : "store"},
                                                         {"vpn_tier", page._sharedTier ? "shared" : "personal"}});
}

// On the shared tier, keeps only packages with at least one plan whose shared quote is available,
// and drops countries left without packages. The personal tier gets the whole catalog.
std::vector<VpnCountry> slotChoices(const SubscriptionPageState& page, const std::vector<VpnCountry>& catalog) {
  if (!page._sharedTier) return catalog;
  std::vector<VpnCountry> choices;
  for (const VpnCountry& country : catalog) {
    // Packages are erased from a copy, so the caller's catalog stays whole for the other tier.
    VpnCountry kept = country;
    std::erase_if(kept.packages, [](const VpnPackage& package) {
      return std::none_of(package.pricing.begin(), package.pricing.end(),
                          [](const Pricing& plan) { return plan.sharedVpn && plan.sharedVpn->available; });
    });
    if (!kept.packages.empty()) choices.push_back(std::move(kept));
  }
  return choices;
}

// Opens the picker for one slot, fetching the catalog first if needed. The shared pointer keeps
// the state alive across the waits, but the page may be closed or the account changed meanwhile,
// so both are checked again after them.
Task<void> pickSlotLocation(std::shared_ptr<SubscriptionPageState> page, int index) {
  const int extra = index - baseLocationCount(*page);
  // The page's own locations give a negative index and cannot be picked here. The loading flag
  // stops a second tap from starting another fetch.
  if (extra < 0 || page->_slotCatalogLoading) co_return;
  // The catalog given to the page wins over the one kept from an earlier fetch; only when both are
  // absent is it loaded.
  std::optional<std::vector<VpnCountry>> catalog = page->props().catalog;
  if (!catalog) catalog = page->_slotCatalog;
  if (!catalog) {
    page->rebuild([&] { page->_slotCatalogLoading = true; });
    Task<DataOrFailure<std::vector<VpnCountry>>> loading =
        getFullPackageList({.accountScope = page->_consumerAccount, .isCurrent = page->consumerTest()});
    DataOrFailure<std::vector<VpnCountry>> list = co_await loading;
    // The session ended during the fetch: the flag is cleared so that a later call is not blocked,
    // and the list is dropped.
    if (!page->_consumerAccount || !page->_consumerAccount->isCurrentNativeSession()) {
      page->_slotCatalogLoading = false;
      co_return;
    }
    page->rebuild([&] {
      page->_slotCatalogLoading = false;
      // Only a successful list is kept, so after a failure the next tap tries again.
      if (list.isSuccess() && list.data()) page->_slotCatalog = *list.data();
    });
    catalog = page->_slotCatalog;
    if (!catalog) {
      page->rebuild([&] { page->_storeError = pageText(*page, "one_time_slots_catalog_failed", {}); });
      co_return;
    }
  }
  // The picker needs the page's context, which can be used only while the page is mounted.
  if (!page->mounted()) co_return;
  auto countries = std::make_shared<const std::vector<VpnCountry>>(slotChoices(*page, *catalog));
  toolkit::async::Future<std::optional<SlotPlaceChoice>> picking =
      showSlotLocationPicker(page->context(), countries, index);
  std::optional<SlotPlaceChoice> pick = co_await picking;
  // Covers a picker closed without a choice as well as an account that changed while it was open.
  if (!pick || !page->_consumerCurrent()) co_return;
  page->rebuild([&] {
    std::vector<std::optional<SlotPlaceChoice>>& picks = page->_oneTimeExtraLocations;
    // Growing the list fills the gap with empty picks: choosing extra slot 2 in an empty list
    // gives three entries, the first two still missing.
    if (picks.size() <= static_cast<std::size_t>(extra)) picks.resize(static_cast<std::size_t>(extra) + 1);
    picks[static_cast<std::size_t>(extra)] = *pick;
    refreshSlotNotice(*page);
  });
  // The reported slot counts from 1 and includes the page's own locations, so with one location
  // the first extra slot is reported as 2.
  TrialOfferAnalytics::recordEvent("location_selected", {{"placement", "subscription_page_slot"},
                                                         {"group_id", pick->country.id},
                                                         {"city_id", pick->city.id},
                                                         {"slot", index + 1}});
}

// Empties the slot instead of erasing it. Removing the middle of three picks leaves the third in
// its slot and the middle one missing again.
void removeSlotLocation(SubscriptionPageState& page, int index) {
  const int extra = index - baseLocationCount(page);
  if (extra < 0 || static_cast<std::size_t>(extra) >= page._oneTimeExtraLocations.size()) return;
  page.rebuild([&] {
    page._oneTimeExtraLocations[static_cast<std::size_t>(extra)] = std::nullopt;
    refreshSlotNotice(page);
  });
}

// Returns true when the order must not go on. The notice and the picker are then already on their
// way, so the caller only has to return.
bool stopForMissingSlots(SubscriptionPageState& page, int n, bool web) {
  const std::vector<std::optional<SubscriptionLocation>> places = oneTimePlaces(page, n);
  const auto firstMissing = std::find(places.begin(), places.end(), std::nullopt);
  if (firstMissing == places.end()) return false;
  const int revision = currentRevision();
  const std::optional<std::string> notice = slotNotice(page, n);
  page.rebuild([&] {
    if (web) {
      // Clears the busy state, since the checkout that set it ends here.
      page._webBusy = false;
      setWebMessage(page, notice, revision);
    } else {
      page._storeError = notice;
    }
  });
  // The distance from the start is the slot index. The task is not awaited, so the caller gets its
  // answer while the picker is open.
  Task<void> picking = pickSlotLocation(page.self(), static_cast<int>(firstMissing - places.begin()));
  (void)picking;
  return true;
}

}  // namespace korvel::app
