// The engine's location source over the real live engine on a running trial: the catalogue,
// the option in use and the choice to apply, the switches-left and wait texts, the cached
// latencies, applying a location (taps, no switch for the exit in use, a real switch
// otherwise), and the source of a switched-off test drive.

#include <gtest/gtest.h>

#include "app/features/nopay/settings/engine_source/tests/engine_source_world.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/utils/testing/app_screenshots.h"

namespace korvel::app {
namespace {

using namespace engine_source_testing;
using namespace std::chrono_literals;

// Keeps the catalogue's package order, so comparing the result checks the order of the options as
// well as which ones are there.
std::vector<std::string> packageIds(const VpnCountry& country) {
  std::vector<std::string> ids;
  for (const VpnPackage& p : country.packages) ids.push_back(p.id);
  return ids;
}

// The fixture creates the source before any trial starts. Since the source reads the engine at
// every call, the same object answers empty first and with the full catalogue once the trial runs.
TEST_F(EngineSourceTest, OffersTheRunningTrialsOptionsAsCatalogueWithTheExitInUse) {
  EXPECT_TRUE(source->countries().empty()) << "no options before a trial runs";
  EXPECT_FALSE(source->currentId());
  EXPECT_FALSE(source->canFindBest());

  runTrialOn();
  const std::vector<VpnCountry> countries = source->countries();
  // Three options give two countries: Berlin and Frankfurt share the code DE, and Warsaw stands
  // alone under PL.
  ASSERT_EQ(countries.size(), 2u);
  EXPECT_EQ(countries[0].id, "np-DE");
  EXPECT_EQ(packageIds(countries[0]), (std::vector<std::string>{"c-ber", "c-fra"}));
  EXPECT_TRUE(countries[0].recommended) << "the engine's first option";
  EXPECT_EQ(countries[1].id, "np-PL");
  EXPECT_EQ(source->currentId(), "c-ber");
  EXPECT_TRUE(source->option("c-waw"));
  EXPECT_FALSE(source->option("c-none"));
  EXPECT_TRUE(source->canFindBest());

  // Feeding currentId back into locate is how a page finds its selected city, so the id has to
  // match a package of the same catalogue. The city id is "np-", the code and the lower-cased
  // name.
  const std::optional<LocationPair> here = NopayLocationSource::locate(countries, source->currentId());
  ASSERT_TRUE(here);
  EXPECT_EQ(here->city.id, "np-DE-berlin");
}

TEST_F(EngineSourceTest, ChoosesTheExitInUseOnlyForItsOwnCity) {
  runTrialOn();
  const std::vector<VpnCountry> countries = source->countries();
  const std::vector<VpnCity> german = countries[0].cities();
  ASSERT_EQ(german.size(), 2u);
  struct Case {
    const char* name;
    std::optional<VpnCountry> country;
    std::optional<VpnCity> city;
    std::optional<std::string> exit;
  };
  // Frankfurt's city does not carry c-ber, so exitOf passes over the option in use and takes that
  // city's default package, c-fra. With no city given, Poland answers its own default package,
  // c-waw, and with neither there is nothing to apply.
  const std::vector<Case> cases = {
      {"the city in use", countries[0], german[0], "c-ber"},
      {"another city of the country in use", countries[0], german[1], "c-fra"},
      {"a country alone", countries[1], std::nullopt, "c-waw"},
      {"nothing chosen", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(source->exitOf(c.country, c.city), c.exit) << c.name;
}

TEST_F(EngineSourceTest, SwitchesLeftDecideTheHintAndWhetherToSwitch) {
  auto texts = screen_testing::shippedTexts("en");
  struct Case {
    std::int64_t left;
    bool unlimited;
    bool canSwitch;
    std::optional<std::string> hint;
  };
  // The last row has zero switches left but unlimited ones: the flag outweighs the count, so
  // switching stays possible and the hint disappears instead of reporting none left.
  const std::vector<Case> cases = {
      {3, false, true, "3 location changes left."},
      {1, false, true, "1 location change left."},
      {0, false, false, "No location changes left in this test."},
      {0, true, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.left << (c.unlimited ? " unlimited" : ""));
    // Builds the status the backend answers from now on. It names c-ber as the exit so that a
    // refresh changes only the switch numbers and not the option in use.
    api->statuses.always([&] {
      TrialStatus s = status(NopayTrialState::active);
      s.switchesLeft = c.left;
      s.switchesUnlimited = c.unlimited;
      s.exit = std::make_shared<const NopayRouteNode>(NopayRouteNode{.cid = "c-ber"});
      return s;
    }());
    // Only the first row starts the trial. The later rows refresh the engine that is already
    // running, so the row with 3 must stay first and no other row may use that count.
    if (c.left == 3) {
      runTrialOn(3);
    } else {
      await(engine->refresh(false));
    }
    // The source takes its numbers from the engine's view, so the row proves something only once
    // the view has taken over the new count.
    ASSERT_EQ(engine->view().switchesLeft, c.left);
    EXPECT_EQ(source->canSwitch(), c.canSwitch);
    EXPECT_EQ(source->canFindBest(), c.canSwitch) << "every option has a probe and a region";
    EXPECT_EQ(source->hint(*texts), c.hint);
  }
}

TEST_F(EngineSourceTest, AppliesThroughTheEngineAndRecordsEachTap) {
  runTrialOn();
  ui::BuildContext& context = page();

  // Both calls end before the backend: the option in use answers true because nothing has to
  // change, and an id outside the options answers false.
  EXPECT_TRUE(await(source->apply("c-ber", context).future())) << "the exit in use";
  EXPECT_FALSE(await(source->apply("c-none", context).future())) << "not an option";
  EXPECT_TRUE(switchRequests.empty()) << "neither asks the backend";

  // The switch answer and the confirmation have to be in place before applyAs, because the await
  // below runs the whole switch through to its end.
  switches.value(switched("conn-2", "c-waw"));
  confirmAnswers.always(NopayConfirm{});
  EXPECT_TRUE(await(source->applyAs("c-waw", context, NpTarget::bestApply).future()));
  ASSERT_EQ(switchRequests.size(), 1u);
  EXPECT_EQ(switchRequests[0].cid, "c-waw");

  // The log may hold other events too, so only the tap lines are kept before the exact list is
  // compared.
  std::vector<std::string> taps;
  for (const std::string& line : logged) {
    if (line.starts_with("nopay_tap ")) taps.push_back(line);
  }
  // Three calls leave three taps, although the first two requested no switch: the tap is recorded
  // whatever comes of the call. apply logs apply_location, while applyAs logs the target it was
  // given.
  EXPECT_EQ(taps, (std::vector<std::string>{R"(nopay_tap {"target":"apply_location"})",
                                            R"(nopay_tap {"target":"apply_location"})",
                                            R"(nopay_tap {"target":"best_apply"})"}));
}

TEST_F(EngineSourceTest, ARefusedSwitchAnswersFalseAndTheFailureTellsTheWait) {
  auto texts = screen_testing::shippedTexts("en");
  runTrialOn();
  // With no wait running, failureMessage falls back to the general text, which gives the baseline
  // for the change after the refusal.
  EXPECT_FALSE(source->waitMessage(*texts));
  EXPECT_EQ(source->failureMessage(*texts), "Could not change the location. Please try again.");

  // The refusal with status 429 makes the engine start a wait. apply itself answers only false, so
  // the page learns the reason from failureMessage afterwards.
  switches.error(NopayError(NopayErrorCode::unknown, {.httpStatus = 429}));
  EXPECT_FALSE(await(source->apply("c-waw", page()).future()));
  EXPECT_EQ(source->waitMessage(*texts), "You can change the location again in 10 s.");
  EXPECT_EQ(source->failureMessage(*texts), "You can change the location again in 10 s.");

  // Once the full 10 s shown in the text have passed, the message is gone, without another call to
  // the backend.
  run(10s);
  EXPECT_FALSE(source->waitMessage(*texts));
}

TEST_F(EngineSourceTest, LatencyIsTheBestFreshOneOfTheChosenPlaces) {
  // The cache is static and outlives a single test, so it is emptied before and after; leftover
  // latencies would otherwise change the minimum here or in a later test.
  LocationRttCache::reset();
  runTrialOn();
  // Latencies are stored under the option's region, not its id, so the keys must equal the regions
  // the fixture gives its singles.
  ASSERT_TRUE(LocationRttCache::record("ber-1", 50));
  ASSERT_TRUE(LocationRttCache::record("fra-1", 30));
  const std::vector<VpnCountry> countries = source->countries();
  const std::vector<VpnCity> german = countries[0].cities();
  auto ms = [](const std::optional<LocationRtt>& rtt) { return rtt ? std::optional<int>(rtt->ms) : std::nullopt; };
  // The whole country takes the lower of 50 and 30, which is 30. Berlin alone sees only its own
  // 50, and Poland has no entry because nothing was recorded for waw-1.
  EXPECT_EQ(ms(source->rttFor(countries[0], nullptr)), 30);
  EXPECT_EQ(ms(source->rttFor(countries[0], &german[0])), 50);
  EXPECT_EQ(ms(source->rttFor(countries[1], nullptr)), std::nullopt);
  LocationRttCache::reset();
}

TEST_F(EngineSourceTest, TheSourceOfASwitchedOffTestDriveOffersNothingAndNeverApplies) {
  auto texts = screen_testing::shippedTexts("en");
  // A trial runs on the fixture's own engine meanwhile, so the empty answers below come from the
  // switched-off engine and not from the lack of a trial.
  runTrialOn();
  auto off = NopayEngineLocationSource::create({.engine = std::make_shared<NopayEngineOff>()});
  EXPECT_TRUE(off->countries().empty());
  EXPECT_FALSE(off->currentId());
  // The switched-off engine's view still counts 2 switches, as the hint below shows, so canSwitch
  // is true. canFindBest needs an option to measure as well and is therefore false.
  EXPECT_TRUE(off->canSwitch());
  EXPECT_FALSE(off->canFindBest());
  EXPECT_EQ(off->hint(*texts), "2 location changes left.");
  EXPECT_FALSE(off->waitMessage(*texts));
  EXPECT_FALSE(await(off->apply("c-waw", page()).future()));
  // These requests belong to the running engine, so an empty list shows that the apply did not
  // reach it either.
  EXPECT_TRUE(switchRequests.empty());
}

}  // namespace
}  // namespace korvel::app
