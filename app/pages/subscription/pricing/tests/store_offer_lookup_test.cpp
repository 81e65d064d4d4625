// The store offer lookup of the page on a platform without a store: only an applied store
// promo offer of this account revision answers, and only for a single subscription.

#include <gtest/gtest.h>

#include "app/pages/subscription/pricing/store_offer_lookup.h"
#include "app/pages/subscription/pricing/tests/detached_page.h"
#include "app/services/api/my_api.h"

namespace korvel::app {
namespace {

using namespace pricing_testing;

TEST(StoreOfferLookupTest, OnlyTheAppliedPromoOfferOfThisRevisionAnswersForASingleSubscription) {
  const std::string id = "app.korvelvpn.subscription.12months";
  StoreOffer promo;
  promo.details.id = id;
  promo.period = "P12M";
  promo.offerId = "spring";

  DetachedPage page;
  page->_storeSubscription = true;
  page->_storePromoOffer = promo;
  page->_storePromoRevision = MyAPI::accountRevision().value();
  EXPECT_EQ(offerFor(*page, id), promo);
  EXPECT_FALSE(offerFor(*page, "app.korvelvpn.subscription.month")) << "another product: the empty catalogue";

  page->_selectedProductId = id;
  EXPECT_EQ(selectedOffer(*page), promo);

  page->_storeQuantity = 2;
  EXPECT_FALSE(offerFor(*page, id)) << "a quantity tier is the catalogue's";
  page->_storeQuantity = 1;
  page->_storePromoRevision = MyAPI::accountRevision().value() + 1;
  EXPECT_FALSE(offerFor(*page, id)) << "an offer applied for another account revision";
  page->_storeSubscription = false;
  page->_storePromoRevision = MyAPI::accountRevision().value();
  EXPECT_FALSE(offerFor(*page, id)) << "a one-time cart";
  page->_selectedProductId.reset();
  EXPECT_FALSE(selectedOffer(*page));
}

}  // namespace
}  // namespace korvel::app
