/*
 * Loads the store's products into one process-wide catalogue and answers offer lookups from it.
 * Concurrent callers share a single load, which checks availability, queries the products, waits
 * for the trial policy and then selects offers from the raw answer. The lookups only read the
 * result, so they find nothing before the first load or after one that threw. When the trial
 * policy changes, the selection runs again over the products already held, without asking the
 * store.
 */
#include "app/services/store/purchases/my_purch.h"

#include <chrono>
#include <exception>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/checkout/trial_at_checkout.h"
#include "app/services/store/catalog/store_catalog_query.h"
#include "app/services/store/catalog/store_gift_offers.h"
#include "app/services/store/catalog/store_offers.h"
#include "app/services/store/plugin/store_plugin.h"
#include "app/services/store/purchases/store_recovery_runs.h"
#include "app/services/store/ids/store_product_ids.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"

// MyPurch's catalogue half: the load of the store's products and the offers selected from them.
namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::async::Completer;
using toolkit::async::Future;
using toolkit::async::Task;

// How long the load waits for the store's availability and for each product query.
constexpr auto kAvailabilityBound = 8s;
constexpr auto kQueryBound = 12s;

// The catalogue. Lists and maps are replaced as a whole by a selection or a clearing, never
// changed in place, so a reader holding one keeps a consistent snapshot.
struct Catalogue {
  std::vector<std::string> productIds;
  // The store's raw answer, gifts included. Every reselection and promoOffer work from it, so it
  // must stay unfiltered.
  std::vector<StoreProductDetails> allStoreProducts;
  // Per-product App Store details by id; no store here fills them.
  json::Json appleDetails = json::Json::object();
  json::Json giftAppleDetails = json::Json::object();
  std::vector<StoreOffer> offers;
  // Details of every selected offer, including the one-time gifts that `offers` leaves out.
  std::vector<StoreProductDetails> productDetailsList;
  StoreOfferMap offersById;
  // Kept beside offersById because one product can have both a trial offer and a paid one under
  // the same id.
  StoreOfferMap paidOffersById;
  StoreOfferMap giftSubscriptionOffers;
  std::optional<StoreCatalogFailure> catalogFailure;
  std::optional<std::string> catalogFailureDetail;
  // The trial policy the present offers were selected under; empty until the first selection.
  std::optional<bool> selectedTrialAllowed;
  // Set only while a load runs; getPurchases hands it to callers that arrive meanwhile.
  std::optional<Future<void>> purchasesLoad;
  int loadSerial = 0;
  // Re-select when the trial policy or the account changes; added by the first load.
  toolkit::async::ListenerHandle trialPolicyListener;
  // Added together with trialPolicyListener, so loadPurchases tests only that handle.
  toolkit::async::ListenerHandle accountListener;
};

Catalogue& catalogue() {
  // Never destroyed, so the references MyPurch hands out stay valid until the process ends, though
  // their contents change.
  static Catalogue* const instance = new Catalogue();
  return *instance;
}

// Empties every list and map of the catalogue; the ids asked and the failure stay.
void clearCatalogue() {
  // selectedTrialAllowed stays too, but reselectOffersIfTrialChanged stops at the empty product
  // list before it compares that value.
  Catalogue& c = catalogue();
  c.productDetailsList = {};
  c.offers = {};
  c.allStoreProducts = {};
  c.appleDetails = json::Json::object();
  c.offersById = {};
  c.paidOffersById = {};
  c.giftAppleDetails = json::Json::object();
  c.giftSubscriptionOffers = {};
}

// Rebuilds all offer lists and maps from allStoreProducts under the policy as it stands now. It
// never suspends, so other work on the same event loop cannot see a half-replaced selection.
void selectOffers() {
  Catalogue& c = catalogue();
  const bool trialAllowed = TrialAtCheckout::instance().allowed();
  c.giftSubscriptionOffers = selectGiftSubscriptionOffers(c.allStoreProducts, c.giftAppleDetails);
  std::vector<StoreProductDetails> sellable;
  for (const StoreProductDetails& details : c.allStoreProducts) {
    // Gift subscriptions have their own map, filled above; leaving them out here keeps them from
    // being offered as personal subscriptions.
    if (!isGiftSubscriptionStoreProduct(details.id)) sellable.push_back(details);
  }
  StoreOfferSelection selection =
      StoreOffers::select(sellable, c.appleDetails, allSubscriptionProductIds(), trialAllowed);
  c.selectedTrialAllowed = trialAllowed;
  std::vector<StoreOffer> shown;
  std::vector<StoreProductDetails> listed;
  for (StoreOffer& offer : selection.offers) {
    // The details must be copied before the offer is moved into `shown` below, which would leave
    // them emptied.
    listed.push_back(offer.details);
    // One-time gifts are sold from the gift page, not listed with the other offers.
    if (!isGiftStoreProduct(offer.productId())) shown.push_back(std::move(offer));
  }
  c.offers = std::move(shown);
  c.offersById = std::move(selection.byId);
  c.paidOffersById = std::move(selection.paidById);
  c.productDetailsList = std::move(listed);
}

std::string joinIds(const std::vector<std::string>& ids) {
  std::string joined;
  for (const std::string& id : ids) joined += (joined.empty() ? "" : ", ") + id;
  return joined;
}

// Developer diagnostics of a query's answer.
void logQueryAnswer(const StoreProductQuery& answer) {
  if (answer.error) {
    const StoreError& e = *answer.error;
    log::debug("store", "catalogue query error: " + e.message + " (code " + e.code + ", details " +
                            e.details.value_or("none") + ")");
    if (e.code.find("12") != std::string::npos || e.message.find("DEVELOPER_ERROR") != std::string::npos) {
      log::warning("store", "catalogue query: the store names a developer error; check the app's store setup");
    }
  }
  if (!answer.notFoundIds.empty()) {
    std::vector<std::string> oneTime;
    std::vector<std::string> subscriptions;
    for (const std::string& id : answer.notFoundIds) {
      (isSubscriptionStoreProduct(id) ? subscriptions : oneTime).push_back(id);
    }
    log::debug("store", "catalogue: not found one-time [" + joinIds(oneTime) + "], subscriptions [" +
                            joinIds(subscriptions) + "]; check that each is created, active and published");
  }
  for (const StoreProductDetails& details : answer.productDetails) {
    log::debug("store", "catalogue product " + details.id + " \"" + details.title + "\" " + details.price);
  }
}

// The failure detail of a query error: its code (as it stands) and its refusal detail, the
// ones present and not blank, joined by ": ".
std::optional<std::string> queryFailureDetail(const StoreError& error) {
  // A code "E1" with the message "Denied" gives "E1: Denied"; a blank code adds neither text nor a
  // separator.
  std::string detail;
  if (!text::trim(error.code).empty()) detail = error.code;
  if (const std::optional<std::string> refusal = storeRefusalDetail(error)) {
    detail += (detail.empty() ? "" : ": ") + *refusal;
  }
  if (detail.empty()) return std::nullopt;
  return detail;
}

// Gives each query its own time limit and looks the plug-in up anew each time, so a missing
// plug-in throws here at the call.
Future<StoreProductQuery> boundedQuery(std::vector<std::string> ids) {
  return toolkit::async::timeout(requireStorePlugin("queryProductDetails").queryProductDetails(std::move(ids)),
                                 kQueryBound);
}

// Steps of a load after the recovery and trial policy were started; raises what went wrong.
Task<> loadCatalogue(Future<void> trialKnown) {
  Catalogue& c = catalogue();
  // Only the old failure is dropped at this point. Offers of an earlier load stay readable until
  // this one replaces or clears them.
  c.catalogFailure.reset();
  c.catalogFailureDetail.reset();
  c.productIds = storeCatalogQueryIds();
  log::debug("store", "catalogue: asking for " + std::to_string(c.productIds.size()) + " products (" +
                          std::to_string(c.productIds.size() - allSubscriptionProductIds().size()) + " one-time, " +
                          std::to_string(allSubscriptionProductIds().size()) + " subscriptions)");

  // Where no store plug-in is installed (always on this platform) the load fails here.
  StorePlugin& store = requireStorePlugin("isAvailable");
  bool available = false;
  try {
    available = co_await toolkit::async::timeout(store.isAvailable(), kAvailabilityBound);
  } catch (const toolkit::async::TimeoutException&) {
    // A store that does not answer in time counts as unavailable; any other error leaves this
    // coroutine and ends the load as failed.
    available = false;
  }
  log::debug("store", std::string("catalogue: store available: ") + (available ? "yes" : "no"));
  if (!available) {
    // This ends the load normally, so the future from getPurchases succeeds and callers learn the
    // reason only from catalogFailure.
    catalogue().catalogFailure = StoreCatalogFailure::storeUnavailable;
    clearCatalogue();
    co_return;
  }

  const StoreProductQuery answer = co_await queryStoreCatalog(catalogue().productIds, boundedQuery);
  logQueryAnswer(answer);
  // An error does not stop the load: products that did arrive are still selected, and the failure
  // may be withdrawn below.
  if (answer.error) {
    catalogue().catalogFailure = StoreCatalogFailure::queryFailed;
    catalogue().catalogFailureDetail = queryFailureDetail(*answer.error);
  }
  // The selection reads the trial policy, so it must wait until that is known. If this wait
  // throws, the new products are never stored and loadPurchases clears the catalogue.
  co_await trialKnown;

  Catalogue& now = catalogue();
  now.allStoreProducts = answer.productDetails;
  now.appleDetails = json::Json::object();
  now.giftAppleDetails = json::Json::object();
  selectOffers();

  // A partial answer that still sells personal products counts as loaded.
  if (now.catalogFailure == StoreCatalogFailure::queryFailed) {
    for (const StoreOffer& offer : now.offers) {
      // Shared products do not make up for a failed query: if only they arrived, queryFailed
      // stays.
      if (isSharedStoreProductId(offer.productId())) continue;
      now.catalogFailure.reset();
      now.catalogFailureDetail.reset();
      break;
    }
  }
  // One-time gifts are in productDetailsList, so a store selling nothing else is not reported as
  // empty. A failure already recorded keeps its own reason.
  if (now.productDetailsList.empty() && !now.catalogFailure) now.catalogFailure = StoreCatalogFailure::noProductsPublished;
}

Task<> loadPurchases() {
  MyPurch::initializeRecovery();
  // Purchases still waiting for delivery are tried again with every load.
  storeRecovery().retryPending().ignore();
  Catalogue& c = catalogue();
  // The handles live in the catalogue, so later loads find them set and do not add the listeners
  // twice.
  if (!c.trialPolicyListener) {
    c.trialPolicyListener =
        TrialAtCheckout::instance().changes().addScopedListener([] { MyPurch::reselectOffersIfTrialChanged(); });
    c.accountListener = MyAPI::accountRevision().addScopedListener([] { MyPurch::reselectOffersIfTrialChanged(); });
  }
  // Started before the store is asked, so the wait for the policy can overlap the wait for the
  // products.
  const Future<void> trialKnown = TrialAtCheckout::instance().ensureKnown();
  trialKnown.ignore();

  // C++ does not allow co_await inside a catch handler, so the error is kept here, the policy is
  // awaited after the handler, and only then is the error thrown on.
  std::exception_ptr failure;
  try {
    co_await loadCatalogue(trialKnown);
  } catch (const std::exception& error) {
    log::debug("store", std::string("catalogue not loaded: ") + error.what());
    // A thrown error sets no catalogFailure of its own, so without a query error recorded earlier
    // emptyStoreCatalogKeys falls back to its general key.
    clearCatalogue();
    failure = std::current_exception();
  }
  // The load ends only once the trial policy is known, whatever happened.
  try {
    co_await trialKnown;
  } catch (const std::exception&) {
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

// The reason comes first and the payment hint last: queryFailed with the gateway allowed gives
// "products_query_failed", "products_pay_on_site". The list is never empty.
std::vector<std::string> emptyStoreCatalogKeys(std::optional<StoreCatalogFailure> failure, bool gatewayAllowed) {
  std::vector<std::string> keys;
  if (!failure) {
    keys.emplace_back("products_not_available");
  } else {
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

// Joins the running load if there is one; once that has ended, the next call asks the store again.
Future<void> MyPurch::getPurchases() {
  Catalogue& c = catalogue();
  if (c.purchasesLoad) return *c.purchasesLoad;
  Completer<void> done;
  const int serial = ++c.loadSerial;
  c.purchasesLoad = done.future();
  // The load may end before it first waits (no store here): the shared future is in place
  // first, and the serial keeps a finished load from clearing a later one.
  loadPurchases().future().onComplete([serial, done](const Future<void>& load) {
    Catalogue& now = catalogue();
    // Cleared before the completer is completed, so a waiter that calls getPurchases again on
    // completion starts a new load rather than getting the finished one.
    if (now.loadSerial == serial) now.purchasesLoad.reset();
    if (std::exception_ptr error = load.error()) {
      done.completeError(error);
    } else {
      done.complete();
    }
  });
  // Taken from the completer, not from purchasesLoad, which is already empty if the load ended at
  // once.
  return done.future();
}

// The getters that return references point into the catalogue itself. A later load or reselection
// replaces the contents, so copy whatever must outlast a wait.
const std::vector<std::string>& MyPurch::productIds() { return catalogue().productIds; }
const std::vector<StoreOffer>& MyPurch::offers() { return catalogue().offers; }
const std::vector<StoreProductDetails>& MyPurch::productDetailsList() { return catalogue().productDetailsList; }
std::optional<StoreCatalogFailure> MyPurch::catalogFailure() { return catalogue().catalogFailure; }
const std::optional<std::string>& MyPurch::catalogFailureDetail() { return catalogue().catalogFailureDetail; }
const std::vector<StoreProductDetails>& MyPurch::allStoreProducts() { return catalogue().allStoreProducts; }
const StoreOfferMap& MyPurch::offersById() { return catalogue().offersById; }
const StoreOfferMap& MyPurch::paidOffersById() { return catalogue().paidOffersById; }
const StoreOfferMap& MyPurch::giftSubscriptionOffers() { return catalogue().giftSubscriptionOffers; }
std::optional<bool> MyPurch::selectedTrialAllowed() { return catalogue().selectedTrialAllowed; }

void MyPurch::reselectOffersIfTrialChanged() {
  const Catalogue& c = catalogue();
  // An account change that leaves the policy as it was does nothing here. An empty
  // selectedTrialAllowed equals neither true nor false, so it counts as changed.
  if (c.allStoreProducts.empty() || c.selectedTrialAllowed == TrialAtCheckout::instance().allowed()) return;
  selectOffers();
}

bool MyPurch::isSubscriptionProduct(std::string_view productId) { return isSubscriptionStoreProduct(productId); }

bool MyPurch::matchesPurchaseMode(const std::optional<std::string>& productId, bool recurring) {
  return matchesStorePurchaseMode(productId, recurring);
}

std::optional<StoreOffer> MyPurch::offerById(const std::optional<std::string>& productId) {
  if (!productId) return std::nullopt;
  return catalogue().offersById.get(*productId);
}

// Each length and quantity is looked up under a product id of its own, so there is no scaling of
// another quantity's price when that id has no offer.
std::optional<StoreOffer> MyPurch::offerForOneTime(int months, int quantity, bool shared) {
  const std::string id = shared ? sharedOneTimeProductId(months, true, quantity) : storeOneTimeProductId(months, true, quantity);
  return catalogue().offersById.get(id);
}

std::optional<StoreOffer> MyPurch::offerForQuantity(int months, int quantity, bool shared) {
  const std::string id = shared ? sharedSubscriptionProductId(months, quantity) : storeProductIdForQuantity(months, quantity);
  return catalogue().offersById.get(id);
}

// Takes the first id in list order that has the wanted length and a paid offer; an id without an
// offer is passed over. Trial products are skipped even when their length matches.
std::optional<StoreOffer> MyPurch::standardOfferForDuration(int months, bool shared) {
  for (const std::string& id : shared ? productIdsSharedSubscription() : standardSubscriptionIds()) {
    if (isStoreTrialProductId(id) || storeProductDurationMonths(id) != months) continue;
    if (std::optional<StoreOffer> offer = catalogue().paidOffersById.get(id)) return offer;
  }
  return std::nullopt;
}

// With a trial wanted, the separate trial product is tried first, then the regular product if its
// own offer starts with a trial. Failing both, the paid offer is returned, so callers must read
// `trial` instead of assuming it.
std::optional<StoreOffer> MyPurch::sharedSubscriptionOffer(int months, bool trialWanted) {
  const Catalogue& c = catalogue();
  if (trialWanted) {
    for (const std::string& id : {sharedTrialProductId(months), sharedSubscriptionProductId(months)}) {
      std::optional<StoreOffer> offer = c.offersById.get(id);
      if (offer && offer->trial) return offer;
    }
  }
  return c.paidOffersById.get(sharedSubscriptionProductId(months));
}

// A product found in both maps appears twice, since its trial and paid offers can differ; callers
// that need unique ids must filter.
std::vector<StoreOffer> MyPurch::loadedSharedOffers() {
  std::vector<StoreOffer> shared;
  for (const StoreOfferMap* offers : {&catalogue().offersById, &catalogue().paidOffersById}) {
    for (const auto& [id, offer] : offers->entries()) {
      if (isSharedStoreProductId(id)) shared.push_back(offer);
    }
  }
  return shared;
}

std::optional<StoreProductDetails> MyPurch::productDetailsById(std::string_view productId) {
  const Catalogue& c = catalogue();
  // The selected offer goes first because a store may list several details under one id, one for
  // each subscription offer, and the scan below would return whichever comes first.
  if (const StoreOffer* offer = c.offersById.find(productId)) return offer->details;
  for (const StoreProductDetails& details : c.productDetailsList) {
    if (details.id == productId) return details;
  }
  return std::nullopt;
}

// Finds today's counterpart of an offer picked earlier, perhaps before a reload. If its terms have
// changed, say from "$4.99" to "$5.99", the fingerprints differ and the result is null, so a
// purchase cannot go on with outdated terms.
std::optional<StoreOffer> MyPurch::resolveOffer(const StoreOffer& offer) {
  const Catalogue& c = catalogue();
  std::optional<StoreOffer> current;
  if (isGiftSubscriptionStoreProduct(offer.productId())) {
    current = c.giftSubscriptionOffers.get(offer.productId());
  } else if (!offer.offerId) {
    // Trial and paid offers of a product share its id, so the trial flag decides which map holds
    // the counterpart.
    current = (offer.trial ? c.offersById : c.paidOffersById).get(offer.productId());
  } else {
    current = promoOffer(offer.productId(), offer.basePlanId.value_or(""), *offer.offerId);
  }
  if (current && current->fingerprint() == offer.fingerprint()) return current;
  return std::nullopt;
}

std::optional<StoreOffer> MyPurch::promoOffer(std::string_view productId, std::string_view basePlanId,
                                              std::string_view offerId) {
  // Searches the raw products because the selected maps are keyed by product id alone and cannot
  // tell base plans or offer ids apart.
  return StoreOffers::monetaryOffer(catalogue().allStoreProducts, productId, basePlanId, offerId);
}

// Without a plug-in this throws at the call itself, not through the returned future.
Future<std::string> MyPurch::storeCountryCode() { return requireStorePlugin("countryCode").countryCode(); }

void MyPurch::resetForTest() {
  Catalogue& c = catalogue();
  // Also empties the listener handles and the running load, so the next getPurchases starts afresh
  // and adds the listeners again.
  c = Catalogue{};
  resetPurchasesForTest();
}

}  // namespace korvel::app
