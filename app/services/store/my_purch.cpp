/*
 * Holds the process-wide store catalogue, runs its load and answers offer lookups from it.
 * getPurchases starts a load or joins the running one; loadPurchases records the ids to ask for
 * and then ends in a throw, after which the lists and maps are emptied and the future fails. The
 * lookups turn a term and quantity into a product id and search one of the maps, returning a copy
 * or none. They do not start a load themselves, so before one has filled the maps they find
 * nothing.
 */
#include "app/services/store/my_purch.h"

#include <exception>
#include <utility>

#include "app/services/checkout/trial_at_checkout.h"
#include "app/services/store/plugin/store_plugin.h"
#include "app/services/store/store_product_ids.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"

namespace korvel::app {
namespace {

using toolkit::async::Completer;
using toolkit::async::Future;

// The catalogue: replaced as a whole by a load, never changed in place.
struct Catalogue {
  // Set by a load and kept when it fails, so the ids last asked for can still be read.
  std::vector<std::string> productIds;
  std::vector<StoreProductDetails> allStoreProducts;
  std::vector<StoreOffer> offers;
  std::vector<StoreProductDetails> productDetailsList;
  // Offers by product id. Trial offers are looked up here, paid ones in paidOffersById, so one
  // product id can have an entry in both.
  std::map<std::string, StoreOffer> offersById;
  std::map<std::string, StoreOffer> paidOffersById;
  std::map<std::string, StoreOffer> giftSubscriptionOffers;
  std::optional<StoreCatalogFailure> catalogFailure;
  std::optional<std::string> catalogFailureDetail;
  // Present while a load is running; later callers of getPurchases join it.
  std::optional<Future<void>> purchasesLoad;
  // Tells one load from the next, so that the completion of an earlier load does not drop the
  // future of a later one.
  int loadSerial = 0;
};

Catalogue& catalogue() {
  // Allocated and never deleted, so the references handed out by the accessors stay valid even
  // while other statics are destroyed at exit. What they refer to still changes with the next
  // load.
  static Catalogue* const instance = new Catalogue();
  return *instance;
}

// Empties every list and map of the catalogue; the ids asked and the failure stay.
void clearCatalogue() {
  Catalogue& c = catalogue();
  c.allStoreProducts = {};
  c.offers = {};
  c.productDetailsList = {};
  c.offersById = {};
  c.paidOffersById = {};
  c.giftSubscriptionOffers = {};
}

void loadPurchases() {
  Catalogue& c = catalogue();
  // Comes first and may throw: the recovery marks itself started and then asks for the plug-in.
  // When it throws, the steps below have not run and productIds keeps its earlier value. On later
  // loads it returns at once.
  MyPurch::initializeRecovery();
  // Started alongside the load, which does not wait for the result.
  TrialAtCheckout::instance().ensureKnown().ignore();
  c.catalogFailure.reset();
  c.catalogFailureDetail.reset();
  c.productIds = storeCatalogQueryIds();
  log::debug("store", "catalogue: asking for " + std::to_string(c.productIds.size()) + " products");
  // Where no store plug-in is installed (always on this platform) the load fails here.
  (void)requireStorePlugin("isAvailable");
  throw StorePluginMissing("queryProductDetails");
}

// Returns a copy, so a caller's offer outlives a later change of the maps.
std::optional<StoreOffer> entry(const std::map<std::string, StoreOffer>& offers, const std::string& id) {
  const auto found = offers.find(id);
  if (found == offers.end()) return std::nullopt;
  return found->second;
}

}  // namespace

std::vector<std::string> emptyStoreCatalogKeys(std::optional<StoreCatalogFailure> failure, bool gatewayAllowed) {
  std::vector<std::string> keys;
  if (!failure) {
    keys.emplace_back("products_not_available");
  } else {
    // There is no default case: a new StoreCatalogFailure value needs its own line here, or the
    // list would lack its first key.
    switch (*failure) {
      case StoreCatalogFailure::storeUnavailable: keys.emplace_back("products_store_unavailable"); break;
      case StoreCatalogFailure::queryFailed: keys.emplace_back("products_query_failed"); break;
      case StoreCatalogFailure::noProductsPublished: keys.emplace_back("products_not_published"); break;
    }
  }
  if (gatewayAllowed) keys.emplace_back("products_pay_on_site");
  return keys;
}

std::optional<std::string> storeRefusalDetail(const std::optional<StoreError>& error) {
  if (!error) return std::nullopt;
  std::string detail;
  for (const std::string_view part : {std::string_view(error->message), std::string_view(error->details.value_or(""))}) {
    const std::string_view trimmed = text::trim(part);
    if (trimmed.empty()) continue;
    if (!detail.empty()) detail += ": ";
    detail += trimmed;
  }
  if (detail.empty()) return std::nullopt;
  return detail;
}

Future<void> MyPurch::getPurchases() {
  Catalogue& c = catalogue();
  // Joining returns a copy of the stored future, so callers that overlap share one load and one
  // outcome.
  if (c.purchasesLoad) return *c.purchasesLoad;
  Completer<void> done;
  const int serial = ++c.loadSerial;
  // Stored before loadPurchases runs, so a call made from within the load joins it instead of
  // starting another.
  c.purchasesLoad = done.future();
  c.purchasesLoad->onComplete([serial](const Future<void>&) {
    Catalogue& now = catalogue();
    if (now.loadSerial == serial) now.purchasesLoad.reset();
  });
  try {
    loadPurchases();
    done.complete();
  } catch (const std::exception& error) {
    log::debug("store", std::string("catalogue not loaded: ") + error.what());
    // Emptied before the future fails, so whoever is waiting on it finds no offers left from an
    // earlier load.
    clearCatalogue();
    done.completeError(std::current_exception());
  }
  // Taken from the completer, since the completion callback may already have reset purchasesLoad.
  return done.future();
}

const std::vector<std::string>& MyPurch::productIds() { return catalogue().productIds; }
const std::vector<StoreOffer>& MyPurch::offers() { return catalogue().offers; }
const std::vector<StoreProductDetails>& MyPurch::productDetailsList() { return catalogue().productDetailsList; }
std::optional<StoreCatalogFailure> MyPurch::catalogFailure() { return catalogue().catalogFailure; }
const std::optional<std::string>& MyPurch::catalogFailureDetail() { return catalogue().catalogFailureDetail; }

bool MyPurch::isSubscriptionProduct(std::string_view productId) { return isSubscriptionStoreProduct(productId); }

bool MyPurch::matchesPurchaseMode(const std::optional<std::string>& productId, bool recurring) {
  return matchesStorePurchaseMode(productId, recurring);
}

std::optional<StoreOffer> MyPurch::offerById(const std::optional<std::string>& productId) {
  if (!productId) return std::nullopt;
  return entry(catalogue().offersById, *productId);
}

std::optional<StoreOffer> MyPurch::offerForOneTime(int months, int quantity, bool shared) {
  // Passes googlePlay as true so that quantities above 1 reach the tier ids: (3, 5, shared) looks
  // up "app.korvelvpn.shared.p.q5.3months". A shared quantity outside 1 to 20 throws as well,
  // while a personal one above 20 finds the offer of tier 20.
  const std::string id = shared ? sharedOneTimeProductId(months, true, quantity) : storeOneTimeProductId(months, true, quantity);
  return entry(catalogue().offersById, id);
}

std::optional<StoreOffer> MyPurch::offerForQuantity(int months, int quantity, bool shared) {
  const std::string id = shared ? sharedSubscriptionProductId(months, quantity) : storeProductIdForQuantity(months, quantity);
  return entry(catalogue().offersById, id);
}

// Searches the id list by term instead of building an id, so an unsupported term gives none, even
// for shared, where the builders would throw. Trial ids name a term too and are skipped, leaving
// the paid id.
std::optional<StoreOffer> MyPurch::standardOfferForDuration(int months, bool shared) {
  for (const std::string& id : shared ? productIdsSharedSubscription() : standardSubscriptionIds()) {
    if (isStoreTrialProductId(id) || storeProductDurationMonths(id) != months) continue;
    if (std::optional<StoreOffer> offer = entry(catalogue().paidOffersById, id)) return offer;
  }
  return std::nullopt;
}

// Unlike standardOfferForDuration this builds the ids, so an unsupported term throws.
std::optional<StoreOffer> MyPurch::sharedSubscriptionOffer(int months, bool trialWanted) {
  const Catalogue& c = catalogue();
  if (trialWanted) {
    // The separate trial product is preferred; the ordinary subscription is accepted if its own
    // offer is marked as a trial. With neither, the paid offer below is returned even though a
    // trial was wanted, so callers must look at the result's `trial`.
    for (const std::string& id : {sharedTrialProductId(months), sharedSubscriptionProductId(months)}) {
      std::optional<StoreOffer> offer = entry(c.offersById, id);
      if (offer && offer->trial) return offer;
    }
  }
  return entry(c.paidOffersById, sharedSubscriptionProductId(months));
}

// Goes through offersById and then paidOffersById, each in id order. A product present in both
// appears twice, as the two offers may differ.
std::vector<StoreOffer> MyPurch::loadedSharedOffers() {
  std::vector<StoreOffer> shared;
  for (const auto* offers : {&catalogue().offersById, &catalogue().paidOffersById}) {
    for (const auto& [id, offer] : *offers) {
      if (isSharedStoreProductId(id)) shared.push_back(offer);
    }
  }
  return shared;
}

// Finds the catalogue's entry for the same product and compares fingerprints, which cover the
// price, period, trial flag, offer id, next price and offer token. If the price has changed since
// `offer` was taken, the result is none.
std::optional<StoreOffer> MyPurch::resolveOffer(const StoreOffer& offer) {
  const Catalogue& c = catalogue();
  std::optional<StoreOffer> current;
  // Gift subscriptions have their own map and are tested first, whether or not the offer carries
  // an offerId.
  if (isGiftSubscriptionStoreProduct(offer.productId())) {
    current = entry(c.giftSubscriptionOffers, offer.productId());
  } else if (!offer.offerId) {
    current = entry(offer.trial ? c.offersById : c.paidOffersById, offer.productId());
  }
  // Introductory-price offers come from a store's offer data, which no store here provides.
  if (current && current->fingerprint() == offer.fingerprint()) return current;
  return std::nullopt;
}

std::optional<StoreOffer> MyPurch::promoOffer(std::string_view productId, std::string_view basePlanId,
                                              std::string_view offerId) {
  for (const StoreOffer& offer : catalogue().offers) {
    // An offer without an offerId never matches, not even for an empty `offerId`, because an empty
    // optional differs from every value. The first match wins.
    if (offer.productId() == productId && offer.basePlanId == basePlanId && offer.offerId == offerId) return offer;
  }
  return std::nullopt;
}

std::string MyPurch::storeCountryCode() {
  (void)requireStorePlugin("countryCode");
  throw StorePluginMissing("countryCode");
}

// Resets both halves of the service. With the recovery flag cleared too, the next load goes
// through the full initializeRecovery again.
void MyPurch::resetForTest() {
  Catalogue& c = catalogue();
  c = Catalogue{};
  resetPurchasesForTest();
}

}  // namespace korvel::app
