/*
 * Works out whether a gift can be bought now, by which route, and the reason if not. runCheck
 * collects the gateway verdict, the install channel and the catalogue, resolves the route, and
 * asks the store for offers only when it has a catalogue and the route is not the gateway.
 * giftPurchaseVerdict then turns those facts into one availability value. A failed gateway
 * question or purchase load becomes an ordinary value on the way, so the check still reaches a
 * verdict.
 */
#include "app/features/gifts/access/gift_purchase_access.h"

#include <exception>
#include <utility>

#include "app/features/gifts/api/gift_api.h"
#include "app/services/checkout/window/gateway_checkout_access.h"
#include "app/services/local_stores/install_channel.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/services/store/plugin/store_plugin.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

bool hasTerm(const GiftCatalog& catalog, std::int64_t term) {
  for (const GiftTerm& t : catalog.terms) {
    if (t.termMonths == term) return true;
  }
  return false;
}

// Turns a failed gateway question into "not allowed", so that awaiting it in runCheck does not end
// the check. storeCatalogFailed stays false there, because the failure says nothing about the
// store's catalogue.
async::Task<GatewayCheckoutVerdict> gatewayContext(async::Future<GatewayCheckoutVerdict> pending) {
  try {
    co_return co_await pending;
  } catch (const std::exception&) {
    co_return GatewayCheckoutVerdict{.allowed = false, .checkoutCountry = "", .storeCatalogFailed = false};
  }
}

// The two kinds stay apart because only the one-off offers count towards availability in runCheck.
struct StoreGiftOffers {
  GiftStoreOffers once;
  GiftStoreOffers subscription;
};

// The installed store's gift offers for the catalogue's terms, when its catalogue loads;
// none otherwise (always so where no store exists).
async::Task<StoreGiftOffers> storeGiftOffers(GiftCatalog catalog) {
  StoreGiftOffers out;
  if (storePlugin() == nullptr) co_return out;
  try {
    // The lookups below read the offers MyPurch holds, so the load has to finish first. If it
    // throws, both maps go back empty.
    co_await MyPurch::getPurchases();
  } catch (const std::exception&) {
    co_return out;
  }
  GiftStoreOffers once;
  for (const auto& [months, id] : giftStoreProducts()) {
    if (std::optional<StoreOffer> offer = MyPurch::offerById(std::string(id))) once.emplace(months, *offer);
  }
  GiftStoreOffers subscription;
  for (const auto& [months, id] : giftSubscriptionStoreProducts()) {
    if (std::optional<StoreOffer> offer = MyPurch::giftSubscriptionOffers().get(id)) subscription.emplace(months, *offer);
  }
  // The maps so far cover the whole product tables; this step drops the terms the catalogue does
  // not list. With offers for 1, 3 and 12 months and catalogue terms 3 and 12, the 1 month offer
  // goes.
  out.once = giftSellableOffers(once, catalog, giftStoreProducts());
  out.subscription = giftSellableOffers(subscription, catalog, giftSubscriptionStoreProducts());
  co_return out;
}

async::Task<GiftPurchaseCheck> runCheck() {
  // The gateway context is asked at once and runs while the catalogue is fetched.
  async::Future<GatewayCheckoutVerdict> context = gatewayContext(GatewayCheckoutAccess::context()).future();
  const InstallChannel channel = InstallChannelService::current();
  DataOrFailure<GiftCatalog> read = co_await GiftApi::catalog();
  std::optional<GiftCatalog> catalog;
  // A successful reply without data counts as no catalogue, just like a failed one.
  if (read.isSuccess() && read.data()) catalog = *read.data();
  // Awaited even when the catalogue is missing, because the result reports the route and the
  // checkout country in that case too.
  const GatewayCheckoutVerdict gateway = co_await context;

  GiftPurchaseCheck result;
  // On the store route the store's gift offers decide; without a store plug-in there are
  // none and a store route ends in channelRestricted.
  result.checkout = resolveCheckoutRoute(channel, gateway.allowed, StorePlatform::other,
                                         {.storeCatalogFailed = gateway.storeCatalogFailed});
  result.checkoutCountry = gateway.checkoutCountry;
  if (catalog && result.checkout.route != CheckoutRoute::gateway) {
    StoreGiftOffers offers = co_await storeGiftOffers(*catalog);
    // Anything but Google Play fills the Apple maps. Without a plug-in the offers are empty, so
    // which side receives them makes no difference.
    const bool googlePlay = storePlugin() != nullptr && storePlugin()->kind() == StoreKind::googlePlay;
    (googlePlay ? result.googleOffers : result.appleOffers) = std::move(offers.once);
    (googlePlay ? result.googleSubscriptionOffers : result.appleSubscriptionOffers) = std::move(offers.subscription);
  }
  // Has to follow the filling of the maps, whose emptiness is an input here. A store that offers
  // only gift subscriptions therefore does not make gifts available.
  result.availability =
      giftPurchaseVerdict(catalog, result.checkout, !result.appleOffers.empty() || !result.googleOffers.empty());
  result.allowed = result.availability == GiftPurchaseAvailability::available;
  // Moved out last, since the verdict above still reads the catalogue.
  result.catalog = std::move(catalog);
  co_return result;
}

async::Task<bool> runAllowed() {
  GiftPurchaseCheck check = co_await runCheck();
  co_return check.allowed;
}

}  // namespace

// The order of the tests is the rule. A sellable offer is tested before the route, so it wins even
// when the catalogue has no payment methods; those matter only on the gateway route.
GiftPurchaseAvailability giftPurchaseVerdict(const std::optional<GiftCatalog>& catalog, const CheckoutDecision& route,
                                             bool sellableStoreOffer) {
  if (!catalog) return GiftPurchaseAvailability::catalogUnavailable;
  if (!catalog->enabled) return GiftPurchaseAvailability::disabled;
  if (sellableStoreOffer) return GiftPurchaseAvailability::available;
  if (route.route == CheckoutRoute::gateway) {
    if (catalog->terms.empty() || catalog->methods.empty()) return GiftPurchaseAvailability::catalogUnavailable;
    return GiftPurchaseAvailability::available;
  }
  return GiftPurchaseAvailability::channelRestricted;
}

GiftStoreOffers giftSellableOffers(const GiftStoreOffers& offers, const GiftCatalog& catalog,
                                   const GiftStoreProductTable& table) {
  GiftStoreOffers out;
  for (const auto& [term, offer] : offers) {
    const std::optional<std::string_view> id = giftStoreProductFor(table, term);
    // The id comparison catches an offer filed under the wrong term: one stored under 12 months
    // that carries the 3 month product id is dropped.
    if (hasTerm(catalog, term) && id && offer.productId() == *id) out.emplace(term, offer);
  }
  return out;
}

async::Task<GiftPurchaseCheck> GiftPurchaseAccess::check() { return runCheck(); }

async::Future<bool> GiftPurchaseAccess::allowed() { return runAllowed().future(); }

}  // namespace korvel::app
