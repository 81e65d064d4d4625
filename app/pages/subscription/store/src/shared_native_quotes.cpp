/*
 * Keeps the page's map of shared store quotes, filled by asking one quote per candidate offer for
 * the store country of the moment. A refresh raises the page's generation number, learns the
 * storefront, picks the candidates, asks them in batches and merges each batch into a working copy
 * that replaces the page's map. After an await the currency test is read again, so a run overtaken
 * by a newer one, or by an unmounted page, stops writing. A finished run arms a timer from the
 * quotes' expiry times, and that timer starts the next refresh. The lookups at the end read the
 * stored state without asking anything.
 */
#include "app/pages/subscription/store/shared_native_quotes.h"

#include <algorithm>
#include <exception>
#include <map>
#include <utility>
#include <vector>

#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/store/page_store.h"
#include "app/pages/subscription/store/shared_store_rules.h"
#include "app/pages/subscription/store/store_keys.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/orders/renew_order.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/services/store/ids/store_product_ids.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/async/when.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

struct QuoteCandidate {
  StoreOffer offer;
  // The key in `_sharedQuotes`, built for a purchase quantity of 1; sharedQuoteOf builds the same
  // one, so both must change together.
  std::string key;
};

// What a refresh asks with: the storefront, the promo code and the page's quantities, read
// once when it starts.
struct QuoteAsk {
  std::string storefront;
  // Trimmed and upper-cased by the refresh, and empty when the page has no applied code.
  std::optional<std::string> promoCode;
  // The number of locations in the page's props, not a number of seats; askQuote caps it by the
  // product's own quantity.
  int locations = 0;
  std::optional<AccountRequestScope> scope;
  CurrencyTest isCurrent;
};

// Expects upper-cased input: "US" passes, while "us" and "USA" do not.
bool twoLetterCode(const std::string& code) {
  return code.size() == 2 && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Asks one candidate; none when nothing is to be kept for it. Never throws.
Task<std::optional<SharedStoreQuote>> askQuote(std::shared_ptr<SubscriptionPageState> page, QuoteCandidate candidate,
                                               QuoteAsk ask) {
  try {
    const std::string productId = candidate.offer.productId();
    const std::string pricingId =
        pricingIdForDuration(effectivePackagePricing(*page), storeProductDurationMonths(productId));
    // Without a plan for this duration there is nothing to ask. The candidate yields none, and a
    // quote already stored under its key stays.
    if (pricingId.empty()) co_return std::nullopt;
    // The code is sent only with an offer that has an offerId. For a plain product it is the empty
    // string, and the answer is then expected to carry an empty code too.
    const std::string promo = candidate.offer.offerId && ask.promoCode ? *ask.promoCode : std::string();
    int others = 0;
    // The first location counts as the buyer's own, the rest as others, but not more than the
    // product has room for. Five locations with a three-seat tier give clamp(4, 0, 2) = 2, and two
    // locations give 1. The inner max keeps the upper bound from falling below 0, which std::clamp
    // does not allow.
    if (isStoreSubscriptionTierId(productId) && ask.locations >= 2) {
      others = std::clamp(ask.locations - 1, 0, std::max(0, storeProductQuantity(productId) - 1));
    }
    SharedStoreQuoteArgs args{.accountScope = *ask.scope,
                              .isCurrent = ask.isCurrent,
                              .offerId = storeOfferKeyValue(candidate.offer, pageStoreIsGooglePlay()),
                              .pricingId = pricingId,
                              .productId = productId,
                              .provider = kSharedStorePlatform,
                              .territory = ask.storefront,
                              .promoCode = promo.empty() ? std::nullopt : std::optional<std::string>(promo),
                              .quantity = 1,
                              .otherLocations = others};
    auto asking = sharedStoreQuote(std::move(args));
    DataOrFailure<SharedStoreQuote> answer = co_await asking;
    if (!ask.isCurrent() || !answer.isSuccess() || !answer.data()) co_return std::nullopt;
    const SharedStoreQuote& quote = *answer.data();
    // The answer has to repeat what was asked. Otherwise a price for another country, plan or
    // promo code would be filed under this offer's key.
    const bool asked = quote.provider == kSharedStorePlatform && quote.territory == ask.storefront &&
                       quote.pricingId == pricingId && quote.productId == productId && quote.promoCode == promo;
    // A quote for something else counts only when it says the offer is not for sale.
    if (asked || !quote.available) co_return quote;
    co_return std::nullopt;
  } catch (const std::exception& error) {
    // The exception becomes an empty answer, so one failing candidate does not take the rest of
    // its batch with it.
    log::debug("subscription", std::string("shared store quote failed: ") + error.what());
    co_return std::nullopt;
  }
}

// The loaded shared offers next to the page's quantities (and the applied promo offer), those
// of one seat first.
std::vector<QuoteCandidate> quoteCandidates(const SubscriptionPageState& page) {
  // The vector keeps the order of first appearance and the map keeps the latest offer. A promo
  // offer whose key equals that of a loaded offer therefore replaces it in place and is asked
  // once.
  std::map<std::string, StoreOffer> byKey;
  std::vector<std::string> order;
  const auto add = [&](const StoreOffer& offer) {
    const std::string key = pageSharedOfferKey(offer, 1);
    if (!byKey.contains(key)) order.push_back(key);
    byKey.insert_or_assign(key, offer);
  };
  const int oneTime = storeOneTimeCount(page);
  for (const StoreOffer& offer : MyPurch::loadedSharedOffers()) {
    const int q = storeProductQuantity(offer.productId());
    // Neighbouring quantities are asked as well, so that a step of one up or down finds a quote.
    // With `_storeQuantity` 3 and a one-time count of 1, products of 1, 2, 3 and 4 seats pass and
    // one of 5 does not.
    if (q == 1 || std::abs(q - page._storeQuantity) <= 1 || std::abs(q - oneTime) <= 1) add(offer);
  }
  if (const std::optional<StoreOffer> promo = sharedPromoOffer(page); promo && page._storePromoCode) add(*promo);
  std::vector<QuoteCandidate> candidates;
  for (const std::string& key : order) candidates.push_back({byKey.at(key), key});
  // One-seat products land in the earliest batches and so are published first. The partition is
  // stable, which keeps the order within both groups.
  std::stable_partition(candidates.begin(), candidates.end(),
                        [](const QuoteCandidate& c) { return storeProductQuantity(c.offer.productId()) == 1; });
  return candidates;
}

// Storefront and quotes are replaced together, because sharedPlanMatches hands both to the same
// comparison. The page is not rebuilt here.
void publish(SubscriptionPageState& page, std::optional<std::string> storefront,
             std::map<std::string, SharedStoreQuote> quotes) {
  page._sharedQuoteStorefront = std::move(storefront);
  page._sharedQuotes = std::move(quotes);
}

// Runs one refresh under its generation number and keeps the loading flag in step with it, on
// success and on failure.
Task<void> runGeneration(std::shared_ptr<SubscriptionPageState> page, int generation) {
  std::weak_ptr<toolkit::ui::StateBase> weak = page->weak_from_this();
  // Holds the page weakly, so the test does not keep a closed page alive. It turns false once the
  // page is unmounted, its account is no longer current or a later refresh has raised the
  // generation.
  CurrencyTest test = [weak, generation] {
    std::shared_ptr<SubscriptionPageState> alive = SubscriptionPageState::mountedPage(weak);
    return alive && alive->_consumerCurrent() && alive->_sharedQuoteGeneration == generation;
  };
  page->_sharedQuotesLoading = true;
  std::exception_ptr failure;
  try {
    auto refreshing = refreshSharedNativeQuotesFor(page, test);
    co_await refreshing;
  } catch (...) {
    failure = std::current_exception();
  }
  // Only the newest run may lower the flag. An overtaken run that ends late would otherwise report
  // loading as done while its successor is still asking.
  if (page->_sharedQuoteGeneration == generation) page->_sharedQuotesLoading = false;
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

Task<void> refreshSharedNativeQuotes(std::shared_ptr<SubscriptionPageState> page) {
  // Raised before the early return, so a call that asks nothing still makes the runs before it
  // stale.
  const int generation = ++page->_sharedQuoteGeneration;
  // The web route prices shared seats from the backend's web quotes; nothing is asked there.
  if (!page->_consumerCurrent() || page->_webRoute == true) co_return;
  auto running = runGeneration(page, generation);
  co_await running;
}

// Works with any currency test the caller supplies. The stored quotes are the starting point, so
// an offer whose new answer is empty keeps its old quote as long as the country is unchanged.
Task<void> refreshSharedNativeQuotesFor(std::shared_ptr<SubscriptionPageState> page, CurrencyTest isCurrent) {
  std::map<std::string, SharedStoreQuote> working = page->_sharedQuotes;
  // With no shared offers loaded or sales closed, storefront and quotes are both emptied. This
  // path returns before the scheduling step, so it arms no timer.
  if (MyPurch::loadedSharedOffers().empty() || !sharedStoreSalesOpen(*page)) {
    if (isCurrent()) publish(*page, std::nullopt, {});
    co_return;
  }
  std::optional<std::string> storefront;
  try {
    auto asking = MyPurch::storeCountryCode();
    const std::string answered = co_await asking;
    // An answer such as " us " becomes "US" before the check for two capitals.
    const std::string code = text::asciiUpper(text::trim(answered));
    if (!isCurrent()) co_return;
    // Thrown into the catch below on purpose: without a usable country no stored quote can be
    // matched, so all of them are cleared.
    if (!twoLetterCode(code)) throw std::runtime_error("Native storefront unavailable");
    storefront = code;
    // Quotes belong to one territory. When the country differs from the one they were asked for,
    // none is carried over into the new run.
    if (page->_sharedQuoteStorefront && *page->_sharedQuoteStorefront != code) working.clear();

    QuoteAsk ask{.storefront = code,
                 .locations = static_cast<int>(page->props().locations.size()),
                 .scope = page->_consumerAccount,
                 .isCurrent = isCurrent};
    if (page->_storePromoCode) ask.promoCode = text::asciiUpper(text::trim(*page->_storePromoCode));
    const std::vector<QuoteCandidate> candidates = quoteCandidates(*page);
    // The last batch may be shorter. With a batch size of 4, ten candidates would go out as 0 to
    // 3, 4 to 7 and 8 to 9.
    for (std::size_t start = 0; start < candidates.size(); start += kSharedQuoteBatch) {
      const std::size_t end = std::min(candidates.size(), start + kSharedQuoteBatch);
      std::vector<Future<std::optional<SharedStoreQuote>>> batch;
      for (std::size_t i = start; i < end; ++i) batch.push_back(askQuote(page, candidates[i], ask).future());
      auto answering = toolkit::async::whenAll(std::move(batch));
      const std::vector<std::optional<SharedStoreQuote>> answers = co_await answering;
      if (!isCurrent()) co_return;
      for (std::size_t i = start; i < end; ++i) {
        // `answers` counts from 0 within the batch while `candidates` counts over the whole list,
        // hence `i - start`. Empty answers leave the earlier entry alone.
        if (answers[i - start]) working.insert_or_assign(candidates[i].key, *answers[i - start]);
      }
      // Published after each batch, so the first products can be sold before the slower ones are
      // answered.
      publish(*page, storefront, working);
    }
  } catch (const std::exception& error) {
    log::debug("subscription", std::string("shared store quotes cleared: ") + error.what());
    // Clears the batches already merged as well. The final publish below then empties the page's
    // map together with its storefront.
    working.clear();
    storefront.reset();
  }
  if (!isCurrent()) co_return;
  // Needed in addition to the publish per batch: it also covers a run without candidates and a run
  // that failed.
  publish(*page, storefront, std::move(working));
  scheduleSharedQuoteRefresh(*page);
}

// Replaces the page's single refresh timer. It reads `_sharedQuotes`, so it has to run after the
// new map is published.
void scheduleSharedQuoteRefresh(SubscriptionPageState& page) {
  if (page._sharedQuoteTimer) page._sharedQuoteTimer->cancel();
  page._sharedQuoteTimer.reset();
  std::vector<time::WallTime> expiries;
  for (const auto& [key, quote] : page._sharedQuotes) {
    // Quotes without an expiry time do not influence the delay.
    if (quote.expiresAt) expiries.push_back(*quote.expiresAt);
  }
  const std::optional<time::Duration> delay = sharedQuoteRefreshDelay(expiries, storeRouteNow());
  if (!delay) return;
  std::weak_ptr<toolkit::ui::StateBase> weak = page.weak_from_this();
  page._sharedQuoteTimer = std::make_shared<toolkit::async::Timer>(*delay, [weak] {
    std::shared_ptr<SubscriptionPageState> alive = SubscriptionPageState::mountedPage(weak);
    // The conditions are tested when the timer fires, not when it is armed. During a purchase this
    // firing does nothing, which keeps the quotes from changing under an order; orderAndBuy
    // refreshes them itself before it orders.
    if (!alive || !alive->_consumerCurrent() || !alive->_sharedTier || alive->_storePurchasing) return;
    // The products are recomputed once the refresh has ended, because publishing alone does not
    // redraw the page.
    refreshSharedNativeQuotes(alive).future().onComplete([weak](const Future<void>&) {
      if (std::shared_ptr<SubscriptionPageState> page = SubscriptionPageState::mountedPage(weak)) {
        if (page->_consumerCurrent()) page->rebuild([&] { getProducts(*page); });
      }
    });
  });
}

// Returns the page's promo offer only on the shared tier, with an offerId and a shared product. An
// offer found under another account revision is ignored, so it does not outlive a change of
// account.
std::optional<StoreOffer> sharedPromoOffer(const SubscriptionPageState& page) {
  const std::optional<StoreOffer>& offer = page._storePromoOffer;
  if (!page._sharedTier || !offer || !offer->offerId) return std::nullopt;
  if (page._storePromoRevision != MyAPI::accountRevision().value()) return std::nullopt;
  if (!isSharedStoreProductId(offer->productId())) return std::nullopt;
  return offer;
}

// One plan is enough, but it must be available itself and have a true entry for this platform. A
// missing entry counts as closed.
bool sharedStoreSalesOpen(const SubscriptionPageState& page) {
  const std::vector<Pricing> plans = effectivePackagePricing(page);
  return std::any_of(plans.begin(), plans.end(), [](const Pricing& plan) {
    if (!plan.sharedVpn || !plan.sharedVpn->available) return false;
    const auto found = plan.sharedVpn->storeAvailableByPlatform.find(kSharedStorePlatform);
    return found != plan.sharedVpn->storeAvailableByPlatform.end() && found->second;
  });
}

// The pointer leads into the page's map, which a refresh replaces. Copy the quote before awaiting
// anything, as orderAndBuy does.
const SharedStoreQuote* sharedQuoteOf(const SubscriptionPageState& page, const StoreOffer& offer) {
  const auto found = page._sharedQuotes.find(pageSharedOfferKey(offer, 1));
  return found == page._sharedQuotes.end() ? nullptr : &found->second;
}

}  // namespace korvel::app
