// The trial calls against the local HTTPS backend over real TLS: the offer and the
// eligibility as the backend's trial routes serve them, the analytics owner they name, the
// term sent, and the welcome window's loader as the root state installs it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/main/root/my_app_services.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/checkout/trial/gateway_trial_calls.h"
#include "app/services/checkout/trial_welcome.h"
#include "testing/backend/core/story_dates.h"
#include "testing/backend/service_api/account/account_directory.h"
#include "testing/backend/service_api/billing/trial_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::BackendAnswer;
using korvel::testing::backend::TrialRoutes;

class TrialTlsTest : public testing::SignedInTlsTest {
 protected:
  // The offer's first charge: a week after the day the backend's story starts.
  std::string firstCharge() const { return korvel::testing::backend::StoryDates(server->settings()).day(7); }
  void TearDown() override {
    if (active) TrialWelcome::setWindowOfferLoader(nullptr);
    SignedInTlsTest::TearDown();
  }
  TrialRoutes& trial() { return server->serviceApi().module<TrialRoutes>(); }
};

TEST_F(TrialTlsTest, TheOfferOfTheBackendForTheTermAsked) {
  const std::optional<GatewayTrialOffer> offer = wait(gatewayTrialOffer({.termMonths = 12}));
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->months, 12);
  EXPECT_EQ(offer->price, "9.99");
  EXPECT_EQ(offer->firstCharge, firstCharge()) << "a week after the backend's start day";
  EXPECT_EQ(MyAPI::trialAnalyticsOwner(), "1001");
  EXPECT_TRUE(wait(gatewayTrialOffer({.termMonths = 24})));
  EXPECT_EQ(trial().offerTerms(), (std::vector<std::string>{"12", ""}));
}

// A session the backend issued: the offer names its own account, so the analytics owner stays
// the one the account's tokens name (events journalled before and after the offer share a queue).
TEST_F(TrialTlsTest, TheOfferOfAnIssuedSessionNamesItsOwnAccount) {
  korvel::testing::backend::IssuedSession issued;
  {
    korvel::testing::backend::ServiceApiState& state = server->serviceApi().state();
    auto lock = korvel::testing::backend::lockState(state);
    korvel::testing::backend::AccountDirectory accounts(state, lock, server->settings());
    issued = accounts.issueSession(server->settings().testAccountClientId, "password", "Windows PC");
  }
  MyAPI::_adoptTokens(issued.accessToken, issued.refreshToken);
  const std::string tokenOwner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
  EXPECT_EQ(tokenOwner, server->settings().testAccountClientId);
  ASSERT_TRUE(wait(gatewayTrialOffer({.termMonths = 1})));
  EXPECT_EQ(MyAPI::trialAnalyticsOwner(), tokenOwner);
  EXPECT_TRUE(wait(trialWelcomeEligible()));
  EXPECT_EQ(MyAPI::trialAnalyticsOwner(), tokenOwner);
}

TEST_F(TrialTlsTest, RefusalsAndOddAnswersGiveNoOffer) {
  trial().queueOfferAnswer(BackendAnswer{503, json::Json{{"status", "error"}, {"message", "later"}}});
  EXPECT_FALSE(wait(gatewayTrialOffer()));
  trial().setOffer(json::Json{{"eligible", false}});
  EXPECT_FALSE(wait(gatewayTrialOffer()));
  server->setFault("GET", "/subscriptions/recurring/trial", {.dropConnection = true, .times = 1});
  EXPECT_FALSE(wait(gatewayTrialOffer()));
}

TEST_F(TrialTlsTest, EligibilityOfTheBackend) {
  EXPECT_EQ(wait(trialWelcomeEligibility()), (TrialWelcomeEligibility{.eligible = true, .offerWindow = true}));
  trial().setEligibility(json::Json{{"eligible", true}, {"offer_window", "false"}});
  EXPECT_EQ(wait(trialWelcomeEligibility()), (TrialWelcomeEligibility{.eligible = true, .offerWindow = false}));
  trial().setEligibility(json::Json{{"eligible", "yes"}});
  EXPECT_FALSE(wait(trialWelcomeEligible()));
  EXPECT_EQ(trial().eligibilityReads(), 3);
}

TEST_F(TrialTlsTest, TheRootStateInstallsTheWindowOfferLoader) {
  TrialWelcome::setWindowOfferLoader(nullptr);
  toolkit::async::Future<std::optional<TrialOffer>> none = TrialWelcome::loadWindowOffer();
  ASSERT_TRUE(pump(none));
  EXPECT_FALSE(none.value()) << "no loader: no offer";
  (void)defaultMyAppServices();
  toolkit::async::Future<std::optional<TrialOffer>> loading = TrialWelcome::loadWindowOffer();
  ASSERT_TRUE(pump(loading));
  const std::optional<TrialOffer> offer = loading.value();
  ASSERT_TRUE(offer) << "the account info of the backend allows the trial";
  EXPECT_EQ(offer->checkoutCountry, "DE") << "quoted for the account's checkout country";
  EXPECT_EQ(offer->fingerprint(), "gateway|1|9.99 USD|" + firstCharge());
  EXPECT_EQ(trial().offerTerms(), std::vector<std::string>{""}) << "the window asks for no term";
}

}  // namespace
}  // namespace korvel::app
