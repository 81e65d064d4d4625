// The home hooks' own flow controller: with taps the page leaves empty the hooks make the
// controller for the engine's flow variant, hand the home screen's taps to it on the page,
// make a new one when the variant or the engine changes, and keep the page's own taps.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/features/nopay/home/dialogs/nopay_dialogs.h"
#include "app/features/nopay/home/flow/nopay_flow_moments.h"
#include "app/features/nopay/home/nopay_home_hooks.h"
#include "app/features/nopay/screens/flow_a/nopay_flow_a.h"
#include "app/features/nopay/screens/last_minute/nopay_last_minute_sheet.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;

// Starts with the home page on screen and a running trial with 300 seconds left, a value between
// the two warning limits of 600 and 60.
class NopayHomeFlowTest : public ::testing::Test {
 protected:
  NopayHomeFlowTest() {
    f.showHome();
    engine->shown.stage = NopayHomeStage::running;
    engine->shown.remainingSeconds = 300;
  }

  // The flow taps and afterFrame stay empty: the first makes the hooks supply their own flow
  // controller, the second makes them deliver a moment at once instead of after a frame.
  NopayHomeHooks::Inputs inputs() {
    NopayHomeHooks::Inputs in;
    // Reads the member at each call, so a test that assigns current changes the engine under hooks
    // that already exist.
    in.engine = [this] { return current; };
    in.signedIn = [] { return false; };
    in.mounted = [] { return true; };
    in.context = [this]() -> ui::BuildContext* { return &f.home(); };
    return in;
  }

  // The order of these members matters: the fixture is built on the tester, engine comes from the
  // fixture, and current starts as engine.
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 720}}};
  SheetFixture f{tester, screen_testing::shippedTexts("en")};
  std::shared_ptr<SheetEngine> engine = f.engine;
  std::shared_ptr<NopayEngine> current = engine;
};

TEST_F(NopayHomeFlowTest, TheHooksMakeTheFlowAndHandItTheRingOnThePage) {
  NopayHomeHooks hooks(inputs());
  const std::shared_ptr<NopayFlowA> flow = hooks.flow();
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->engine, engine);
  EXPECT_EQ(hooks.flow(), flow) << "one controller while nothing changes";

  ASSERT_TRUE(hooks.ringTapped());
  f.settle();
  EXPECT_TRUE(f.shows(NopayDialogs::kStopVpnKey)) << "the running trial's ring asks before it stops";
  // One tap must leave one record, even though it also opened a dialog.
  ASSERT_EQ(engine->named("nopay_tap").size(), 1u);
  EXPECT_EQ(engine->named("nopay_tap")[0].props["target"], "ring");
  f.tapKey(NopayDialogs::kCancelKey);
}

TEST_F(NopayHomeFlowTest, ANewVariantOrEngineMakesANewFlow) {
  NopayHomeHooks hooks(inputs());
  const std::shared_ptr<NopayFlowA> first = hooks.flow();
  // Only the variant changes in this step and only the engine in the next, so each cause is shown
  // to replace the controller without the other.
  engine->shown.flow = NopayFlow::c;
  const std::shared_ptr<NopayFlowA> second = hooks.flow();
  EXPECT_NE(second, first);
  auto other = std::make_shared<SheetEngine>();
  current = other;
  const std::shared_ptr<NopayFlowA> third = hooks.flow();
  EXPECT_NE(third, second);
  EXPECT_EQ(third->engine, other);
}

TEST_F(NopayHomeFlowTest, ThePagesOwnTapsStayItsOwn) {
  NopayHomeHooks::Inputs in = inputs();
  // Declared before the hooks because the lambdas below hold it by reference and must not outlive
  // it.
  std::vector<std::string> taps;
  in.flow = {.ringTapped = [&] { taps.push_back("ring"); },
             .startTapped = [&](std::string t) {
               taps.push_back(t);
               return toolkit::async::makeReadyFuture();
             },
             .ctaTapped = [&] { taps.push_back("cta"); },
             .changeCountry = [&] { taps.push_back("country"); },
             .rowTapped = [&] { taps.push_back("row"); },
             .gearTapped = [&] { taps.push_back("gear"); }};
  // The cart entry is given along with the taps; with both supplied by the page, flow() is
  // expected to be null.
  in.openTestCart = [](NopayTestCartEntry) { return toolkit::async::makeReadyFuture(false); };
  NopayHomeHooks hooks(std::move(in));
  EXPECT_EQ(hooks.flow(), nullptr);
  ASSERT_TRUE(hooks.ringTapped());
  EXPECT_EQ(taps, (std::vector<std::string>{"ring"}));
}

}  // namespace
}  // namespace korvel::app

namespace korvel::app {
namespace {

using Moment = NopayFlowMoment;

// The defaults describe a guest without the bonus, so running(60) differs from running(120) in the
// time left alone.
NopayHomeView running(std::int64_t left, bool bonus = false, bool signedIn = false) {
  NopayHomeView v;
  v.stage = NopayHomeStage::running;
  v.remainingSeconds = left;
  v.bonusGranted = bonus;
  v.signedIn = signedIn;
  return v;
}

TEST(NopayFlowMomentsTest, EachMomentIsDeliveredOnceWhenItBegins) {
  NopayHomeView ended;
  ended.stage = NopayHomeStage::returnWindow;
  ended.endInfo = NopayEndInfo{.reason = "expired"};
  struct Step {
    NopayHomeView view;
    std::vector<Moment> moments;
  };
  // The steps run in order through one NopayFlowMoments, which compares each view with what came
  // before. The first view only sets the start. From 900 to 700 the bonus turns true and no limit
  // is reached; 600 and 60 each warn on being reached, while 300 and 59 stay silent because their
  // limit has already been reported. The end is reported once, though its view comes twice.
  const std::vector<Step> steps = {
      {running(900), {}},
      {running(700, true, true), {{.kind = Moment::Kind::bonus}}},
      {running(600, true, true), {{.kind = Moment::Kind::warning, .secondsLeft = 600}}},
      {running(300, true, true), {}},
      {running(60, true, true), {{.kind = Moment::Kind::warning, .secondsLeft = 60}}},
      {running(59, true, true), {}},
      {ended, {{.kind = Moment::Kind::end, .end = ended.endInfo}}},
      {ended, {}},
  };
  NopayFlowMoments moments;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(moments.seen(steps[i].view), steps[i].moments);
  }
}

TEST(NopayFlowMomentsTest, TheFirstViewOnlyStartsExceptForAnEndStillToShow) {
  NopayFlowMoments late;
  // 30 is below both limits, yet nothing is reported, because no earlier view shows the time
  // running down to them.
  EXPECT_TRUE(late.seen(running(30)).empty()) << "a trial found in its last minute at start";
  NopayHomeView ended;
  ended.stage = NopayHomeStage::returnWindow;
  // With no running view before it, the end is reported only because unseen is true; the same view
  // with unseen false gives nothing. Each case needs a fresh object, as a used one is past its
  // first view.
  ended.endInfo = NopayEndInfo{.reason = "expired", .unseen = true};
  NopayFlowMoments unseen;
  EXPECT_EQ(unseen.seen(ended).size(), 1u);
  ended.endInfo->unseen = false;
  NopayFlowMoments seen;
  EXPECT_TRUE(seen.seen(ended).empty());
}

TEST_F(NopayHomeFlowTest, TheLastMinuteOfTheEngineReachesTheFlowAsAWarning) {
  NopayHomeHooks hooks(inputs());
  hooks.attach();
  // 120 lies between the limits of 600 and 60, so no sheet may open yet. The drop to 60 then gives
  // a warning, which the hooks pass on without asking whether the home screen is free, as they do
  // for warnings above 60 seconds.
  engine->show(running(120));
  f.settle();
  EXPECT_FALSE(f.shows(NopayLastMinuteBody::kKey));
  engine->show(running(60));
  f.settle();
  EXPECT_TRUE(f.shows(NopayLastMinuteBody::kKey));
  f.tapKey(NopayLastMinuteBody::kLaterKey);
  ASSERT_NE(hooks.flow(), nullptr);
  // Closing the sheet from its own button must also clear the controller's open state, not just
  // take the sheet off the screen.
  EXPECT_FALSE(hooks.flow()->lastMinuteOpen());
  hooks.detach();
}

}  // namespace
}  // namespace korvel::app
