// The trial welcome loader on virtual time, its trial calls answered in process by the test
// backend's trial routes and the account info by the fake transport: when the backend is
// asked at all, the term it is asked for, the country the offer is quoted for, the 6 s bound
// on the account info, and the deferral's account revision.

#include "app/services/checkout/trial_welcome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api/tests/account_test_world.h"
#include "app/services/checkout/trial/gateway_trial_calls.h"
#include "app/utils/testing/in_process_backend.h"
#include "testing/backend/core/story_dates.h"
#include "testing/backend/service_api/billing/trial_routes.h"
#include "testing/backend/service_api/service_api_state.h"

namespace korvel::app {
namespace {

namespace http = toolkit::http;
namespace backend = korvel::testing::backend;
using namespace std::chrono_literals;

// Signed in as owner-1, with each fake request going through answer(). That handler reads info and
// infoDelay when a request arrives, so a test can change them between two loads.
class TrialWelcomeLoaderTest : public testing::AccountTestWorld {
 protected:
  TrialWelcomeLoaderTest() {
    signIn(token("owner-1"), "r1");
    fake->setHandler([this](const http::FakeRequest& r) { return answer(r); });
  }
  // The window loader is set through a static function and would outlive the fixture, so it is
  // cleared for the tests that follow.
  ~TrialWelcomeLoaderTest() override { TrialWelcome::setWindowOfferLoader(nullptr); }

  // The health check is matched by its URL ending before the request is translated for the
  // backend. Account info then comes from the fixture's own field, ahead of the trial routes, and
  // whatever neither of them answers gets a 404.
  http::FakeReply answer(const http::FakeRequest& r) {
    if (r.url.ends_with("/health")) return http::FakeReply::json(200, json::Json{{"status", "success"}});
    std::optional<backend::ReceivedRequest> in = app::testing::backendRequestOf(r, kPrimary);
    if (in && in->route == "/account/info") return success(info).after(infoDelay);
    std::optional<backend::BackendAnswer> a = in ? trial.answer(*in, state) : std::nullopt;
    return a ? http::FakeReply::json(a->status, a->body) : http::FakeReply::json(404, json::Json::object());
  }

  // Grows over the whole test, so a test that loads several times compares it with an earlier
  // reading.
  std::size_t offerReads() { return trial.offerTerms().size(); }

  // The country is in lower case with blanks around it so that a test can see it normalised. The
  // window switch is absent, which counts as on.
  json::Json info = json::Json{{"client_id", "owner-1"}, {"checkout_country", " de "}, {"trial_at_checkout", true}};
  time::Duration infoDelay{0};
  // Has to stay declared before trial, which is built from it: members are initialised in the
  // order of their declaration.
  backend::BackendSettings settings;
  backend::TrialRoutes trial{settings};
  backend::ServiceApiState state{json::Json::array(), clock};
};

// Runs the plain path from account info to quoted offer: " de " in the info comes out as "DE" on
// the offer.
TEST_F(TrialWelcomeLoaderTest, TheOfferIsQuotedForTheCheckoutCountry) {
  const std::optional<TrialOffer> offer = await(TrialWelcome::loadOffer().future());
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->checkoutCountry, "DE");
  EXPECT_EQ(offer->price, "9.99");
  // The backend's trial charges first a week after its start day.
  const std::string firstCharge = backend::StoryDates(settings).day(7);
  EXPECT_EQ(offer->firstCharge, firstCharge);
  // No term was asked for, so the period in the fingerprint is one month.
  EXPECT_EQ(offer->fingerprint(), "gateway|1|9.99 USD|" + firstCharge);
  // The owner is the id that came with the offer, not the "owner-1" of the token and the account
  // info.
  EXPECT_EQ(MyAPI::trialAnalyticsOwner(), "1001") << "the offer's client id owns the trial analytics";
}

// A term outside the three is dropped rather than refused: 1 and 24 still bring an offer, but the
// request carries no term.
TEST_F(TrialWelcomeLoaderTest, OnlyTheTermsOfThreeSixAndTwelveMonthsAreSent) {
  for (std::optional<int> term : {std::optional<int>(12), std::optional<int>(1), std::optional<int>(24),
                                  std::optional<int>(3), std::optional<int>(6), std::optional<int>()}) {
    const std::optional<TrialOffer> offer = await(TrialWelcome::loadOffer({.termMonths = term}).future());
    ASSERT_TRUE(offer);
  }
  // One entry for each load, in the order of the loop; an empty text stands for a request without
  // a term.
  EXPECT_EQ(trial.offerTerms(), (std::vector<std::string>{"12", "", "", "3", "6", ""}));
}

// Counts the backend reads besides looking at the result, which tells a switch that stopped the
// request from a backend that declined it.
TEST_F(TrialWelcomeLoaderTest, TheAccountSwitchesDecideWhetherToAsk) {
  struct Case {
    const char* name;
    json::Json switches;
    bool checkoutAsks;
    bool windowAsks;
  };
  const std::vector<Case> cases = {
      {"both on", json::Json{{"trial_at_checkout", true}}, true, true},
      {"window off", json::Json{{"trial_at_checkout", true}, {"trial_offer_window", false}}, true, false},
      {"trial off", json::Json{{"trial_at_checkout", false}}, false, false},
      {"trial off as text", json::Json{{"trial_at_checkout", "0"}}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    info = c.switches;
    // Reads from the earlier rows are still in the count, so each row measures from its own start.
    const std::size_t before = offerReads();
    const std::optional<TrialOffer> checkout = await(TrialWelcome::loadOffer().future());
    EXPECT_EQ(checkout.has_value(), c.checkoutAsks);
    EXPECT_EQ(offerReads() - before, c.checkoutAsks ? 1u : 0u);
    const std::optional<TrialOffer> window = await(TrialWelcome::loadWindowOfferNow());
    EXPECT_EQ(window.has_value(), c.windowAsks);
    // The sum covers both loads of the row. With the window off it is 1 + 0: the checkout asked,
    // and the window load added nothing.
    EXPECT_EQ(offerReads() - before, (c.checkoutAsks ? 1u : 0u) + (c.windowAsks ? 1u : 0u));
  }
}

TEST_F(TrialWelcomeLoaderTest, AccountInfoPastSixSecondsCountsAsUnknown) {
  // The info switches the trial off, so an offer can only appear if this late answer is left out
  // of the decision.
  info = json::Json{{"trial_at_checkout", false}, {"checkout_country", "DE"}};
  infoDelay = 7s;
  const time::MonoTime start = clock.now();
  const std::optional<TrialOffer> window = await(TrialWelcome::loadWindowOfferNow());
  ASSERT_TRUE(window) << "unknown info still asks for the offer";
  EXPECT_EQ(window->checkoutCountry, "");
  // The elapsed virtual time has to fall from 6 s up to, but not including, 7 s: the bound ran
  // out, and the reply due at 7 s was not awaited.
  EXPECT_LT(clock.now() - start, 7s) << "the loader does not wait for the late info";
  EXPECT_GE(clock.now() - start, 6s);

  // The same info one second inside the bound is used, and its refusal now takes effect.
  infoDelay = 5s;
  const std::optional<TrialOffer> inTime = await(TrialWelcome::loadOffer().future());
  EXPECT_FALSE(inTime) << "info within the bound that switches the trial off";
}

// A failed read is treated like a late one: the offer is still asked for, and its country stays
// empty.
TEST_F(TrialWelcomeLoaderTest, AFailedAccountInfoStillAsks) {
  // Replaces the account info answer alone; the other requests still go through answer().
  fake->setHandler([this](const http::FakeRequest& r) {
    if (r.url.ends_with("/account/info")) return http::FakeReply::json(500, json::Json::object());
    return answer(r);
  });
  const std::optional<TrialOffer> offer = await(TrialWelcome::loadOffer().future());
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->checkoutCountry, "");
}

// The account info allows the trial in each row, so the missing offer comes from the queued
// backend reply. The 201 row carries complete offer data and still counts for nothing.
TEST_F(TrialWelcomeLoaderTest, NoOfferWhatEverTheBackendSays) {
  struct Case {
    const char* name;
    backend::BackendAnswer reply;
  };
  const std::vector<Case> cases = {
      {"not eligible", backend::success(json::Json{{"eligible", false}, {"price", "9.99"}})},
      {"eligible as text", backend::success(json::Json{{"eligible", "true"}, {"price", "9.99"}})},
      {"empty price", backend::success(json::Json{{"eligible", true}, {"price", ""}})},
      {"data not an object", backend::success(json::Json::array())},
      {"server error", backend::BackendAnswer{500, json::Json{{"status", "error"}}}},
      {"created, not ok", backend::BackendAnswer{201, json::Json{{"status", "success"},
                                                                  {"data", {{"eligible", true}, {"price", "1"}}}}}},
      {"a text body", backend::BackendAnswer{200, json::Json("eligible")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each queued reply serves the one load that follows it.
    trial.queueOfferAnswer(c.reply);
    EXPECT_FALSE(await(TrialWelcome::loadOffer().future()));
  }
  // Besides giving no offer, the bad replies must not leave an unhandled error behind.
  EXPECT_TRUE(unhandled.empty());
}

// Without a token both loaders and the eligibility check answer by themselves, which the two zero
// counts at the end confirm. Eligibility then is false, while its window switch keeps the default
// of true.
TEST_F(TrialWelcomeLoaderTest, SignedOutAsksNothing) {
  MyAPI::_clearTokensForAccountChange();
  EXPECT_FALSE(await(TrialWelcome::loadOffer().future()));
  EXPECT_FALSE(await(TrialWelcome::loadWindowOfferNow()));
  EXPECT_EQ(await(trialWelcomeEligibility().future()), (TrialWelcomeEligibility{.eligible = false, .offerWindow = true}));
  EXPECT_EQ(offerReads(), 0u);
  EXPECT_EQ(trial.eligibilityReads(), 0);
}

// The account changes at 1 s while the offer's reply is due 2 s after its request, so the reply
// lands under a new revision and must not be shown to owner-2.
TEST_F(TrialWelcomeLoaderTest, AnOfferThatArrivesForAnotherAccountCountsForNothing) {
  // The info has to come without delay, so that the offer request is already under way when the
  // account changes.
  infoDelay = 0s;
  fake->setHandler([this](const http::FakeRequest& r) {
    http::FakeReply reply = answer(r);
    if (r.url.find("/subscriptions/recurring/trial") != std::string::npos) return std::move(reply).after(2s);
    return reply;
  });
  toolkit::async::Future<std::optional<TrialOffer>> loading = TrialWelcome::loadOffer().future();
  // Moves virtual time into the gap between the offer's request and its reply.
  executor.advance(1s);
  signIn(token("owner-2"), "r2");
  // The new tokens are in place before the revision moves, so whoever reacts to the revision
  // already finds the new account.
  MyAPI::accountRevision().raise();
  EXPECT_FALSE(await(loading));
}

// The two switches lean in opposite directions: eligible needs a real true, so the number 1 is
// false, while the window stays on unless it is switched off. A reply that is not a success gives
// false and true, whatever its data says.
TEST_F(TrialWelcomeLoaderTest, EligibilityReadsItsTwoSwitches) {
  struct Case {
    const char* name;
    backend::BackendAnswer reply;
    TrialWelcomeEligibility expected;
  };
  const std::vector<Case> cases = {
      {"eligible", backend::success(json::Json{{"eligible", true}}), {true, true}},
      {"window off as text", backend::success(json::Json{{"eligible", true}, {"offer_window", "0"}}), {true, false}},
      {"window off", backend::success(json::Json{{"eligible", false}, {"offer_window", false}}), {false, false}},
      {"eligible as a number", backend::success(json::Json{{"eligible", 1}}), {false, true}},
      {"not a success", backend::BackendAnswer{200, json::Json{{"status", "ok"}, {"data", {{"eligible", true}}}}},
       {false, true}},
      {"refused", backend::BackendAnswer{403, json::Json{{"status", "error"}}}, {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trial.queueEligibilityAnswer(c.reply);
    EXPECT_EQ(await(trialWelcomeEligibility().future()), c.expected);
  }
  // The queue is used up by now, so this reply comes from the trial routes themselves.
  EXPECT_TRUE(await(trialWelcomeEligible().future())) << "the backend's own answer at start";
}

// Raising the revision does not erase the mark; the stored number just stops matching. Marking
// again stores the new revision over the old one.
TEST_F(TrialWelcomeLoaderTest, TheDeferralEndsWithTheAccountRevision) {
  EXPECT_FALSE(TrialWelcome::deferred());
  const int revision = TrialWelcome::markDeferred();
  EXPECT_EQ(revision, MyAPI::accountRevision().value());
  EXPECT_TRUE(TrialWelcome::deferred());
  MyAPI::accountRevision().raise();
  EXPECT_FALSE(TrialWelcome::deferred()) << "the next account is welcomed again";
  TrialWelcome::markDeferred();
  EXPECT_TRUE(TrialWelcome::deferred());
}

}  // namespace
}  // namespace korvel::app
