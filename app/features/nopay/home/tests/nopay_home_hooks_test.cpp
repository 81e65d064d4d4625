/*
 * Drives NopayHomeHooks with a scripted page: the engine is a ViewEngine whose view the test sets,
 * and the page's callbacks only record what they were asked. A test either writes the engine's
 * shown view and queries the hooks, which read it on the spot, or calls show() to announce a
 * change, which reaches the hooks only while they are attached. Attaching also registers with
 * NopayTraySource, and one test swaps the engine in the Nopay holder. Both are static state shared
 * by the whole program, so each test that attaches also detaches.
 */
#include "app/features/nopay/home/nopay_home_hooks.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/features/nopay/home/tests/view_engine.h"
#include "app/features/nopay/root/nopay.h"
#include "platform/toolkit/l10n/translations.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;
using Stage = NopayHomeStage;
using Look = NopayTunnelLook;

using home_testing::ViewEngine;

NopayHomeView viewAt(Stage stage, bool signedIn = false) {
  NopayHomeView v;
  v.stage = stage;
  v.signedIn = signedIn;
  return v;
}

// The lambdas from inputs() capture this page, so it must outlive the hooks built from them. Tests
// declare the page first, and the hooks are then destroyed before it.
struct Page {
  std::shared_ptr<ViewEngine> engine = std::make_shared<ViewEngine>();
  bool signedIn = false;
  bool mounted = true;
  int rebuilds = 0;
  std::vector<bool> signIns;
  int own = 0;
  // Work queued for after a frame waits here until a test calls it. A test that attaches but never
  // runs the queue therefore sees no build and no refresh.
  std::vector<std::function<void()>> frames;
  std::vector<std::string> builds;

  NopayHomeHooks::Inputs inputs() {
    NopayHomeHooks::Inputs in;
    in.engine = [this] { return engine; };
    in.signedIn = [this] { return signedIn; };
    in.mounted = [this] { return mounted; };
    in.rebuild = [this] { ++rebuilds; };
    in.callbacks.openSignIn = [this](bool signUp) { signIns.push_back(signUp); };
    in.callbacks.ownServiceCount = [this] { return own; };
    in.afterFrame = [this](std::function<void()> run) { frames.push_back(std::move(run)); };
    // The future is ready at once and carries the page's own engine, so whatever follows the build
    // has already run when the frame callback returns.
    in.ensure = [this](std::string lang) {
      builds.push_back(lang);
      return async::makeReadyFuture(std::shared_ptr<NopayEngine>(engine));
    };
    return in;
  }
};

TEST(NopayHomeHooksTest, WithTheOffEngineTheHomePageKeepsItsOwnRingBannersAndTray) {
  NopayHomeHooks hooks;
  hooks.attach();
  EXPECT_FALSE(hooks.active());
  EXPECT_FALSE(hooks.hidesBanners());
  EXPECT_FALSE(hooks.ringLook());
  EXPECT_FALSE(hooks.ringTapped());
  EXPECT_FALSE(hooks.cardVisible());
  EXPECT_FALSE(hooks.guestRowHeight());
  EXPECT_FALSE(hooks.guestSheet(56, 24, 699, 0, 400));
  // The room of 100 would be too little beside a card, but no card is visible here, so the line
  // stays.
  EXPECT_TRUE(hooks.connectingLine(100.0));
  // Being attached and having lines are separate: the source is registered, yet the off engine
  // gives the tray nothing to show.
  EXPECT_TRUE(NopayTraySource::attached());
  EXPECT_FALSE(NopayTraySource::current());
  hooks.detach();
  EXPECT_FALSE(NopayTraySource::attached());
}

TEST(NopayHomeHooksTest, StageRulesForTheRingCardAndGuestRow) {
  // The active column is checked three times below, because hidden banners and the ring's look
  // follow it. Taking the ring's tap is a rule of its own: a guest offer and the failed stages
  // take the tap while the ring keeps the page's own look.
  struct Case {
    Stage stage;
    bool signedIn;
    bool active, takesRing, card, autofixRoom;
    std::optional<double> rowHeight;
  };
  // The card and the autofix room differ in one row only: the signed-in offer shows its card
  // without taking that room. The guest offer has neither, since its row of 56 stands in for the
  // card.
  const Case cases[] = {
      {Stage::hidden, false, false, false, false, false, std::nullopt},
      {Stage::offer, false, false, true, false, false, 56.0},
      {Stage::offer, true, false, false, true, false, std::nullopt},
      {Stage::picking, false, true, true, true, true, 55.0},
      {Stage::running, true, true, true, true, true, 55.0},
      {Stage::vpnOff, false, true, true, true, true, 55.0},
      {Stage::failed, false, false, true, true, true, std::nullopt},
      {Stage::offline, true, false, true, true, true, std::nullopt},
      {Stage::apiDown, false, false, true, true, true, std::nullopt},
      {Stage::returnWindow, true, false, false, true, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(nameOf(c.stage)) + (c.signedIn ? " signed in" : " guest"));
    Page page;
    page.signedIn = c.signedIn;
    NopayHomeView v = viewAt(c.stage, c.signedIn);
    // The look is set for every stage, so an empty ringLook() below comes from the stage rule and
    // not from a view without a look.
    v.look = Look::connected;
    page.engine->shown = v;
    NopayHomeHooks hooks(page.inputs());
    EXPECT_EQ(hooks.active(), c.active);
    EXPECT_EQ(hooks.hidesBanners(), c.active);
    EXPECT_EQ(hooks.ringLook(), c.active ? std::optional(Look::connected) : std::nullopt);
    EXPECT_EQ(hooks.ringTapped(), c.takesRing);
    EXPECT_EQ(hooks.cardVisible(), c.card);
    EXPECT_EQ(hooks.takesAutofixRoom(), c.autofixRoom);
    EXPECT_EQ(hooks.guestRowHeight(), c.rowHeight);
  }
}

// A plain guest offer hides the card, as the stage table above shows. Either problem alone brings
// it back.
TEST(NopayHomeHooksTest, AGuestOfferWithAPermissionProblemShowsTheCard) {
  Page page;
  NopayHomeView v = viewAt(Stage::offer);
  v.permissionDenied = true;
  page.engine->shown = v;
  NopayHomeHooks hooks(page.inputs());
  EXPECT_TRUE(hooks.cardVisible());
  // Clearing the first flag leaves the second check resting on sysextIssue alone. The view is
  // assigned without show(), so the hooks must read the engine again and not keep a copy.
  v.permissionDenied = false;
  v.sysextIssue = "sysext_approval";
  page.engine->shown = v;
  EXPECT_TRUE(hooks.cardVisible());
}

// The same stage gives 55 without localDirect, so a layout that assumes one height for the running
// row would be 3 short here.
TEST(NopayHomeHooksTest, ARunningDirectRouteRowIsTaller) {
  Page page;
  NopayHomeView v = viewAt(Stage::running);
  v.localDirect = true;
  page.engine->shown = v;
  NopayHomeHooks hooks(page.inputs());
  EXPECT_EQ(hooks.guestRowHeight(), 58.0);
}

TEST(NopayHomeHooksTest, ConnectingLineGivesWayToAVisibleCardInLittleRoom) {
  struct Case {
    Stage stage;
    std::optional<double> room;
    bool line;
  };
  // The limit of 120 belongs to the side that hides the line: 120.0 hides it, 120.5 shows it.
  // Unknown room counts as enough, and with no card on the page even 40 keeps the line.
  const Case cases[] = {
      {Stage::running, 120.0, false}, {Stage::running, 120.5, true}, {Stage::running, 40.0, false},
      {Stage::running, std::nullopt, true}, {Stage::hidden, 40.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(nameOf(c.stage)) + " " + (c.room ? std::to_string(*c.room) : "none"));
    Page page;
    page.engine->shown = viewAt(c.stage, true);
    NopayHomeHooks hooks(page.inputs());
    EXPECT_EQ(hooks.connectingLine(c.room), c.line);
  }
}

TEST(NopayHomeHooksTest, GuestSheetLayout) {
  Page page;
  page.engine->shown = viewAt(Stage::offer);
  NopayHomeHooks hooks(page.inputs());

  // Compact: the row's own room (10 + 56 + 8) exceeds the padding.
  const std::optional<NopayGuestSheet> compact = hooks.guestSheet(56, 24, 699, 0, 9999);
  ASSERT_TRUE(compact);
  // The 74 is the row's room, which wins over the padding of 24 at the top. The sum is 156.7, so
  // the sheet takes about 0.224 of 699.
  EXPECT_DOUBLE_EQ(compact->fraction, (2.7 + 74 + 56 + 24) / 699);
  EXPECT_DOUBLE_EQ(compact->top, 10);
  EXPECT_DOUBLE_EQ(compact->bottom, 24);
  EXPECT_DOUBLE_EQ(compact->gap, 8);

  // Tall: the larger gap and base; a padding above the row's room takes its place.
  const std::optional<NopayGuestSheet> tall = hooks.guestSheet(124, 100, 900, 20, 0);
  ASSERT_TRUE(tall);
  EXPECT_DOUBLE_EQ(tall->fraction, (2.7 + 100 + 124 + 100 + 20) / 900);
  // Here the padding of 100 is larger than the row's room, so it is used above as well as below.
  // Taking off the row's 56 and the gap of 12 leaves a top of 32.
  EXPECT_DOUBLE_EQ(tall->top, 100 - 56 - 12);
  EXPECT_DOUBLE_EQ(tall->gap, 12);

  // The fraction stays within 0.12 and 1.
  EXPECT_DOUBLE_EQ(hooks.guestSheet(0, 0, 100000, 0, 0)->fraction, 0.12);
  // The content of 500 is already more than the height of 300, so the unclamped fraction would be
  // above 1.
  EXPECT_DOUBLE_EQ(hooks.guestSheet(500, 24, 300, 0, 0)->fraction, 1.0);
}

TEST(NopayHomeHooksTest, MeasuredHeightsRebuildOnlyWhenTheyMoveMoreThanHalfAPixel) {
  Page page;
  page.engine->shown = viewAt(Stage::offer);
  NopayHomeHooks hooks(page.inputs());

  hooks.guestRowMeasured(60);
  EXPECT_EQ(page.rebuilds, 1);
  EXPECT_EQ(hooks.guestRowHeight(), 60.0);
  // A move of exactly 0.5 is ignored, and the kept height stays 60. The next report of 61.1 is 1.1
  // away from that and counts. Without such a tolerance, a row that reports its height after each
  // rebuild could keep the page rebuilding over rounding.
  hooks.guestRowMeasured(60.5);
  EXPECT_EQ(page.rebuilds, 1);
  EXPECT_EQ(hooks.guestRowHeight(), 60.0);
  hooks.guestRowMeasured(61.1);
  EXPECT_EQ(page.rebuilds, 2);

  // Card heights are kept per compact flag: the first compact report is new.
  hooks.cardMeasured(200);
  hooks.cardMeasured(200.4);
  EXPECT_EQ(page.rebuilds, 3);
  // From here on the reports go to the compact height, which has no value yet. The same 200 that
  // was already known therefore causes a rebuild.
  hooks.markCompact();
  hooks.cardMeasured(200);
  EXPECT_EQ(page.rebuilds, 4);
}

TEST(NopayHomeHooksTest, GuestRingWithoutAnOfferOpensSignUp) {
  struct Case {
    const char* name;
    bool signedIn, mounted;
    Stage stage;
    // One entry per call to openSignIn, holding its signUp flag: {true} means sign-up was opened
    // once, {} that it was not opened.
    std::vector<bool> signIns;
  };
  const Case cases[] = {
      {"guest, no test drive", false, true, Stage::hidden, {true}},
      {"signed in", true, true, Stage::hidden, {}},
      {"page gone", false, false, Stage::hidden, {}},
      // The ring belongs to the test drive's offer: its flow handles the tap, not sign-up.
      {"guest offer", false, true, Stage::offer, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    page.signedIn = c.signedIn;
    page.mounted = c.mounted;
    // The view keeps signedIn false even in the signed-in case, so that case rests on the page's
    // own signedIn input.
    page.engine->shown = viewAt(c.stage);
    NopayHomeHooks hooks(page.inputs());
    const async::Future<void> done = hooks.guestRing();
    ASSERT_TRUE(done.isReady());
    done.value();
    EXPECT_EQ(page.signIns, c.signIns);
    EXPECT_FALSE(hooks.ringLook());
  }
}

TEST(NopayHomeHooksTest, RefreshTellsTheEngineTheSignInStateReadAtTheTime) {
  Page page;
  NopayHomeHooks hooks(page.inputs());
  hooks.refresh().value();
  page.signedIn = true;
  hooks.refresh().value();
  // Resuming refreshes too, which gives the third entry. The change from false to true shows that
  // the state is asked for on each call and not stored when the hooks are built.
  hooks.resumed();
  EXPECT_EQ(page.engine->refreshes, (std::vector<bool>{false, true, true}));
}

TEST(NopayHomeHooksTest, EngineChangesRebuildThePageOnlyWhileAttached) {
  Page page;
  NopayHomeHooks hooks(page.inputs());
  hooks.attach();
  // Attaching twice must not listen twice, or the single change below would count as two rebuilds.
  // One detach is enough to end both.
  hooks.attach();
  page.engine->show(viewAt(Stage::running));
  EXPECT_EQ(page.rebuilds, 1);
  hooks.detach();
  page.engine->show(viewAt(Stage::hidden));
  EXPECT_EQ(page.rebuilds, 1);
}

TEST(NopayHomeHooksTest, TrayLinesFollowTheEngineWhileAttached) {
  Page page;
  const toolkit::l10n::Translations en =
      toolkit::l10n::Translations::parse(R"({"row_entry": "Entry: {city}", "tray_status": "Free · {minutes} min left"})");
  const auto texts = std::make_shared<const toolkit::l10n::Localizations>(toolkit::l10n::Locale("en"), en,
                                                                         toolkit::l10n::Locale("en"), en);
  NopayHomeHooks::Inputs in = page.inputs();
  in.texts = [texts] { return texts; };
  NopayHomeHooks hooks(std::move(in));
  hooks.attach();

  NopayHomeView v = viewAt(Stage::running);
  v.look = Look::connected;
  v.exit = {.country = "DE", .countryName = "Germany", .cityName = "Frankfurt"};
  v.entry = NopayPlace{.country = "PL", .countryName = "Poland", .cityName = "Warsaw"};
  // Minutes are rounded up: 61 seconds is just over one minute and reads as 2 min left.
  v.remainingSeconds = 61;
  page.engine->show(v);

  std::optional<NopayTrayLines> lines = NopayTraySource::current();
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->location, "Germany \u00B7 Frankfurt \u00B7 Entry: Warsaw");
  EXPECT_EQ(lines->statusLabel, "Free · 2 min left");
  ASSERT_TRUE(lines->turnOff);
  lines->turnOff().value();
  EXPECT_EQ(page.engine->turnOffs, 1);

  // Turned off: the lines stay, without a status or a turn-off of their own.
  v.stage = Stage::vpnOff;
  v.look = Look::idle;
  page.engine->show(v);
  lines = NopayTraySource::current();
  ASSERT_TRUE(lines);
  EXPECT_FALSE(lines->statusLabel);
  EXPECT_FALSE(lines->turnOff);

  // An offer has no tunnel to report, so the lines go away although the hooks are still attached.
  page.engine->show(viewAt(Stage::offer));
  EXPECT_FALSE(NopayTraySource::current());
  hooks.detach();
  EXPECT_FALSE(NopayTraySource::attached());
}

// Without an engine of their own the hooks follow the holder: the off engine first, the live
// one once it is set, and they listen to the new engine from then on.
TEST(NopayHomeHooksTest, TheHooksFollowTheHoldersEngine) {
  // Starts from the off engine, whatever an earlier test left in the holder.
  Nopay::reset();
  Page page;
  NopayHomeHooks::Inputs in = page.inputs();
  in.engine = nullptr;
  NopayHomeHooks hooks(std::move(in));
  hooks.attach();
  EXPECT_FALSE(hooks.active());

  NopayHomeView v = viewAt(Stage::running);
  v.look = Look::connecting;
  // Written without show(), so the one rebuild counted below can only come from the holder's
  // change of engine.
  page.engine->shown = v;
  Nopay::setEngine(page.engine);
  EXPECT_EQ(page.rebuilds, 1) << "a new engine is a change";
  EXPECT_EQ(hooks.ringLook(), Look::connecting);
  EXPECT_TRUE(NopayTraySource::current());

  page.engine->show(viewAt(Stage::vpnOff));
  EXPECT_EQ(page.rebuilds, 2) << "the new engine's changes reach the page";

  hooks.detach();
  // Puts the off engine back for later tests that build hooks without an engine of their own. It
  // also shows that active() asks the holder again, since the page's engine is running by then.
  Nopay::reset();
  page.engine->show(viewAt(Stage::running));
  EXPECT_EQ(page.rebuilds, 2);
  EXPECT_FALSE(hooks.active());
}

// Attaching builds the test drive after the first frame, in the UI's language, and then
// refreshes the engine; a page gone by then builds nothing.
TEST(NopayHomeHooksTest, AttachBuildsTheTestDriveAfterTheFirstFrame) {
  struct Case {
    const char* name;
    std::string language;
    bool mounted;
    std::vector<std::string> builds;
    std::vector<bool> refreshes;
  };
  const Case cases[] = {
      {"german UI", "de", true, {"de"}, {false}},
      {"language unknown", "", true, {"en"}, {false}},
      {"page gone", "de", false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    NopayHomeHooks::Inputs in = page.inputs();
    in.language = [&c] { return c.language; };
    NopayHomeHooks hooks(std::move(in));
    hooks.attach();
    EXPECT_TRUE(page.builds.empty()) << "nothing is built before the frame";
    ASSERT_EQ(page.frames.size(), 1u);
    // Changed between attaching and the frame, so the queued callback has to ask again whether the
    // page is still there.
    page.mounted = c.mounted;
    page.frames[0]();
    EXPECT_EQ(page.builds, c.builds);
    EXPECT_EQ(page.engine->refreshes, c.refreshes);
    hooks.detach();
  }
}

}  // namespace
}  // namespace korvel::app

namespace korvel::app {
namespace {

TEST(NopayHomeHooksStageLogTest, EachStageIsRecordedOncePerSignInState) {
  Page page;
  NopayHomeHooks hooks(page.inputs());
  hooks.attach();
  // Flattens each record to screen/state, with "-" for a screen recorded without a state, as A4e
  // is.
  auto screens = [&] {
    std::vector<std::string> out;
    for (const auto& l : page.engine->named("nopay_screen_shown")) {
      out.push_back(l.props.value("screen", "") + "/" + l.props.value("state", "-"));
    }
    return out;
  };
  page.engine->show(viewAt(Stage::offer));
  page.engine->show(viewAt(Stage::offer));
  EXPECT_EQ(screens(), std::vector<std::string>{"A1/guest"});
  EXPECT_EQ(page.engine->named("nopay_cta_shown").size(), 1u);

  page.engine->show(viewAt(Stage::offer, true));
  page.engine->show(viewAt(Stage::running, true));
  page.engine->show(viewAt(Stage::running, true));
  // A stage is compared with the one shown just before it and not with all stages ever seen, which
  // is why A1/guest stands in the list twice.
  page.engine->show(viewAt(Stage::hidden));
  page.engine->show(viewAt(Stage::offer));
  EXPECT_EQ(screens(), (std::vector<std::string>{"A1/guest", "A1/signed_in", "A4e/-", "A1/guest"}))
      << "hidden records nothing; coming back to a stage records it again";
  hooks.detach();
}

}  // namespace
}  // namespace korvel::app
