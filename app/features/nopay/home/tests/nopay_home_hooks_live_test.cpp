// The hooks over the live engine: a guest's ring tap waits for the engine's offer check,
// showing the ring as connecting meanwhile, and goes to sign-up when no test drive is offered.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/home/nopay_home_hooks.h"
#include "app/features/nopay/offer/nopay_offer_cache.h"
#include "app/features/nopay/state/controller/tests/controller_world.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;

// Each fetch waits until the test answers it.
class PendingOfferSource final : public NopayOfferSource {
 public:
  async::Future<std::shared_ptr<const NopayOffer>> fetchOffer() override {
    pending.emplace_back();
    return pending.back().future();
  }
  std::vector<async::Completer<std::shared_ptr<const NopayOffer>>> pending;
};

class NopayHomeHooksLiveTest : public testing::ControllerWorld {
 protected:
  NopayHomeHooksLiveTest() {
    feed = std::make_shared<NopayFeed>(events, [](const std::string&, std::int64_t) {});
    offers = std::make_shared<NopayOfferService>(NopayOfferService::Parts{
        .api = source, .cache = std::make_shared<NopayOfferCache>(), .feed = [](std::string, json::Json) {},
        .accountKey = [] { return std::string(); }});
    engine = NopayLiveEngine::create(
        {.controller = controller, .offers = offers, .feed = feed, .native = native, .clock = nopayClock});
    NopayHomeHooks::Inputs in;
    in.engine = [this] { return engine; };
    in.signedIn = [] { return false; };
    in.mounted = [this] { return mounted; };
    in.rebuild = [this] { ++rebuilds; };
    in.callbacks.openSignIn = [this](bool signUp) { signIns.push_back(signUp); };
    hooks = std::make_unique<NopayHomeHooks>(std::move(in));
  }
  ~NopayHomeHooksLiveTest() override {
    hooks.reset();
    engine->dispose();
  }

  // The backend's answer when the device may not start a test drive.
  static std::shared_ptr<const NopayOffer> noOffer() {
    auto o = std::make_shared<NopayOffer>();
    o->eligible = false;
    return o;
  }

  std::shared_ptr<PendingOfferSource> source = std::make_shared<PendingOfferSource>();
  std::shared_ptr<NopayFeed> feed;
  std::shared_ptr<NopayOfferService> offers;
  std::shared_ptr<NopayLiveEngine> engine;
  std::unique_ptr<NopayHomeHooks> hooks;
  bool mounted = true;
  int rebuilds = 0;
  std::vector<bool> signIns;
};

TEST_F(NopayHomeHooksLiveTest, AGuestTapShowsConnectingUntilTheOfferCheckAnswersThenOpensSignUp) {
  const async::Future<void> tap = hooks->guestRing();
  executor.runUntilIdle();
  ASSERT_FALSE(tap.isReady());
  ASSERT_EQ(source->pending.size(), 1u);
  EXPECT_EQ(hooks->ringLook(), NopayTunnelLook::connecting);
  EXPECT_FALSE(hooks->connectingLine(std::nullopt)) << "the page's own connecting line stays away meanwhile";

  // A second tap while the first is handled does nothing.
  const async::Future<void> again = hooks->guestRing();
  ASSERT_TRUE(again.isReady());
  EXPECT_EQ(source->pending.size(), 1u);

  source->pending[0].complete(noOffer());
  settle(tap).value();
  EXPECT_FALSE(hooks->ringLook());
  EXPECT_EQ(signIns, std::vector<bool>{true});
  EXPECT_GE(rebuilds, 2);

  // Not busy any more: the next tap checks again.
  const async::Future<void> next = hooks->guestRing();
  executor.runUntilIdle();
  EXPECT_EQ(source->pending.size(), 2u);
  source->pending[1].complete(noOffer());
  settle(next).value();
}

TEST_F(NopayHomeHooksLiveTest, APageGoneDuringTheCheckOpensNothing) {
  const async::Future<void> tap = hooks->guestRing();
  executor.runUntilIdle();
  ASSERT_EQ(source->pending.size(), 1u);
  mounted = false;
  source->pending[0].complete(noOffer());
  settle(tap).value();
  EXPECT_TRUE(signIns.empty());
  EXPECT_FALSE(hooks->ringLook());
}

// A signed-in user whose account has its own service while the test drive runs: after the
// next frame the engine stops the trial for it, the page reloads its services, once, and the
// user is told, with a button that turns the account's own service on.
class NopayHomeHooksOwnServiceTest : public NopayHomeHooksLiveTest {
 protected:
  NopayHomeHooksOwnServiceTest() {
    tester.pumpWidget(toolkit::ui::SnackBarMessenger::create(
        {.child = toolkit::ui::Builder::create({.builder = [this](toolkit::ui::BuildContext& c) {
           page = &c;
           return toolkit::ui::SizedBox::expand();
         }})}));
    NopayHomeHooks::Inputs in;
    in.engine = [this] { return engine; };
    in.signedIn = [] { return true; };
    in.mounted = [] { return true; };
    in.context = [this] { return page; };
    in.afterFrame = [this](std::function<void()> run) { frames.push_back(std::move(run)); };
    in.ensure = [this](std::string) { return async::makeReadyFuture(std::shared_ptr<NopayEngine>(engine)); };
    in.callbacks.ownServiceCount = [this] { return own; };
    in.callbacks.reloadServices = [this] {
      ++reloads;
      return async::makeReadyFuture();
    };
    in.callbacks.connectOwn = [this] {
      ++ownConnects;
      return async::makeReadyFuture(true);
    };
    hooks = std::make_unique<NopayHomeHooks>(std::move(in));
  }
  void runFrames() {
    std::vector<std::function<void()>> due;
    due.swap(frames);
    for (auto& f : due) f();
    executor.runUntilIdle();
  }
  static toolkit::ui::KeyRef ownServiceSnack() {
    return toolkit::ui::ValueKey<std::string>::make("nopay-snackbar-own_service");
  }

  toolkit::ui::WidgetTester tester{toolkit::ui::WidgetTesterOptions{.fonts = toolkit::ui::text_testing::testFontRegistry()}};
  toolkit::ui::BuildContext* page = nullptr;
  int own = 0;
  int reloads = 0;
  int ownConnects = 0;
  std::vector<std::function<void()>> frames;
};

TEST_F(NopayHomeHooksOwnServiceTest, TheTrialEndsForTheAccountsOwnServiceAndTheListReloads) {
  hooks->attach();
  runFrames();  // the first frame builds the test drive
  startConnected();
  api->statuses.always(status(NopayTrialState::active));
  // The server ends the trial it was asked to stop.
  NopayStopResult stopped;
  stopped.status = ended(NopayEndReason::stopped);
  api->stops.always(stopped);
  ASSERT_EQ(engine->view().stage, NopayHomeStage::running) << nameOf(engine->view().stage);
  ASSERT_TRUE(api->stopReasons.empty());

  // The page counts a paid service; the next changes of the engine see it.
  own = 1;
  engine->notifyListeners();
  engine->notifyListeners();
  EXPECT_TRUE(api->stopReasons.empty()) << "nothing happens inside the change notification";
  runFrames();
  ASSERT_EQ(api->stopReasons.size(), 1u) << "one reaction, however many changes came before the frame";
  EXPECT_EQ(api->stopReasons[0], NopayStopReason::signedInExisting);
  EXPECT_NE(engine->view().stage, NopayHomeStage::running) << nameOf(controller->state().phase);
  EXPECT_GE(reloads, 1) << "the page shows the account's own service";
  EXPECT_EQ(count("nopay_service_switched"), 1);

  // The tunnel went with the test drive: the user is told why, and the message's button
  // turns the account's own service on.
  tester.pump(std::chrono::milliseconds(300));
  ASSERT_TRUE(toolkit::ui::find::byKey(ownServiceSnack()).exists()) << "the test drive ended without a word";
  EXPECT_EQ(count("nopay_snackbar_shown"), 1);
  EXPECT_EQ(lastProps("nopay_snackbar_shown").value("kind", ""), "own_service");
  EXPECT_EQ(ownConnects, 0) << "nothing connects before the user asks";
  tester.tap(toolkit::ui::find::text("nopay.a.snack_own_service_turn_on"));
  tester.pump(std::chrono::milliseconds(300));
  EXPECT_EQ(ownConnects, 1);

  // Over: later changes do not stop anything again.
  engine->notifyListeners();
  runFrames();
  EXPECT_EQ(api->stopReasons.size(), 1u);
  hooks->detach();
}

TEST_F(NopayHomeHooksOwnServiceTest, NoReactionWhileTheAccountHasNoOwnService) {
  hooks->attach();
  runFrames();
  startConnected();
  api->statuses.always(status(NopayTrialState::active));
  engine->notifyListeners();
  runFrames();
  EXPECT_TRUE(api->stopReasons.empty()) << "no own service counted";
  EXPECT_EQ(reloads, 0);
  tester.pump(std::chrono::milliseconds(300));
  EXPECT_FALSE(toolkit::ui::find::byKey(ownServiceSnack()).exists());
  hooks->detach();
}

// An app start finds the test drive still running: once the page has drawn its next frame
// it says so with the "restored" message, once.
class NopayHomeHooksRestoredTest : public testing::ControllerWorld {
 protected:
  NopayHomeHooksRestoredTest() {
    storage->seed(NopayTrialStore::kTrialKey,
                  NopayStoredTrial{.trialId = 42, .trialSecret = testing::kSecret, .attemptId = "att-7"}.toJsonText());
    store = std::make_shared<NopayTrialStore>(storage);
    controller->dispose();
    controller = makeController();
    native->state = NopayTunnelState{.active = true, .connected = true};
    api->statuses.always(status(NopayTrialState::active, 42, 65));
    feed = std::make_shared<NopayFeed>(events, [](const std::string&, std::int64_t) {});
    offers = std::make_shared<NopayOfferService>(NopayOfferService::Parts{
        .api = std::make_shared<PendingOfferSource>(), .cache = std::make_shared<NopayOfferCache>(),
        .feed = [](std::string, json::Json) {}, .accountKey = [] { return std::string(); }});
    engine = NopayLiveEngine::create(
        {.controller = controller, .offers = offers, .feed = feed, .native = native, .clock = nopayClock});
  }
  ~NopayHomeHooksRestoredTest() override {
    hooks.reset();
    engine->dispose();
  }

  std::shared_ptr<NopayFeed> feed;
  std::shared_ptr<NopayOfferService> offers;
  std::shared_ptr<NopayLiveEngine> engine;
  std::unique_ptr<NopayHomeHooks> hooks;
  std::vector<std::function<void()>> frames;
};

TEST_F(NopayHomeHooksRestoredTest, ARestoredRunningTrialIsAnnouncedAfterTheNextFrame) {
  namespace ui = toolkit::ui;
  ui::WidgetTester tester{ui::WidgetTesterOptions{.fonts = ui::text_testing::testFontRegistry()}};
  ui::BuildContext* page = nullptr;
  tester.pumpWidget(ui::SnackBarMessenger::create({.child = ui::Builder::create({.builder = [&](ui::BuildContext& c) {
    page = &c;
    return ui::SizedBox::expand();
  }})}));
  NopayHomeHooks::Inputs in;
  in.engine = [this] { return engine; };
  in.signedIn = [] { return false; };
  in.mounted = [] { return true; };
  in.context = [&page] { return page; };
  in.afterFrame = [this](std::function<void()> run) { frames.push_back(std::move(run)); };
  in.ensure = [this](std::string) { return async::makeReadyFuture(std::shared_ptr<NopayEngine>(engine)); };
  hooks = std::make_unique<NopayHomeHooks>(std::move(in));
  hooks->attach();
  auto runFrames = [&] {
    std::vector<std::function<void()>> due;
    due.swap(frames);
    for (auto& f : due) f();
    executor.runUntilIdle();
  };
  runFrames();  // the first frame: the test drive is built and refreshed, which restores it
  ASSERT_EQ(engine->view().stage, NopayHomeStage::running) << nameOf(engine->view().stage);
  EXPECT_EQ(count("nopay_snackbar_shown"), 0) << "not inside the change notification";
  runFrames();
  tester.pump(std::chrono::milliseconds(300));
  EXPECT_TRUE(ui::find::byKey(ui::ValueKey<std::string>::make("nopay-snackbar-restored")).exists());
  // Without the page's texts the key stands for itself; the seconds left are its argument.
  EXPECT_TRUE(ui::find::text("nopay.a.snack_restored", true).exists() || ui::find::text("01:0", true).exists());
  ASSERT_EQ(count("nopay_snackbar_shown"), 1);
  EXPECT_EQ(lastProps("nopay_snackbar_shown").value("kind", ""), "restored");

  // Later changes of the running trial do not announce it again.
  engine->notifyListeners();
  runFrames();
  EXPECT_EQ(count("nopay_snackbar_shown"), 1);
  hooks->detach();
}

}  // namespace
}  // namespace korvel::app
