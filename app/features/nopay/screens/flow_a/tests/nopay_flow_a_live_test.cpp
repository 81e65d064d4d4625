// Flow A over the live engine on a running trial: the card turns a switched-off test drive
// back on through the engine, and a start tap while the trial runs leaves its attempt alone.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/engine/engine/tests/running_engine_world.h"
#include "app/features/nopay/events/outbox/nopay_events.h"
#include "app/features/nopay/screens/flow_a/nopay_flow_a.h"
#include "app/features/nopay/screens/flow_a/nopay_flow_disclosure.h"

namespace korvel::app::engine_testing {
namespace {

class NopayFlowALiveTest : public RunningEngineTest {
 protected:
  std::shared_ptr<NopayFlowA> flow() {
    return std::make_shared<NopayFlowA>(engine, NopayHomeCallbacks{},
                                        NopayFlowOptions{.newAttemptId = [] { return std::string("att-2"); }});
  }
  // No page is shown here: the steps that need one end quietly.
  NopayPage noPage = [] { return static_cast<toolkit::ui::BuildContext*>(nullptr); };
};

TEST_F(NopayFlowALiveTest, TheCardTurnsASwitchedOffTrialBackOn) {
  runTrial();
  settle(engine->turnOff());
  ASSERT_EQ(engine->view().stage, NopayHomeStage::vpnOff);
  native->state.connected = true;
  logged.clear();
  settle(flow()->ctaTapped(noPage));
  EXPECT_EQ(engine->view().stage, NopayHomeStage::running);
  EXPECT_TRUE(loggedWith(R"("target":"card")")) << ::testing::PrintToString(logged);
}

TEST_F(NopayFlowALiveTest, AStartTapWhileTheTrialRunsOpensNoNewAttempt) {
  runTrial();
  const std::optional<std::string> before = feed->events()->attemptId();
  settle(flow()->startTapped(noPage));
  EXPECT_EQ(feed->events()->attemptId(), before);
}

// What a start records of the offer's price: the live engine's offer as just fetched; the off
// engine has none.
TEST_F(NopayFlowALiveTest, AStartDisclosesTheOffersPrice) {
  const std::optional<json::Json> props = await(toolkit::async::Future<std::optional<json::Json>>(nopayStartDisclosure(engine)));
  ASSERT_TRUE(props.has_value());
  EXPECT_EQ(props->value("price_state", std::string()), "fresh") << props->dump();
  EXPECT_EQ(props->value("price_one", std::string()), "4.99 USD") << props->dump();
  EXPECT_EQ(props->value("price_currency", std::string()), "USD") << props->dump();
  const std::optional<json::Json> off =
      await(toolkit::async::Future<std::optional<json::Json>>(nopayStartDisclosure(std::make_shared<NopayEngineOff>())));
  EXPECT_FALSE(off.has_value());
}

}  // namespace
}  // namespace korvel::app::engine_testing
