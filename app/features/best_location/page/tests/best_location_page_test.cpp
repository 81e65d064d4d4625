/*
 * Drives the page as a user would, with a fake probe, fake downloads and a setup that the test
 * completes by hand, and checks which keyed widgets are shown. Most tests open the page, complete
 * the setup, tap start and run to the end, then look at the controller's phase or at the callbacks
 * the fixture recorded in taken. Because the setup and the home country finish when the test says
 * so, the order in which they arrive relative to the run, a retry or a new controller can be
 * chosen freely.
 */
#include "app/features/best_location/page/best_location_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/features/best_location/page/tests/page_fixture.h"
#include "app/features/best_location/pair/pair_view.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/log/capture.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"

namespace korvel::app {
namespace {

using namespace page_testing;
namespace find = ui::find;

// Keys missing from this map are shown as the key itself, which is why tests look for texts such
// as "speed_point_busy".
std::shared_ptr<const toolkit::l10n::Localizations> texts() {
  return widget_testing::texts({{"best_location_start", "Find the best location"},
                                {"speed_start", "Measure latency and speed"},
                                {"speed_stopping", "Stopping…"},
                                {"best_location_progress", "{done} of {total}"}});
}

// The members depend on their order: the scope needs the tester's executor and the fixture needs
// the tester. The log capture comes first, so it is destroyed last and still covers the teardown
// of the others.
class BestLocationPageTest : public ::testing::Test {
 protected:

  log::ScopedLogCapture logs;
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 2600}, .fonts = ui::text_testing::testFontRegistry()}};
  async::Executor::Scope scope{tester.executor()};
  PageFixture f{tester, texts()};

  BestLocationPhase phase() const { return f.controller->phase(); }
  // The vertical position of a control, to check the order of rows.
  double top(const std::string& name) { return tester.getRect(find::byKey(key(name))).top; }
  // Sets the mode on the page directly, so it works whatever mode was shown before. The assertion
  // at the end leaves this helper but not the calling test, which goes on after a failure here.
  void measureToResults(BestLocationMode mode = BestLocationMode::single, BestLocationSetup setup = {}) {
    f.open();
    f.completeSetup(std::move(setup));
    f.page().setMode(mode);
    f.settle();
    f.tapKey(BestLocationPage::kStartKey);
    f.runToEnd();
    ASSERT_EQ(phase(), BestLocationPhase::done);
  }
};

TEST_F(BestLocationPageTest, EachPhaseShowsItsView) {
  f.open();
  EXPECT_TRUE(f.shows(BestLocationPage::kStartKey));
  EXPECT_TRUE(f.shows(BestLocationPage::kModeSingleKey));
  EXPECT_TRUE(f.shows(BestLocationPage::kModePairKey));
  EXPECT_TRUE(f.shows(BestLocationPage::kFullSpeedKey));
  EXPECT_TRUE(f.shows(BestLocationPage::kBenefitsKey));
  EXPECT_TRUE(f.shows(BestLocationPage::kPreparingKey)) << "the setup is still pending";

  // Starting does not wait for the setup: the run begins, and even ends, while the setup is still
  // pending.
  f.tapKey(BestLocationPage::kStartKey);
  EXPECT_EQ(phase(), BestLocationPhase::measuring);
  EXPECT_TRUE(f.shows(BestLocationPage::kProgressKey));
  EXPECT_FALSE(f.shows(BestLocationPage::kStartKey));

  f.runToEnd();
  ASSERT_EQ(phase(), BestLocationPhase::done);
  EXPECT_TRUE(f.shows(BestLocationPage::kPreparingKey)) << "done without a setup: the preparing view";
  EXPECT_FALSE(f.shows(BestLocationPage::kChoiceKeyPrefix + std::string("fra-1")));
  EXPECT_FALSE(f.shows(PairView::kTakeKey));

  f.completeSetup();
  EXPECT_FALSE(f.shows(BestLocationPage::kPreparingKey));
  EXPECT_TRUE(f.shows(PairView::kEntryKey)) << "no remembered mode: pair mode";

  // Changing the mode after the run swaps the view over the same results; nothing is measured
  // again for it.
  f.page().setMode(BestLocationMode::single);
  f.settle();
  EXPECT_TRUE(f.shows(BestLocationPage::kChoiceKeyPrefix + std::string("fra-1")));
  EXPECT_TRUE(f.shows(BestLocationPage::kRetryKey));
}

TEST_F(BestLocationPageTest, NothingAnsweringShowsTheFailureViewWithItsRemeasureLink) {
  // With no latencies the fake probe gets no answers, so the run ends as failed instead of done.
  f.latencies.clear();
  f.open();
  f.completeSetup();
  f.tapKey(BestLocationPage::kStartKey);
  f.runToEnd();
  EXPECT_EQ(phase(), BestLocationPhase::failed);
  EXPECT_TRUE(f.shows(BestLocationPage::kRetryKey));
  EXPECT_FALSE(f.shows(BestLocationPage::kStartKey));
}

TEST_F(BestLocationPageTest, StartReusesFreshLatenciesAndTheRemeasureLinkMeasuresAgain) {
  measureToResults();
  EXPECT_EQ(f.probe->measured.size(), 7u);
  // A second run from the intro's start takes what the first one measured moments ago.
  f.controller->cancel();
  f.settle();
  ASSERT_TRUE(f.shows(BestLocationPage::kStartKey));
  // Emptied so that the check below proves the second run probed nothing, not just that it added
  // no new locations.
  f.probe->measured.clear();
  f.tapKey(BestLocationPage::kStartKey);
  f.runToEnd();
  EXPECT_EQ(f.controller->reused(), 7);
  EXPECT_TRUE(f.probe->measured.empty());

  f.tapKey(BestLocationPage::kRetryKey);
  f.runToEnd();
  EXPECT_EQ(f.controller->reused(), 0) << "the re-measure link never reuses";
  EXPECT_EQ(f.probe->measured.size(), 7u);
}

TEST_F(BestLocationPageTest, TheModeStartsAsPairAndIsRememberedByTheController) {
  f.open();
  EXPECT_EQ(f.page().mode(), BestLocationMode::entryAndExit);
  f.tapKey(BestLocationPage::kModeSingleKey);
  EXPECT_EQ(f.page().mode(), BestLocationMode::single);
  EXPECT_EQ(f.controller->mode(), BestLocationMode::single);

  // Leaving and reopening builds a new page state, so the mode found afterwards can only have come
  // from the controller.
  f.navigator().pop();
  f.settle();
  ASSERT_FALSE(f.pageShown());
  f.open();  // the same controller
  EXPECT_EQ(f.page().mode(), BestLocationMode::single);
}

TEST_F(BestLocationPageTest, TheStartButtonFollowsTheDownloadSpeedOption) {
  f.open();
  // The button shows its text in capitals, so the search uses the upper-case form of the
  // translation.
  EXPECT_EQ(find::text("FIND THE BEST LOCATION").count(), 1u);
  f.tapKey(BestLocationPage::kFullSpeedKey);
  EXPECT_TRUE(f.controller->fullCheck());
  EXPECT_EQ(find::text("MEASURE LATENCY AND SPEED").count(), 1u);
}

TEST_F(BestLocationPageTest, TheDownloadProgressShowsFiguresAndItsCancelGoesBackToTheIntro) {
  f.open();
  f.completeSetup();
  f.tapKey(BestLocationPage::kFullSpeedKey);
  f.tapKey(BestLocationPage::kStartKey);
  f.pumpUntil([&] { return f.controller->downloadStage().has_value(); });
  f.settle();
  EXPECT_TRUE(f.shows(BestLocationPage::kCancelSpeedKey));
  EXPECT_FALSE(f.shows(BestLocationPage::kProgressKey)) << "the download progress replaces the latency view";
  // The figures follow from 32 MiB in 4.5 s: 33554432 * 8 / 4500000 is 59.65, shown as 59.7, and
  // the seconds are cut to 4.
  EXPECT_EQ(find::text("59.7 speed_unit").count(), 1u);
  EXPECT_EQ(find::text("32.0 MiB · 4 s").count(), 1u);
  const auto& bar = tester.widget<ui::LinearProgressIndicator>(find::byKey(key("best-location-speed-bar")));
  ASSERT_TRUE(bar.props.value.has_value());
  // The bar is measured against the full size of 62 MiB: 32 / 62 is 0.516.
  EXPECT_NEAR(*bar.props.value, 0.516, 0.001);

  // Tapped and pumped by hand because settling would let the cancelled run finish, and the short
  // "stopping" state checked next would be missed.
  tester.tap(find::byKey(key(BestLocationPage::kCancelSpeedKey)));
  tester.pump();
  EXPECT_EQ(phase(), BestLocationPhase::intro);
  EXPECT_GE(f.downloads->cancels, 1);
  // The cancelled run is still winding down: the option is locked and the start reads
  // "stopping" until it has ended.
  ASSERT_TRUE(f.controller->running().has_value());
  tester.pump();
  EXPECT_TRUE(f.shows(BestLocationPage::kStartKey));
  EXPECT_EQ(find::text("STOPPING…").count(), 1u);
  // A tile without a change callback is disabled, so the option cannot be switched while the old
  // run is ending.
  EXPECT_FALSE(tester.widget<ui::CheckboxListTile>(find::byKey(key(BestLocationPage::kFullSpeedKey))).props.onChanged);
  f.settle();
  // Settling lets the old run end, after which the option is unlocked and the button returns to
  // its usual text. The option itself is still on, as the speed wording shows.
  EXPECT_FALSE(f.controller->running().has_value());
  EXPECT_EQ(find::text("MEASURE LATENCY AND SPEED").count(), 1u);
  EXPECT_TRUE(tester.widget<ui::CheckboxListTile>(find::byKey(key(BestLocationPage::kFullSpeedKey))).props.onChanged);
  EXPECT_TRUE(f.pageShown());
}

TEST_F(BestLocationPageTest, TheSpeedSummaryNamesEachFailureAndFallsBackToLatency) {
  widget_testing::Reports reports;
  // No bytes, no time and the code "busy": speedStatusOf turns this into the text
  // "speed_point_busy" and the reason "speed_busy".
  f.downloads->result = DownloadMeasurement{0, {}, std::string("busy")};
  f.downloads->delay = 1s;
  f.open();
  f.completeSetup();
  f.tapKey(BestLocationPage::kModeSingleKey);
  f.tapKey(BestLocationPage::kFullSpeedKey);
  f.tapKey(BestLocationPage::kStartKey);
  f.runToEnd();
  // Three of the seven locations get a download, so there are three failure texts and three
  // notices, but a single line saying that latency decides.
  ASSERT_EQ(f.downloads->measured.size(), 3u);
  EXPECT_TRUE(f.shows("best-location-speed-summary"));
  EXPECT_EQ(find::text("speed_point_busy").count(), 3u);
  EXPECT_EQ(find::text("speed_fallback").count(), 1u);
  EXPECT_EQ(std::count_if(reports.notices.begin(), reports.notices.end(),
                          [](const NoticeReport& n) { return n.reason == "speed_busy" && n.severity == "warning"; }),
            3);
}

TEST_F(BestLocationPageTest, TheIntroListsLatenciesMeasuredEarlier) {
  f.open();
  EXPECT_FALSE(f.shows(BestLocationPage::kEarlierKey));
  // The cache is filled by location, "par-1", while the row's key carries the package, "fr1".
  LocationRttCache::record("par-1", 55);
  f.settle();
  EXPECT_TRUE(f.shows(BestLocationPage::kEarlierKey)) << "the cache's change rebuilds the page";
  EXPECT_TRUE(f.shows(BestLocationPage::kEarlierRowKeyPrefix + std::string("fr1")));
}

TEST_F(BestLocationPageTest, AStageBeforeTheDownloadShowsASpinnerAndAnOpenBar) {
  // While waiting there is no byte count yet, so the bar has no value and the current speed is
  // left out instead of showing zero.
  f.downloads->stage = DownloadStage::waiting;
  f.open();
  f.tapKey(BestLocationPage::kFullSpeedKey);
  f.tapKey(BestLocationPage::kStartKey);
  f.pumpUntil([&] { return f.controller->downloadStage().has_value(); });
  f.settle();
  const auto& bar = tester.widget<ui::LinearProgressIndicator>(find::byKey(key("best-location-speed-bar")));
  EXPECT_FALSE(bar.props.value.has_value());
  EXPECT_FALSE(f.shows("best-location-speed-now"));
  EXPECT_EQ(find::text("speed_waiting").count(), 1u);
}

// Covers the order of the rows, the owned offer above them and the two kinds of tap. The page
// stays open after the first tap, which lets the second one be made on the same results.
TEST_F(BestLocationPageTest, SingleResultsListTheBestAbroadInOrderWithTheOwnedCard) {
  measureToResults(BestLocationMode::single, {.ownedPackageIds = {"nl1"}});
  // Abroad, one per country: de1 40, fr1 60, us1 65; Russia (the client's) never, de2 is
  // Germany again.
  const std::vector<std::string> rows = {"fra-1", "par-1", "nyc-1"};
  // Asserted before positions are compared, since top() needs the widget to exist.
  for (const std::string& row : rows) ASSERT_TRUE(f.shows(BestLocationPage::kChoiceKeyPrefix + row)) << row;
  EXPECT_FALSE(f.shows(BestLocationPage::kChoiceKeyPrefix + std::string("mow-1")));
  EXPECT_FALSE(f.shows(BestLocationPage::kChoiceKeyPrefix + std::string("ber-1")));
  EXPECT_LT(top("best-location-choice-fra-1"), top("best-location-choice-par-1"));
  EXPECT_LT(top("best-location-choice-par-1"), top("best-location-choice-nyc-1"));
  EXPECT_EQ(find::text("best_location_fastest").count(), 1u);

  // nl1 at 70 ms is within 40 ms of the best: offered above the rows.
  ASSERT_TRUE(f.shows(BestLocationPage::kOwnedFitKey));
  EXPECT_LT(top(BestLocationPage::kOwnedFitKey), top("best-location-choice-fra-1"));
  f.tapKey(BestLocationPage::kUseOwnedKey);
  ASSERT_EQ(f.taken.size(), 1u);
  // The card's button reports an owned location, while the row tapped next is not owned and
  // reports pickNew. The recorded id is the package, not the location in the row's key.
  EXPECT_EQ(f.taken[0].callback, "useOwned");
  EXPECT_EQ(f.taken[0].packageId, "nl1");

  f.tapKey(BestLocationPage::kChoiceKeyPrefix + std::string("par-1"));
  ASSERT_EQ(f.taken.size(), 2u);
  EXPECT_EQ(f.taken[1].callback, "pickNew");
  EXPECT_EQ(f.taken[1].packageId, "fr1");
  EXPECT_TRUE(f.pageShown()) << "the page never closes itself";
  EXPECT_TRUE(f.navigator().canPop());
}

TEST_F(BestLocationPageTest, AnOwnedLocationAmongTheBestIsUsedFromItsRow) {
  // At 60 ms fr1 is second in the list, so it is marked in its own row and the separate card would
  // only repeat it.
  measureToResults(BestLocationMode::single, {.ownedPackageIds = {"fr1"}});
  EXPECT_FALSE(f.shows(BestLocationPage::kOwnedFitKey)) << "already listed";
  EXPECT_EQ(find::text("best_location_already_yours").count(), 1u);
  f.tapKey(BestLocationPage::kChoiceKeyPrefix + std::string("par-1"));
  ASSERT_EQ(f.taken.size(), 1u);
  EXPECT_EQ(f.taken[0].callback, "useOwned");
  EXPECT_EQ(f.taken[0].packageId, "fr1");
}

TEST_F(BestLocationPageTest, OnlyTheClientCountryAnsweringShowsThePairView) {
  // The client's own country is never listed abroad, so single mode would have no rows; the page
  // shows the pair view although the mode is still single. The run counts as done, not failed,
  // because one location answered.
  f.latencies = {{"ru1", 12}};
  measureToResults(BestLocationMode::single);
  EXPECT_TRUE(f.shows(PairView::kEntryKey));
  EXPECT_FALSE(f.shows(BestLocationPage::kSwitchToPairKey));
}

TEST_F(BestLocationPageTest, CallbacksCarryTheHomeDirectFlagAsItIsAtTheTap) {
  f.open();
  // The name differs from the catalogue's on purpose, to show which of the two the page ends up
  // with.
  f.completeHome(DirectCountry{.code = "fi", .name = "Suomi"});
  f.completeSetup();
  // The catalogue names the home country.
  ASSERT_TRUE(f.page().home().has_value());
  EXPECT_EQ(f.page().home()->name, "Finland");
  EXPECT_TRUE(f.shows(BestLocationPage::kHomeDirectKey));
  f.tapKey(BestLocationPage::kHomeDirectKey);  // the card toggles: off
  EXPECT_FALSE(f.page().homeDirect());
  f.tapKey(BestLocationPage::kModeSingleKey);
  f.tapKey(BestLocationPage::kStartKey);
  f.runToEnd();

  EXPECT_TRUE(f.shows(BestLocationPage::kHomeDirectNoteKey));
  // The same row is tapped before and after the switch. The recorded values differ, so the flag is
  // read at the tap and not fixed when the row is built or the run starts.
  f.tapKey(BestLocationPage::kChoiceKeyPrefix + std::string("fra-1"));
  f.tapKey(BestLocationPage::kHomeDirectNoteSwitchKey);  // on again
  f.tapKey(BestLocationPage::kChoiceKeyPrefix + std::string("fra-1"));
  ASSERT_EQ(f.taken.size(), 2u);
  EXPECT_FALSE(f.taken[0].homeDirect);
  EXPECT_TRUE(f.taken[1].homeDirect);
}

TEST_F(BestLocationPageTest, AHomeCountryOutsideTheCatalogueKeepsItsNameAndDrawsTheDirectExit) {
  f.open();
  // Here the home country arrives with the setup instead of through the separate home lookup, and
  // "jp" has no catalogue entry to take a name from.
  f.completeSetup({.homeCountry = DirectCountry{.code = "jp", .name = "Japan"}});
  ASSERT_TRUE(f.page().home().has_value());
  EXPECT_EQ(f.page().home()->name, "Japan");
  ASSERT_EQ(f.page().mode(), BestLocationMode::entryAndExit);
  EXPECT_EQ(find::text("best_location_diagram_direct").count(), 1u) << "three exit lines";
  // Switching home-direct off removes the direct line from the diagram and leaves the two exits.
  f.tapKey(BestLocationPage::kHomeDirectSwitchKey);
  EXPECT_FALSE(f.page().homeDirect());
  EXPECT_EQ(find::text("best_location_diagram_direct").count(), 0u) << "two exit lines";
  EXPECT_EQ(find::text("best_location_diagram_exit1").count(), 1u);
  EXPECT_EQ(find::text("best_location_diagram_exit2").count(), 1u);
}

TEST_F(BestLocationPageTest, WithoutAHomeCountryNoCardNoNoteAndNoHomeDirect) {
  measureToResults(BestLocationMode::single);
  f.completeHome(std::nullopt);
  // The switch keeps its default of on, yet the callback below gets false: without a home country
  // the stored setting has no effect.
  EXPECT_TRUE(f.page().homeDirect());
  EXPECT_FALSE(f.shows(BestLocationPage::kHomeDirectNoteKey));
  f.tapKey(BestLocationPage::kChoiceKeyPrefix + std::string("fra-1"));
  ASSERT_EQ(f.taken.size(), 1u);
  EXPECT_FALSE(f.taken[0].homeDirect);
}

TEST_F(BestLocationPageTest, AControllerNoLongerCurrentHidesTheHomeAndDropsLateResults) {
  f.open();
  f.completeHome(DirectCountry{.code = "fi", .name = "Finland"});
  ASSERT_TRUE(f.shows(BestLocationPage::kHomeDirectKey));
  f.current = false;
  // Makes the page look at the changed flag again. From here it treats its controller as outdated,
  // so the home card goes and results that arrive late are ignored.
  f.page().changed();
  f.settle();
  EXPECT_FALSE(f.shows(BestLocationPage::kHomeDirectKey));
  EXPECT_FALSE(f.page().homeDirectOn());
  f.completeSetup({.ownedPackageIds = {"de1"}});
  EXPECT_TRUE(f.page().preparing()) << "dropped";
  f.page().retrySetup();
  EXPECT_EQ(f.setupRetries, 0) << "the retry does nothing";
}

TEST_F(BestLocationPageTest, ThePairViewHandsTheRouteWithTheFlagOfTheTap) {
  f.open();
  f.completeHome(DirectCountry{.code = "fi", .name = "Finland"});
  f.completeSetup();
  f.tapKey(BestLocationPage::kStartKey);
  f.runToEnd();
  ASSERT_TRUE(f.shows(PairView::kTakeKey));
  // Switched off just before the route is taken, so the pair callback has to carry the new value.
  f.tapKey(BestLocationPage::kHomeDirectNoteSwitchKey);
  f.tapKey(PairView::kTakeKey);
  ASSERT_EQ(f.taken.size(), 1u);
  EXPECT_EQ(f.taken[0].callback, "pair");
  EXPECT_FALSE(f.taken[0].homeDirect);
  EXPECT_TRUE(f.pageShown());
}

TEST_F(BestLocationPageTest, AFailedSetupOffersARetryAndALateOlderResultIsDropped) {
  widget_testing::Reports reports;
  f.open();
  // Completes the operation through a copy of the completer, which shares its state with the one
  // the page is waiting on.
  async::Completer<BestLocationSetup> first = f.setupDone;
  first.completeError(std::make_exception_ptr(std::runtime_error("services timed out")));
  f.settle();
  EXPECT_TRUE(f.page().setupFailed());
  ASSERT_TRUE(f.shows(BestLocationPage::kSetupRetryKey));
  EXPECT_EQ(std::count_if(reports.notices.begin(), reports.notices.end(),
                          [](const NoticeReport& n) { return n.reason == "best_location_setup_failed"; }),
            1);

  // One tap restarts both lookups, the setup and the home country, and clears the failure at once,
  // so the page is back to preparing before any answer arrives.
  f.tapKey(BestLocationPage::kSetupRetryKey);
  EXPECT_EQ(f.setupRetries, 1);
  EXPECT_EQ(f.homeReloads, 1);
  EXPECT_FALSE(f.page().setupFailed());
  EXPECT_TRUE(f.page().preparing());
  f.completeSetup({.ownedPackageIds = {"de1"}});
  ASSERT_TRUE(f.page().setup().has_value());
  EXPECT_EQ(f.page().owned(), (std::set<std::string>{"de1"}));
  EXPECT_FALSE(f.shows(BestLocationPage::kPreparingKey));
}

TEST_F(BestLocationPageTest, AnEarlierSetupCompletingAfterTheRetryIsDropped) {
  f.open();
  // Kept before the retry, since the fixture then holds the completer of the new operation and the
  // old one could no longer be reached.
  async::Completer<BestLocationSetup> first = f.setupDone;
  // The retry needs a failure line; a pending first operation stays pending meanwhile.
  f.page().retrySetup();
  f.settle();
  first.complete(BestLocationSetup{.ownedPackageIds = {"old"}});
  f.settle();
  EXPECT_TRUE(f.page().preparing()) << "the older operation's result is not current";
  f.completeSetup({.ownedPackageIds = {"new"}});
  EXPECT_EQ(f.page().owned(), (std::set<std::string>{"new"}));
}

TEST_F(BestLocationPageTest, ANewControllerDropsWhatWasPendingForTheOldOne) {
  f.open();
  async::Completer<BestLocationSetup> old = f.setupDone;
  f.page().setHomeDirect(false);
  std::shared_ptr<BestLocationController> oldController = f.controller;
  f.controller = f.makeController();
  // The controller and the completer are replaced before the host rebuilds, because the rebuild
  // hands the page its new props and starts the new setup.
  f.setupDone = async::Completer<BestLocationSetup>(tester.executor());
  f.host().setState([&] { f.host().props = f.props(); });
  f.settle();
  // The switch was turned off under the old controller; a new controller resets it to on.
  EXPECT_TRUE(f.page().homeDirect()) << "starts afresh";
  // The old setup finishing now must not end the preparing state or supply the owned set.
  old.complete(BestLocationSetup{.ownedPackageIds = {"old"}});
  f.settle();
  EXPECT_TRUE(f.page().preparing());
  f.completeSetup({.ownedPackageIds = {"new"}});
  EXPECT_EQ(f.page().owned(), (std::set<std::string>{"new"}));
  // The start reaches the new controller alone; the old one stays in its intro phase.
  f.tapKey(BestLocationPage::kStartKey);
  EXPECT_EQ(f.controller->phase(), BestLocationPhase::measuring);
  EXPECT_EQ(oldController->phase(), BestLocationPhase::intro);
  // The fixture now holds the new controller, so the replaced one is disposed of here.
  oldController->dispose();
}

TEST_F(BestLocationPageTest, ClosingWhileMeasuringCancelsAndTheGateFollowsThePage) {
  f.open();
  // The gate counts open pages, not runs: it is already 1 before the start is tapped and returns
  // to 0 on closing.
  EXPECT_EQ(SpeedTestGate::openBestLocationCount(), 1);
  f.tapKey(BestLocationPage::kStartKey);
  ASSERT_EQ(phase(), BestLocationPhase::measuring);
  f.navigator().pop();
  f.settle();
  EXPECT_FALSE(f.pageShown());
  // Closing the page cancels the run, which puts the controller, still held by the fixture, back
  // to the intro.
  EXPECT_EQ(phase(), BestLocationPhase::intro);
  EXPECT_EQ(SpeedTestGate::openBestLocationCount(), 0);
}

// The counterpart of closing during a run: once done there is nothing to cancel, so the phase and
// the entries stay with the controller for the next opening.
TEST_F(BestLocationPageTest, ClosingAfterTheResultsKeepsThem) {
  measureToResults();
  f.navigator().pop();
  f.settle();
  EXPECT_EQ(phase(), BestLocationPhase::done);
  EXPECT_FALSE(f.controller->outcome().entries.empty());
}

}  // namespace
}  // namespace korvel::app
