// The flow B/C screen events of the home stages, recorded into the scripted engine's sink.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/features/nopay/engine/engine/tests/scripted_engine.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/features/nopay/home/card/nopay_bc_log_stage.h"

namespace korvel::app {
namespace {

using engine_testing::ScriptedNopayEngine;
using Stage = NopayHomeStage;

// Builds the smallest view the recorder reads: stage, sign-in state and, if given, a B/C view.
// Without bc the view has a null bcView, which stands for flow A.
NopayHomeView viewOf(Stage stage, std::optional<NopayBcView> bc, bool signedIn = false) {
  NopayHomeView v;
  v.stage = stage;
  v.signedIn = signedIn;
  if (bc) {
    // The flow is copied to the home view so that both agree, and the shared pointer owns its own
    // copy of the B/C view.
    v.flow = bc->flow;
    v.bcView = std::make_shared<const NopayBcView>(*bc);
  }
  return v;
}

// Runs a table of stages through the recorder and compares the answer and the full list of events.
// Cases answering false expect an empty list, because flow A's event would otherwise come on top
// of one already recorded.
TEST(NopayBcLogStageTest, EachStageRecordsItsScreenOrLeavesItToFlowA) {
  const NopayBcView b{.flow = NopayFlow::b};
  const NopayBcView bPair{.flow = NopayFlow::b, .pairTrying = true};
  const NopayBcView bPaused{.flow = NopayFlow::b, .paused = true};
  const NopayBcView c{.flow = NopayFlow::c};
  const NopayBcView cStage2{.flow = NopayFlow::c, .stage2Offered = true};
  struct Case {
    const char* name;
    NopayHomeView view;
    bool compact;
    bool answer;
    // Event name and properties in the order they are recorded; the offer cases depend on the
    // button event coming before the screen event.
    std::vector<std::pair<std::string, json::Json>> events;
  };
  // The properties are compared whole, so a key too many fails as well. The unpaused run therefore
  // expects no state key, the paused one expects compact as false, and the picking cases expect no
  // compact key.
  const std::vector<Case> cases = {
      {"flow A", viewOf(Stage::offer, std::nullopt), false, false, {}},
      {"B offer, guest", viewOf(Stage::offer, b), false, true,
       {{"nopay_cta_shown", {{"placement", "home_card"}}},
        {"nopay_screen_shown", {{"screen", "B1"}, {"state", "guest"}}}}},
      {"C offer, signed in", viewOf(Stage::offer, c, true), false, true,
       {{"nopay_cta_shown", {{"placement", "home_card"}}},
        {"nopay_screen_shown", {{"screen", "C1"}, {"state", "signed_in"}}}}},
      {"B picking a pair", viewOf(Stage::picking, bPair), false, true,
       {{"nopay_screen_shown", {{"screen", "B7"}, {"state", "pair"}}}}},
      {"B picking a single", viewOf(Stage::picking, b), false, true,
       {{"nopay_screen_shown", {{"screen", "B7"}, {"state", "single"}}}}},
      {"C picking", viewOf(Stage::picking, c), false, false, {}},
      {"B running, compact", viewOf(Stage::running, b), true, true,
       {{"nopay_screen_shown", {{"screen", "B8"}, {"compact", true}}}}},
      {"B running, paused", viewOf(Stage::running, bPaused), false, true,
       {{"nopay_screen_shown", {{"screen", "B8"}, {"state", "paused"}, {"compact", false}}}}},
      {"C running", viewOf(Stage::running, c), false, false, {}},
      {"C return, second stage offered", viewOf(Stage::returnWindow, cStage2), false, true,
       {{"nopay_screen_shown", {{"screen", "C1"}, {"state", "paused"}}}}},
      {"C return, nothing offered", viewOf(Stage::returnWindow, c), false, false, {}},
      {"B return", viewOf(Stage::returnWindow, b), false, false, {}},
      {"B failed", viewOf(Stage::failed, b), false, false, {}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    // A new engine for each case keeps events of earlier cases out of the count.
    ScriptedNopayEngine engine;
    EXPECT_EQ(nopayBcLogStage(engine, t.view, t.compact), t.answer);
    // This must stop the test on a mismatch, since the loop below indexes both lists by the
    // expected length.
    ASSERT_EQ(engine.events.size(), t.events.size());
    for (std::size_t i = 0; i < t.events.size(); ++i) {
      EXPECT_EQ(engine.events[i].name, t.events[i].first);
      EXPECT_EQ(engine.events[i].props, t.events[i].second) << engine.events[i].props.dump();
    }
  }
}

// The recorder has no try block of its own, so this holds the event writers to keeping a sink's
// exception to themselves.
TEST(NopayBcLogStageTest, AFailingSinkNeverFailsTheCaller) {
  struct Throwing : ScriptedNopayEngine {
    // Replaces the scripted engine's recording sink with one that throws on every event.
    NopayEventSink sink() override {
      return [](std::string, json::Json) { throw std::runtime_error("sink down"); };
    }
  } engine;
  // The offer stage is used because it goes through both writers, the button event and the screen
  // event. The answer stays true although neither event reached a working sink, so the caller does
  // not fall back to flow A's event.
  EXPECT_TRUE(nopayBcLogStage(engine, viewOf(Stage::offer, NopayBcView{.flow = NopayFlow::b}), false));
}

}  // namespace
}  // namespace korvel::app
