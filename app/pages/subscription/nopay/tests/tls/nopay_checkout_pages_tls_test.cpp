// The keep-and-buy flow's purchase pages against the local HTTPS backend over real TLS, in the
// widget tester: the page opens with the test drive's context and card, narrowing a pair route
// on the card opens it again for the exit alone, and an account change under the page ends the
// run instead of acting for the other account.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/checkout/card/nopay_checkout_card.h"
#include "app/pages/subscription/nopay/nopay_checkout_pages.h"
#include "app/pages/subscription/tests/tls/subscription_page_world.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_superseded.h"
#include "app/utils/testing/access_token_of.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

using namespace subscription_testing;
namespace find = toolkit::ui::find;

class NopayCheckoutPagesTlsTest : public SubscriptionPageTlsTest {
 protected:
  // A pair route: the entry in Frankfurt, the exit in Amsterdam, whose exit-only plan orders
  // the Amsterdam package alone.
  NopayCheckoutPagesInputs pairInputs() {
    auto exitOnly = std::make_shared<NopayOrderPlan>();
    exitOnly->package = catalogPackage("501");
    exitOnly->groupId = "nl";
    exitOnly->cityId = "ams";
    exitOnly->country = "NL";
    exitOnly->countryName = "Netherlands";
    exitOnly->cityName = "Amsterdam";
    NopayOrderPlan plan;
    plan.pair = true;
    plan.package = catalogPackage("502");
    plan.groupId = "de";
    plan.cityId = "fra";
    plan.locations = {{.cityId = "fra", .groupId = "de"}, {.cityId = "ams", .groupId = "nl"}};
    plan.quantity = 2;
    plan.country = "NL";
    plan.countryName = "Netherlands";
    plan.cityName = "Amsterdam";
    plan.entryCityName = "Frankfurt";
    plan.exitOnly = exitOnly;
    NopayCheckoutPagesInputs in{
        .plan = plan, .scope = captureAccountRequestScope(MyApiAccountClient::instance()), .preferTrial = true};
    in.returned = [this] { ++returns; };
    return in;
  }

  // The blank home page under the pages, as the keep button's page would be.
  std::function<toolkit::ui::BuildContext*()> home() {
    toolkit::ui::BuildContext* context = &world().tester().element(find::byType<toolkit::ui::SizedBox>().first());
    return [this, context]() -> toolkit::ui::BuildContext* { return homeGone ? nullptr : context; };
  }

  const SubscriptionPageProps& shownProps() { return world().tester().widget<SubscriptionPage>(find::byType<SubscriptionPage>()).props; }
  bool cardShown() { return world().shows(NopayCheckoutCard::kCardKey); }

  // A page the flow pushed has slid in (its route's transition ran on virtual time); until
  // then it stands partly outside the window and a tap at its controls finds nothing.
  bool pageShown() {
    if (!world().settle([&] { return world().isOpen() && cardShown(); })) return false;
    world().advance(std::chrono::milliseconds(400));
    return true;
  }
  // Taps one of the card's links where it shows on the page.
  void press(const char* name) { world().tap(name); }
  void takeExitOnly() {
    press(NopayCheckoutCard::kExitOnlyKey);
    ASSERT_TRUE(world().settle([&] { return world().shows(NopayCheckoutCard::kExitOnlyConfirmKey); }));
    world().tap(NopayCheckoutCard::kExitOnlyConfirmKey);
  }

  bool homeGone = false;
  int returns = 0;
};

TEST_F(NopayCheckoutPagesTlsTest, OpensWithTheContextAndReopensForTheExitAlone) {
  toolkit::async::Future<NopayCheckoutPagesOutcome> run = openNopayCheckoutPages(home(), pairInputs());
  ASSERT_TRUE(pageShown());
  {
    const SubscriptionPageProps& props = shownProps();
    EXPECT_EQ(props.package.id, "502");
    EXPECT_EQ(props.countryCode, std::optional<std::string>("de"));
    EXPECT_EQ(props.quantity, std::optional<int>(2));
    EXPECT_EQ(props.locations.size(), 2u);
    EXPECT_EQ(props.preferTrial, std::optional<bool>(true));
    ASSERT_TRUE(props.nopayCheckout);
    EXPECT_TRUE(props.nopayCheckout->hidePromo());
    EXPECT_FALSE(props.trialOffer);
    EXPECT_FALSE(props.initialHomeDirect);
  }

  takeExitOnly();
  ASSERT_TRUE(world().settle([&] {
    return world().isOpen() && find::byType<SubscriptionPage>().count() == 1 && shownProps().package.id == "501";
  }));
  EXPECT_FALSE(run.isReady()) << "the exit-only page is a new opening of the same run";
  EXPECT_EQ(shownProps().countryCode, std::optional<std::string>("nl"));
  EXPECT_FALSE(shownProps().quantity);
  EXPECT_TRUE(shownProps().locations.empty());
  EXPECT_FALSE(shownProps().nopayCheckout->hidePromo());

  ASSERT_TRUE(pageShown());
  press(NopayCheckoutCard::kChangeKey);
  ASSERT_TRUE(world().settle([&] { return run.isReady(); }));
  const NopayCheckoutPagesOutcome out = run.value();
  EXPECT_EQ(out.action, NopayCheckoutAction::change);
  EXPECT_EQ(out.plan.package.id, "501");
  EXPECT_FALSE(out.pageGone);
  EXPECT_EQ(returns, 2) << "each closed page is told";
}

TEST_F(NopayCheckoutPagesTlsTest, AnAccountChangeUnderThePageEndsTheRun) {
  toolkit::async::Future<NopayCheckoutPagesOutcome> run = openNopayCheckoutPages(home(), pairInputs());
  ASSERT_TRUE(pageShown());
  MyAPI::_adoptTokens(testing::accessTokenOf("1002", std::chrono::hours(1)), "rt-2");
  press(NopayCheckoutCard::kChangeKey);
  ASSERT_TRUE(world().settle([&] { return run.isReady(); }));
  EXPECT_TRUE(run.hasError());
  EXPECT_THROW(run.value(), AccountRequestSuperseded);
  EXPECT_EQ(returns, 0) << "a page closed for another account is not the flow's return";
  world().advance(std::chrono::milliseconds(400));
  EXPECT_FALSE(world().isOpen()) << "no page for the other account";
}

}  // namespace
}  // namespace korvel::app
