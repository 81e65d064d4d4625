/*
 * Checks how the remembered cart is built from the trial's facts, the home view and an earlier
 * cart, and how long a cart may be offered. The fixture holds facts that yield a cart, and the
 * tests change them to show what blocks it or what the earlier cart fills in. The facts point to
 * the view and the earlier cart, so a change made to either one shows in the next call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/engine/engine/nopay_cart_upkeep.h"

namespace korvel::app {
namespace {

class CartUpkeepTest : public ::testing::Test {
 protected:
  CartUpkeepTest() {
    view.exit = {"DE", "Germany", "Berlin"};
    // Lower case with spaces around it on purpose: the cart must come out with "RU".
    view.homeCountryCode = " ru ";
    view.localDirect = true;
    facts.trialId = 42;
    facts.view = &view;
    facts.memoriesRead = true;
    facts.accountKey = "acc-1";
    facts.deviceHadAccountBeforeTest = false;
    facts.nowMs = 1000;
  }

  NopayHomeView view;
  NopayCartFacts facts;
};

TEST_F(CartUpkeepTest, NothingIsRememberedWithoutARouteOrBeforeTheMemoriesAreRead) {
  struct Case {
    const char* name;
    void (*change)(NopayCartFacts&, NopayHomeView&);
  };
  const std::vector<Case> cases = {
      {"handed over", [](NopayCartFacts& f, NopayHomeView&) { f.handedOver = true; }},
      {"no trial", [](NopayCartFacts& f, NopayHomeView&) { f.trialId.reset(); }},
      {"exit without a country", [](NopayCartFacts&, NopayHomeView& v) { v.exit.country.clear(); }},
      {"memories not read", [](NopayCartFacts& f, NopayHomeView&) { f.memoriesRead = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NopayCartFacts f = facts;
    NopayHomeView v = view;
    // Points the copied facts at the copied view; otherwise the case's change to the view would go
    // unseen.
    f.view = &v;
    c.change(f, v);
    EXPECT_FALSE(nopayRememberedCart(f));
  }
}

TEST_F(CartUpkeepTest, ANewCartTakesTheViewAndTheAccount) {
  const std::optional<NopayTestCart> cart = nopayRememberedCart(facts);
  ASSERT_TRUE(cart);
  EXPECT_EQ(cart->trialId, 42);
  EXPECT_EQ(cart->savedAtMs, 1000);
  EXPECT_EQ(cart->exit, view.exit);
  EXPECT_FALSE(cart->entry);
  EXPECT_FALSE(cart->pair);
  // Built from the view's home country and its home-direct setting, since there is no earlier cart
  // to take it from.
  ASSERT_TRUE(cart->direct);
  EXPECT_EQ(cart->direct->country, "RU");
  EXPECT_TRUE(cart->direct->on);
  EXPECT_EQ(cart->account, "acc-1");
  EXPECT_EQ(cart->accountBeforeTest, false);
  EXPECT_EQ(cart->tab, "personal");
}

TEST_F(CartUpkeepTest, AnEarlierCartOfTheSameTrialFillsWhatTheStateLacks) {
  NopayTestCart prior;
  prior.trialId = 42;
  prior.exit = view.exit;
  prior.entry = NopayPlace{"RU", "Russia", "Moscow"};
  prior.account = "acc-0";
  prior.accountBeforeTest = true;
  prior.direct = CarryoverDirect{"KZ", false};
  prior.carryover = Carryover{};
  // This value counts as no known home country, so the direct part has to come from the earlier
  // cart.
  view.homeCountryCode = "UNKNOWN";
  facts.kept = &prior;

  std::optional<NopayTestCart> cart = nopayRememberedCart(facts);
  ASSERT_TRUE(cart);
  EXPECT_EQ(cart->entry, prior.entry) << "same exit: the earlier entry";
  // The flag follows the entry: taking over the earlier entry also makes this a pair cart.
  EXPECT_TRUE(cart->pair);
  EXPECT_EQ(cart->account, "acc-0");
  EXPECT_EQ(cart->accountBeforeTest, true);
  EXPECT_EQ(cart->direct, prior.direct);
  EXPECT_TRUE(cart->carryover);

  SCOPED_TRACE("another exit does not take the earlier entry");
  view.exit = {"FI", "Finland", "Helsinki"};
  cart = nopayRememberedCart(facts);
  EXPECT_FALSE(cart->entry);

  SCOPED_TRACE("a cart of another trial counts for nothing");
  // Changed in place; the facts still point to this cart, now of trial 41 while the facts say 42.
  prior.trialId = 41;
  cart = nopayRememberedCart(facts);
  EXPECT_EQ(cart->account, "acc-1");
  EXPECT_FALSE(cart->direct);
  EXPECT_FALSE(cart->carryover);
}

TEST_F(CartUpkeepTest, AnEarlierCartWithoutAccountIsTakenOverOnlyWhenItCanBelongToTheAccount) {
  struct Case {
    const char* name;
    std::optional<bool> before;
    std::string account;
  };
  // A signed-out test on a device that had an account before cannot be taken over by
  // whichever account signs in now.
  const std::vector<Case> cases = {{"device had no account", false, "acc-1"}, {"device had an account", true, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NopayTestCart prior;
    prior.trialId = 42;
    prior.exit = view.exit;
    prior.accountBeforeTest = c.before;
    facts.kept = &prior;
    EXPECT_EQ(nopayRememberedCart(facts)->account, c.account);
  }
}

TEST_F(CartUpkeepTest, ACartIsOfferedForExactlySevenDays) {
  // Seven days are 7 x 86,400,000 = 604,800,000 ms. The limit itself still counts as fresh, one
  // millisecond more does not.
  EXPECT_TRUE(nopayTestCartFresh(0, 604'800'000));
  EXPECT_FALSE(nopayTestCartFresh(0, 604'800'001));
}

}  // namespace
}  // namespace korvel::app
