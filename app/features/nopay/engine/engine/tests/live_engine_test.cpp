/*
 * Drives a live engine over a scripted offer source, on the controller, native side, events and
 * clock that the ControllerWorld base supplies. A test sets the source's offer or error, calls the
 * engine, settles the future it returns, and then reads the view, the fetch and stop counters and
 * the logged lines. No trial is brought to running here: the tests cover offers, refused starts,
 * turning off and the hand-over. The sink flattens each event into one string, its name followed
 * by its props as JSON, so tests match on text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/offer/nopay_offer_cache.h"
#include "app/features/nopay/state/controller/tests/controller_world.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;

// Answers the offer it holds, or fails with the error it holds.
class HeldOfferSource final : public NopayOfferSource {
 public:
  async::Future<std::shared_ptr<const NopayOffer>> fetchOffer() override {
    ++fetches;
    // A held error wins over a held offer, so a test that wants an offer after a failure has to
    // reset the error first. The failure travels inside the future, and the fetch has already been
    // counted by then.
    if (error) return async::makeFailedFuture<std::shared_ptr<const NopayOffer>>(std::make_exception_ptr(*error));
    return async::makeReadyFuture(offer);
  }
  // Null with no error set is a successful answer that carries no offer.
  std::shared_ptr<const NopayOffer> offer;
  std::optional<NopayError> error;
  int fetches = 0;
};

class LiveEngineTest : public testing::ControllerWorld {
 protected:
  LiveEngineTest() {
    feed = std::make_shared<NopayFeed>(events, [](const std::string&, std::int64_t) {});
    offers = std::make_shared<NopayOfferService>(NopayOfferService::Parts{
        .api = source, .cache = std::make_shared<NopayOfferCache>(), .feed = [](std::string, json::Json) {},
        .accountKey = [] { return std::string(); }});
    engine = NopayLiveEngine::create({.controller = controller,
                                      .offers = offers,
                                      .feed = feed,
                                      .native = native,
                                      .clock = nopayClock,
                                      .sink = [this](std::string name, json::Json props) {
                                        logged.push_back(name + " " + props.dump());
                                      }});
  }
  // Runs before the members and the base are destroyed, so the engine is disposed while the log
  // its sink writes to through a raw this still exists.
  ~LiveEngineTest() override { engine->dispose(); }

  // Without the hint the offer is still eligible, yet start() refuses it with no_price.
  static std::shared_ptr<const NopayOffer> pricedOffer(bool withHint = true) {
    json::Json data = {{"contract", "nopay-1"}, {"eligible", true}, {"offer_id", "offer-1"}, {"minutes", 10}};
    if (withHint) data["price_hint"] = {{"route", "gateway"}, {"currency", "USD"}, {"one", "4.99"}};
    return std::make_shared<const NopayOffer>(NopayOffer::fromJson(data));
  }

  std::shared_ptr<HeldOfferSource> source = std::make_shared<HeldOfferSource>();
  std::shared_ptr<NopayFeed> feed;
  std::shared_ptr<NopayOfferService> offers;
  std::shared_ptr<NopayLiveEngine> engine;
  std::vector<std::string> logged;
};

TEST_F(LiveEngineTest, HandOverHidesTheTestDriveForGoodAndTurnOffPausesOnce) {
  source->offer = pricedOffer();
  settle(engine->refresh(false));
  EXPECT_EQ(engine->view().stage, NopayHomeStage::offer);
  EXPECT_EQ(engine->view().minutes, 10);
  EXPECT_FALSE(engine->tickerRunning()) << "no ticker without a running trial";

  settle(engine->turnOff());
  settle(engine->turnOff());
  EXPECT_EQ(native->stops, 1) << "turning off twice pauses the tunnel once";
  EXPECT_TRUE(engine->tunnelOff());

  // The source still holds a priced offer during the refresh that follows, so the hidden stage
  // shows that the hand-over outranks an available offer. It also stops the tunnel although that
  // is already off: the count goes from 1 to 2.
  engine->handOverTunnel();
  settle(engine->refresh(false));
  const NopayHomeView v = engine->view();
  EXPECT_EQ(v.stage, NopayHomeStage::hidden);
  EXPECT_EQ(v.look, NopayTunnelLook::idle);
  EXPECT_FALSE(await(engine->turnOn())) << "nothing is turned on after the hand-over";
  EXPECT_EQ(native->stops, 2) << "the hand-over stops the test drive's tunnel";
}

TEST_F(LiveEngineTest, AStartWithoutAUsableOfferNeverReachesTheController) {
  struct Case {
    const char* name;
    std::shared_ptr<const NopayOffer> offer;
    std::optional<NopayError> error;
    NopayStartResultKind kind;
    std::string event;
    std::optional<NopayHomeStage> stage;
  };
  const std::vector<Case> cases = {
      {"no offer at all", nullptr, NopayError(NopayErrorCode::network), NopayStartResultKind::unreachable,
       R"("err_code":"offer_unavailable")", NopayHomeStage::apiDown},
      {"eligible without a price", pricedOffer(false), std::nullopt, NopayStartResultKind::refused,
       R"("error_detail":"no_price")", std::nullopt},
  };
  // Both cases run on the same engine in this order, so only differences and freshly cleared logs
  // can be compared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    source->offer = c.offer;
    source->error = c.error;
    logged.clear();
    const int fetchesBefore = source->fetches;
    const NopayStartResult result = await(engine->start("att-1", false));
    EXPECT_EQ(result.kind, c.kind) << nameOf(result.kind);
    // The source's counter is not reset between cases: it goes from 0 to 1 in the first and from 1
    // to 2 in the second.
    EXPECT_EQ(source->fetches, fetchesBefore + 1) << "the missing offer is loaded once";
    // Has to stop the test here, because back() on an empty vector is undefined.
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find(c.event), std::string::npos) << logged.back();
    if (c.stage) {
      EXPECT_EQ(engine->view().stage, *c.stage);
    }
    if (c.kind == NopayStartResultKind::refused) {
      ASSERT_TRUE(result.error);
      EXPECT_EQ(result.error->code(), NopayErrorCode::serverError);
    }
    // The phase is untouched, which shows that start() gave up before handing anything to the
    // controller.
    EXPECT_EQ(controller->state().phase, NopayPhase::none);
  }
}

TEST_F(LiveEngineTest, OfferAvailableReloadsOnlyWhenNothingStartableIsHeld) {
  source->error = NopayError(NopayErrorCode::network);
  EXPECT_FALSE(await(engine->offerAvailable())) << "no offer at all";
  EXPECT_EQ(source->fetches, 1);

  // Without this reset the source would go on failing, since it looks at the error before the
  // offer.
  source->error.reset();
  source->offer = pricedOffer();
  EXPECT_TRUE(await(engine->offerAvailable())) << "a forced reload found one";
  EXPECT_EQ(source->fetches, 2);
  EXPECT_TRUE(await(engine->offerAvailable()));
  EXPECT_EQ(source->fetches, 2) << "a startable offer in hand is not fetched again";
}

}  // namespace
}  // namespace korvel::app
