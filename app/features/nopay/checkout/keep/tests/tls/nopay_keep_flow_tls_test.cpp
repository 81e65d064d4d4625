// The keep-and-buy flow as the app runs it, against the local HTTPS backend over real TLS:
// the order plan built from the test drive's carry-over and the backend's catalogue, the real
// purchase page opened with the test drive's card, the card's "Change" tapped on that page,
// and the ordinary order list opened for the signed-in account afterwards.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/features/nopay/checkout/card/nopay_checkout_card.h"
#include "app/features/nopay/checkout/keep/nopay_keep_flow.h"
#include "app/features/nopay/engine/engine/tests/scripted_engine.h"
#include "app/pages/subscription/tests/tls/subscription_page_world.h"
#include "app/services/analytics/nopay/nopay_checkout_bridge.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

using namespace subscription_testing;
namespace find = toolkit::ui::find;
namespace async = toolkit::async;

// A test drive that ran on the Amsterdam exit and whose status carries its carry-over.
// A signed-in user's running trial on the Amsterdam exit whose carry-over is that exit.
class TestedEngine final : public engine_testing::ScriptedNopayEngine {
 public:
  TestedEngine() {
    shown.stage = NopayHomeStage::running;
    shown.signedIn = true;
    shown.exit = {"NL", "Netherlands", "Amsterdam"};
    shown.remainingSeconds = 240;
  }
  async::Future<std::shared_ptr<const Carryover>> carryover() override {
    return async::makeReadyFuture<std::shared_ptr<const Carryover>>(std::make_shared<const Carryover>(Carryover::fromJson(
        {{"mode", "single"},
         {"locations", json::Json::array({{{"role", "exit"}, {"group_id", "nl"}, {"city_id", "ams"},
                                           {"package_id", 501}, {"country", "NL"}}})}})));
  }
};

class NopayKeepFlowTlsTest : public SubscriptionPageTlsTest {
 protected:
  NopayPage home() {
    toolkit::ui::BuildContext* context = &world().tester().element(find::byType<toolkit::ui::SizedBox>().first());
    return [context]() -> toolkit::ui::BuildContext* { return context; };
  }
  std::string logged(const std::string& name) const {
    std::string all;
    for (const engine_testing::Event& e : engine->named(name)) all += e.props.dump();
    return all;
  }

  std::shared_ptr<TestedEngine> engine = std::make_shared<TestedEngine>();
  int orderLists = 0;
  int reloads = 0;
};

TEST_F(NopayKeepFlowTlsTest, TheCardsChangeOnTheRealPageLeadsToTheOrderListForTheAccount) {
  auto flow = NopayKeepFlow::create(
      {.engine = engine,
       .host = {.openOrderList = [this] {
                  ++orderLists;
                  return async::makeReadyFuture();
                },
                .reloadServices = [this] {
                  ++reloads;
                  return async::makeReadyFuture();
                },
                .ownServiceCount = [] { return 0; },
                .connectOwn = [] { return async::makeReadyFuture(false); }}});
  async::Future<void> keeping = flow->keep(home());

  ASSERT_TRUE(world().settle([&] { return world().isOpen() && world().shows(NopayCheckoutCard::kCardKey); }));
  world().advance(std::chrono::milliseconds(400));  // the page has slid in
  const SubscriptionPageProps& props = world().tester().widget<SubscriptionPage>(find::byType<SubscriptionPage>()).props;
  EXPECT_EQ(props.package.id, "501") << "the carry-over's package, found in the backend's catalogue";
  EXPECT_EQ(props.countryCode, std::optional<std::string>("nl"));
  EXPECT_TRUE(NopayCheckoutBridge::sink) << "the page's checkout steps reach the flow while it is open";
  EXPECT_NE(logged("nopay_keep_result").find(R"("result":"checkout")"), std::string::npos)
      << logged("nopay_keep_result");
  EXPECT_NE(logged("nopay_checkout_shown").find(R"("price_shown":"5.00)"), std::string::npos)
      << logged("nopay_checkout_shown");

  world().tap(NopayCheckoutCard::kChangeKey);
  ASSERT_TRUE(world().settle([&] { return keeping.isReady(); }));
  EXPECT_FALSE(keeping.hasError());
  world().advance(std::chrono::milliseconds(400));  // the page has slid out
  EXPECT_FALSE(world().isOpen());
  EXPECT_EQ(orderLists, 1) << "another location is chosen from the order list";
  EXPECT_NE(logged("nopay_checkout_step").find(R"("step":"returned")"), std::string::npos);
  EXPECT_EQ(reloads, 1);
  EXPECT_NE(logged("nopay_checkout_result").find(R"("result":"returned")"), std::string::npos)
      << logged("nopay_checkout_result");
  EXPECT_FALSE(NopayCheckoutBridge::sink);
  EXPECT_FALSE(flow->busy());
}

}  // namespace
}  // namespace korvel::app
