/*
 * Checks the wording helpers, the settings entry and the status card for the phases of an update.
 * Plain tests cover failure texts, byte counts and percentages; the widget tests share a fixture
 * that resets the update flow, loads a client version of 1.2.3 build 45 and records the links
 * opened. The entry gets its state through the shared update flow, so its tests publish there,
 * while the card takes its state as a property and is shown anew for each one. Two tables list
 * what each phase must draw, and the screen tests at the end cover looks and languages.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/pages/settings/about/tests/selected_site_world.h"
#include "app/services/api/client_identity.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/services/update/update_state.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/settings/settings_colors.h"
#include "app/widgets/settings/settings_tiles.h"
#include "app/widgets/tests/widget_test_support.h"
#include "app/widgets/text_by_icon_tile.h"
#include "app/widgets/update/update_settings_tile.h"
#include "app/widgets/update/update_available_card.h"
#include "app/widgets/update/update_status_card.h"
#include "app/widgets/update/update_texts.h"
#include "lib/log/capture.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/rendering/text/render_paragraph.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/rich_text.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

// 1024 * 1024 bytes. The type matches the received and total counts, so products such as 1536 *
// kMiB are computed in 64 bits.
constexpr std::int64_t kMiB = 1048576;

// Typed on std::string to equal the keys that the widgets make from the same text.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Texts that show their arguments, so every filled-in value can be checked.
std::shared_ptr<const toolkit::l10n::Localizations> updateTexts() {
  // The wordings differ from one another, so a search for one text points to one label. The entry
  // and the card have separate texts for a download: the first shows the percentage alone, the
  // second adds the amounts.
  return widget_testing::texts({{"update_check_title", "App update"},
                                {"update_settings_version", "Version {version}"},
                                {"update_settings_subtitle_empty", "Check for a newer version"},
                                {"update_settings_checking", "Checking"},
                                {"update_settings_downloading", "Downloading {percent}%"},
                                {"update_settings_ready", "Ready"},
                                {"update_ready_vpn", "VPN drops"},
                                {"update_installing", "Installing"},
                                {"update_up_to_date", "Latest"},
                                {"update_up_to_date_detail", "{version} is newest"},
                                {"update_available_title", "Version {version} is available"},
                                {"update_available_inapp_subtitle", "Install in the app"},
                                {"update_available_dismiss", "Not now"},
                                {"update_action_update", "Update"},
                                {"update_restart", "Restart"},
                                {"update_retry", "Retry"},
                                {"update_cancel", "Cancel download"},
                                {"update_downloading_title", "Downloading {version}"},
                                {"update_downloading_starting", "Starting"},
                                {"update_downloading_progress", "{percent}% {done} of {total}"},
                                {"update_mb", "{value} MB"},
                                {"update_ready_title", "{version} ready"},
                                {"update_ready_subtitle", "Restart to finish"},
                                {"update_mac_drag", "Drag to Applications"},
                                {"update_mac_open_dmg", "Open image"},
                                {"update_error_check", "Check failed"},
                                {"update_error_download", "Download failed"},
                                {"update_error_install", "Install failed"},
                                {"update_error_uac", "Permission declined"},
                                {"update_error_disk", "Disk full"},
                                {"update_error_integrity", "Bad file"},
                                {"update_error_network", "No network"},
                                {"settings_badge_up_to_date", "Up to date"}});
}

// An offer in the given phase. Its version differs from the client's 1.2.3, so titles show "1.3.0"
// without the build. With inApp false it stands for an offer that the user has to install from a
// page.
UpdateState offered(UpdatePhase phase, bool inApp = true) {
  return UpdateState{.phase = phase,
                     .offer = UpdateOffer{.version = "1.3.0+50", .target = UpdateOfferTarget::download,
                                          .link = "https://downloads.example.test/korvel-1.3.0.exe"},
                     .installableInApp = inApp};
}

// Starts from an offer, so the failed state still knows which update it was about. Without a step
// the failed step stays unset, which is a case of its own in the table below.
UpdateState failed(UpdateFailureKind kind, std::string reason, std::optional<std::string> step) {
  UpdateState s = offered(UpdatePhase::failed);
  s.failure = UpdateFailure{.kind = kind, .reason = std::move(reason)};
  s.failedStep = std::move(step);
  return s;
}

// Takes any pair of counts, including a total of zero and more received than the total, because
// the percentage has to cope with both.
UpdateState downloading(std::int64_t received, std::int64_t total) {
  UpdateState s = offered(UpdatePhase::downloading);
  s.received = received;
  s.total = total;
  return s;
}

// Resets first, so a version loaded by an earlier test is dropped. The source captures copies, as
// it may be called after this function has returned. The load is started and not awaited: callers
// have to let the executor run, with idle(), before a widget reads the version.
void setClientVersion(std::string version, std::string build) {
  ClientIdentity::reset();
  ClientIdentity::setPackageInfoSource([version, build] {
    return toolkit::async::makeReadyFuture(PackageInfo{.version = version, .buildNumber = build});
  });
  ClientIdentity::load().ignore();
}

// One failure and the texts it leads to. The title and text are keys of the translations, not
// words, because the functions under test return keys.
struct FailureTextCase {
  UpdateFailureKind kind;
  const char* reason;
  std::optional<std::string> step;
  const char* title;
  const char* text;
};

class UpdateFailureTextTest : public ::testing::TestWithParam<FailureTextCase> {};

// The title and the text are checked side by side because they depend on different fields of the
// same state: the title on the failed step, the text on the reason and the kind.
TEST_P(UpdateFailureTextTest, FollowTheStepTheReasonAndTheKind) {
  const FailureTextCase& c = GetParam();
  const UpdateState state = failed(c.kind, c.reason, c.step);
  EXPECT_EQ(updateFailureTitle(state), c.title);
  EXPECT_EQ(updateFailureText(state.failure), c.text);
}

// The step alone decides the title, and no step reads as the download. For the text, the reason
// "uac_declined" wins over the kind: the second row is a network failure and still gives
// "update_error_uac". A reason without a text of its own, such as "exit 2", leaves the choice to
// the kind, so an install failure gives "update_error_install" for both.
INSTANTIATE_TEST_SUITE_P(
    Failures, UpdateFailureTextTest,
    ::testing::Values(
        FailureTextCase{UpdateFailureKind::install, "uac_declined", "install", "update_error_install", "update_error_uac"},
        FailureTextCase{UpdateFailureKind::network, "uac_declined", "download", "update_error_download", "update_error_uac"},
        FailureTextCase{UpdateFailureKind::install, "exit 2", "install", "update_error_install", "update_error_install"},
        FailureTextCase{UpdateFailureKind::disk, "full", "download", "update_error_download", "update_error_disk"},
        FailureTextCase{UpdateFailureKind::integrity, "sha", "download", "update_error_download", "update_error_integrity"},
        FailureTextCase{UpdateFailureKind::network, "check", "check", "update_error_check", "update_error_network"},
        FailureTextCase{UpdateFailureKind::network, "", std::nullopt, "update_error_download", "update_error_network"}));

// A state can be in the failed phase without details; the text then falls back to a key that
// exists instead of an empty string.
TEST(UpdateFailureText, WithoutAFailureIsTheNetworkText) {
  EXPECT_EQ(updateFailureText(std::nullopt), "update_error_network");
}

// The cases sit on both sides of the limit: 99.5 still has its decimal, while 100 has none. The
// last one adds 700 bytes to 1536 MiB, too little to show in the whole number.
TEST(UpdateByteCount, HasOneDecimalBelowAHundredMegabytesAndNoneFromThere) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "0.0"},          {70 * kMiB, "70.0"},  {kMiB / 2, "0.5"},          {99 * kMiB + kMiB / 2, "99.5"},
      {100 * kMiB, "100"}, {140 * kMiB, "140"},  {1536 * kMiB + 700, "1536"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(updateMegabytesValue(bytes), text) << bytes;
  // The full form puts the bare value into the translated "{value} MB", so the unit belongs to the
  // translation.
  EXPECT_EQ(updateMegabytes(*updateTexts(), 70 * kMiB), "70.0 MB");
}

// 2 of 3 is 66.67 percent and gives 66, so the value is cut and not rounded. A total of 0 gives 0
// instead of a division by zero, and 300 of 200, which would be 150, stops at 100.
TEST(UpdatePercent, IsTheWholePartClampedAndZeroWithoutASize) {
  EXPECT_EQ(updatePercent(downloading(70 * kMiB, 140 * kMiB)), 50);
  EXPECT_EQ(updatePercent(downloading(2, 3)), 66);
  EXPECT_EQ(updatePercent(downloading(500, 0)), 0);
  EXPECT_EQ(updatePercent(downloading(300, 200)), 100);
}

// Records what an outside application was asked to open.
class RecordingLauncher final : public plugins::UrlLauncher {
 public:
  toolkit::async::Future<bool> canLaunch(std::string) override { return toolkit::async::makeReadyFuture(true); }
  // Each launch succeeds, so a list with one address means that one launch was asked for.
  toolkit::async::Future<bool> launch(std::string url) override {
    opened.push_back(std::move(url));
    return toolkit::async::makeReadyFuture(true);
  }
  std::vector<std::string> opened;
};

// Common ground for the tests of the entry and the card. The update flow, client identity and link
// context are reached through static calls and outlive a test, so the constructor sets them up and
// the destructor puts them back.
class UpdateWidgetsTest : public ::testing::Test {
 protected:
  UpdateWidgetsTest() {
    AppUpdateFlow::instance().reset();
    setClientVersion("1.2.3", "45");
    // Lets the version load finish, so that the first widget built already finds 1.2.3 (45).
    tester.idle();
    KorvelOutboundLinks::setContext({.launcher = &launcher});
  }
  // The tree goes first, so no widget reacts to the resets that follow, and queued work runs while
  // the link context still points to the launcher, which is destroyed after this body.
  ~UpdateWidgetsTest() override {
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
    KorvelOutboundLinks::setContext({});
    AppUpdateFlow::instance().reset();
    ClientIdentity::reset();
  }
  // Can be called again within a test: the new child takes the place of the one before.
  void show(ui::WidgetPtr child) {
    // Straight under the texts: a navigator would keep the first page it built.
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = updateTexts(),
         .child = ui::Align::create(
             {.alignment = ui::Alignment::topCenter,
              .child = ui::Padding::create({.padding = ui::EdgeInsets::all(8), .child = std::move(child)})})}));
    tester.pump();
  }
  // The entry gets no update state here; it reads that from the shared flow, which publish
  // changes.
  void showTile() {
    show(UpdateSettingsTile::create(
        {.leadingBadge = SettingsIconBadge::create({.icon = AppIcons::systemUpdate, .color = SettingsColors::blue,
                                                    .boxSize = 34, .iconSize = 18})}));
  }
  // Writes the state straight into the flow, as if the updater had reached that phase, and draws
  // the result. No check or download has to run for it.
  void publish(const UpdateState& state) {
    AppUpdateFlow::instance().state().setValue(state);
    tester.pump();
  }
  // Looks the entry up anew on each call. A redraw can replace the widget, so read the result at
  // once and do not keep the reference across a publish.
  const TextByIconTileProps& tile() {
    return tester.widget<TextByIconTile>(find::byKey(key(UpdateSettingsTile::kKey))).props;
  }

  // The tester stands before the scope and the site because both take its executor, and members
  // are built in this order and destroyed in reverse.
  log::ScopedLogCapture logs;
  RecordingLauncher launcher;
  ui::WidgetTester tester{ui::WidgetTesterOptions{.fonts = ui::text_testing::testFontRegistry()}};
  toolkit::async::Executor::Scope scope{tester.executor()};
  app::testing::SelectedSiteWorld site{tester.executor(), "https://korvel-mirror.test"};
};

// A state of the update and what the settings entry must show for it.
struct TileCase {
  const char* name;
  UpdateState state;
  const char* subtitle;
  // "badge", "spinner", "progress" or a pill's key.
  const char* trailing;
  // Whether the entry as a whole reacts to a press, apart from any pill at its end.
  bool tappable;
};

// The fixture is already a gtest Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class UpdateTileTest : public UpdateWidgetsTest, public ::testing::WithParamInterface<TileCase> {};

// The entry is shown before the state is published, so each case also passes through the redraw
// that a change causes.
TEST_P(UpdateTileTest, ShowsWhereTheUpdateStandsAndOffersTheActionThatFits) {
  const TileCase& c = GetParam();
  showTile();
  publish(c.state);
  EXPECT_EQ(tile().title, "App update");
  EXPECT_EQ(tile().subtitle, c.subtitle);
  // An entry that is not tappable has an empty callback, so its presence is what gets compared.
  EXPECT_EQ(static_cast<bool>(tile().onPressed), c.tappable);
  const std::string trailing = c.trailing;
  // Limits the searches below to what is drawn inside the entry.
  const ui::Finder inTile = find::byKey(key(UpdateSettingsTile::kKey));
  if (trailing == "badge") {
    const auto& badge = tester.widget<SettingsTrailingPillWithChevron>(
        find::descendant(inTile, find::byType<SettingsTrailingPillWithChevron>()));
    // The badge has the version without its build, while the subtitle of the same entry adds
    // "(45)".
    EXPECT_EQ(badge.props.text, "1.2.3 \u00B7 Up to date");
    EXPECT_TRUE(badge.props.highlighted) << "green";
  } else if (trailing == "spinner" || trailing == "progress") {
    const auto& spinner =
        tester.widget<ui::CircularProgressIndicator>(find::descendant(inTile, find::byType<ui::CircularProgressIndicator>()));
    // A ring with no value turns without showing an amount. A "spinner" must have none; a
    // "progress" ring must have one exactly when the state itself can tell its progress.
    EXPECT_EQ(spinner.props.value.has_value(), trailing == "progress" && c.state.progress().has_value());
    if (c.state.progress()) {
      // Stops the test before the next line reads a value that is not there.
      ASSERT_TRUE(spinner.props.value.has_value());
      EXPECT_DOUBLE_EQ(*spinner.props.value, *c.state.progress());
    }
  } else {
    // Here the trailing text of the case is the key of the pill.
    EXPECT_EQ(find::descendant(inTile, find::byKey(key(trailing))).count(), 1u);
  }
}

// The client is 1.2.3+45, so an offer of 1.2.3+52 shows its build, "1.2.3 (52)", to tell the two
// apart. Without an offer the version is empty, which leaves two spaces in "Version  is
// available". A download of 150 out of 100 bytes stays at 100%. The entry can be pressed in all
// phases here but checking, downloading and installing. The case names end up in the test names,
// so they have to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Phases, UpdateTileTest,
    ::testing::Values(
        TileCase{"idle", UpdateState{}, "Version 1.2.3 (45)", "badge", true},
        TileCase{"checking", UpdateState{.phase = UpdatePhase::checking}, "Checking", "spinner", false},
        TileCase{"upToDate", UpdateState{.phase = UpdatePhase::upToDate}, "Latest \u00B7 1.2.3 (45)", "badge", true},
        TileCase{"available", offered(UpdatePhase::available), "Version 1.3.0 is available", "settings-update-now", true},
        TileCase{"availableSameMarketing",
                 UpdateState{.phase = UpdatePhase::available, .offer = UpdateOffer{.version = "1.2.3+52"}},
                 "Version 1.2.3 (52) is available", "settings-update-now", true},
        TileCase{"availableNoOffer", UpdateState{.phase = UpdatePhase::available}, "Version  is available",
                 "settings-update-now", true},
        TileCase{"downloadingUnsized", downloading(0, 0), "Downloading 0%", "progress", false},
        TileCase{"downloadingHalf", downloading(70 * kMiB, 140 * kMiB), "Downloading 50%", "progress", false},
        TileCase{"downloadingOver", downloading(150, 100), "Downloading 100%", "progress", false},
        TileCase{"ready", offered(UpdatePhase::ready), "Ready", "settings-update-restart", true},
        TileCase{"readyVpn",
                 [] {
                   // The connection flag is set on a finished offer, hence the lambda that is
                   // called in place.
                   UpdateState s = offered(UpdatePhase::ready);
                   s.vpnConnected = true;
                   return s;
                 }(),
                 "Ready \u00B7 VPN drops", "settings-update-restart", true},
        TileCase{"installing", offered(UpdatePhase::installing), "Installing", "spinner", false},
        TileCase{"failedUac", failed(UpdateFailureKind::install, "uac_declined", "install"),
                 "Install failed \u00B7 Permission declined", "settings-update-retry", true},
        TileCase{"failedCheck", failed(UpdateFailureKind::network, "check", "check"), "Check failed \u00B7 No network",
                 "settings-update-retry", true}),
    [](const ::testing::TestParamInfo<TileCase>& info) { return std::string(info.param.name); });

// Goes through several phases on one entry without showing it again, so a listener that reacted
// just once would be caught. 1 MiB of 4 gives the 25%.
TEST_F(UpdateWidgetsTest, TheTileRedrawsOnEveryChangeOfTheUpdater) {
  showTile();
  EXPECT_EQ(tile().subtitle, "Version 1.2.3 (45)");
  publish(UpdateState{.phase = UpdatePhase::checking});
  EXPECT_EQ(tile().subtitle, "Checking");
  publish(downloading(kMiB, 4 * kMiB));
  EXPECT_EQ(tile().subtitle, "Downloading 25%");
}

TEST_F(UpdateWidgetsTest, AnEmptyClientVersionReadsAsTheEmptySubtitleAndTheBareBadge) {
  // Undoes the version that the fixture loaded, before the entry is built. With no version the
  // subtitle invites a check, and the badge loses the part in front of "Up to date".
  ClientIdentity::reset();
  showTile();
  EXPECT_EQ(tile().subtitle, "Check for a newer version");
  EXPECT_EQ(tester.widget<SettingsTrailingPillWithChevron>(find::byType<SettingsTrailingPillWithChevron>()).props.text,
            "Up to date");
}

TEST_F(UpdateWidgetsTest, UpdatingAnOfferThatInstallsOutsideTheAppRecordsItAndOpensItsLink) {
  showTile();
  // The false marks the offer as one that the app cannot install, which sends the press to the
  // link instead of the updater.
  publish(offered(UpdatePhase::available, false));
  tester.tap(find::byKey(key(UpdateSettingsTile::kUpdateKey)));
  // The address is opened asynchronously, so the test runs the executor until it arrives, for at
  // most 30 seconds.
  tester.executor().advanceUntil([&] { return !launcher.opened.empty(); }, std::chrono::seconds(30));
  // The download page's path, on the web site address selected as reachable.
  EXPECT_EQ(launcher.opened, std::vector<std::string>{"https://korvel-mirror.test/korvel-1.3.0.exe"});
  // The press is logged with the full version and with the surface it came from, here the
  // settings.
  EXPECT_TRUE(logs.containsFragment("update_prompt_accepted version=1.3.0+50 target=download surface=settings"))
      << ::testing::PrintToString(logs.formatted());
}

TEST_F(UpdateWidgetsTest, UpdatingAnInAppOfferRecordsItAndOpensNothing) {
  showTile();
  publish(offered(UpdatePhase::available, true));
  tester.tap(find::text("Version 1.3.0 is available"));  // the entry does what its pill does
  // Gives a launch that was wrongly started the chance to run before the list is checked.
  tester.idle();
  EXPECT_TRUE(launcher.opened.empty());
  EXPECT_TRUE(logs.containsFragment("update_prompt_accepted version=1.3.0+50 target=download surface=settings"));
}

TEST_F(UpdateWidgetsTest, UpdatingWithoutAnOfferRecordsAndOpensNothing) {
  // Calls the entry's action directly, with no entry on screen, to reach a state in which the
  // phase promises an offer and none is there. Neither a log line nor a launch may follow.
  UpdateSettingsTile::update(UpdateState{.phase = UpdatePhase::available}, "1.2.3+45");
  tester.idle();
  EXPECT_TRUE(launcher.opened.empty());
  EXPECT_FALSE(logs.containsFragment("update_prompt_accepted"));
}

// The status card, phase by phase.
struct CardCase {
  const char* name;
  UpdateState state;
  // The key of the phase's own card, which is looked up beside the key shared by the cards of all
  // phases.
  const char* key;
  const char* title;
  const char* body;  // empty: none
  const char* pill;  // a key; empty: none
  const char* close;  // a key; empty: none
  // "none", "progress" (determinate), "indeterminate"
  const char* bar;
};

// Adds the case to the shared fixture in the same way as the entry's parameterized test.
class UpdateCardTest : public UpdateWidgetsTest, public ::testing::WithParamInterface<CardCase> {};

// The state is a property of the card, so it is handed in directly and the shared update flow
// plays no part.
TEST_P(UpdateCardTest, DrawsThePhasesTitleBodyButtonsAndBar) {
  const CardCase& c = GetParam();
  show(UpdateStatusCard::create({.state = c.state, .clientVersion = "1.2.3+45"}));
  ASSERT_EQ(find::byKey(key(c.key)).count(), 1u);
  // Each card that draws carries the common key once, together with the key of its phase.
  EXPECT_EQ(find::byKey(key(UpdateStatusCard::kKey)).count(), 1u);
  EXPECT_EQ(find::text(c.title).count(), 1u) << c.title;
  // An empty string ends at its first character, so cases without a body skip the search.
  if (*c.body) {
    EXPECT_EQ(find::text(c.body).count(), 1u) << c.body;
  }
  // Looks for all three pills in each case, so one that does not belong to the phase fails too. An
  // empty expected key matches none, which means all three must be absent. The std::string makes
  // this a comparison of characters and not of pointers.
  for (const char* pill : {"update-card-update", "update-card-restart", "update-card-retry"}) {
    EXPECT_EQ(find::byKey(key(pill)).count(), std::string(pill) == c.pill ? 1u : 0u) << pill;
  }
  // A running download can be cancelled and other cards dismissed; the same check makes sure that
  // the two never appear together.
  for (const char* close : {"update-card-dismiss", "update-card-cancel"}) {
    EXPECT_EQ(find::byKey(key(close)).count(), std::string(close) == c.close ? 1u : 0u) << close;
  }
  const std::string bar = c.bar;
  const auto bars = tester.elements(find::byType<ui::LinearProgressIndicator>());
  // Stops here on a wrong number, as the lookup below needs exactly one bar.
  ASSERT_EQ(bars.size(), bar == "none" ? 0u : 1u);
  if (bar != "none") {
    const auto& indicator = tester.widget<ui::LinearProgressIndicator>(find::byType<ui::LinearProgressIndicator>());
    // A bar with a value shows an amount; one without a value just signals that something is going
    // on.
    EXPECT_EQ(indicator.props.value.has_value(), bar == "progress");
  }
  // The card keeps to its limit even though the space around it may be wider.
  EXPECT_LE(tester.getSize(find::byKey(key(UpdateStatusCard::kKey))).width, UpdateStatusCard::kMaxWidth);
}

// Checking and installing offer no button at all. A download with no known size says "Starting"
// above a bar without a value; with 70 of 140 MiB the body reads "50% 70.0 MB of 140 MB", where
// the decimal disappears from 100 upward. The failed case has an empty reason, so its body comes
// from the kind, disk.
INSTANTIATE_TEST_SUITE_P(
    Phases, UpdateCardTest,
    ::testing::Values(
        CardCase{"checking", UpdateState{.phase = UpdatePhase::checking}, "update-card-checking", "Checking", "", "", "",
                 "none"},
        CardCase{"upToDate", UpdateState{.phase = UpdatePhase::upToDate}, "update-card-up-to-date", "Latest",
                 "1.2.3 (45) is newest", "", "update-card-dismiss", "none"},
        CardCase{"available", offered(UpdatePhase::available), "update-card-available", "Version 1.3.0 is available",
                 "Install in the app", "update-card-update", "update-card-dismiss", "none"},
        CardCase{"downloadingUnsized", downloading(0, 0), "update-card-downloading", "Downloading 1.3.0", "Starting", "",
                 "update-card-cancel", "indeterminate"},
        CardCase{"downloadingHalf", downloading(70 * kMiB, 140 * kMiB), "update-card-downloading", "Downloading 1.3.0",
                 "50% 70.0 MB of 140 MB", "", "update-card-cancel", "progress"},
        CardCase{"ready", offered(UpdatePhase::ready), "update-card-ready", "1.3.0 ready", "Restart to finish",
                 "update-card-restart", "update-card-dismiss", "none"},
        CardCase{"installing", offered(UpdatePhase::installing), "update-card-installing", "Installing", "", "", "",
                 "indeterminate"},
        CardCase{"failed", failed(UpdateFailureKind::disk, "", "download"), "update-card-failed", "Download failed",
                 "Disk full", "update-card-retry", "update-card-dismiss", "none"}),
    [](const ::testing::TestParamInfo<CardCase>& info) { return std::string(info.param.name); });

// The default state is the idle phase. Neither the card's frame nor any text may be left, not even
// with an empty client version.
TEST_F(UpdateWidgetsTest, TheIdleCardDrawsNothing) {
  show(UpdateStatusCard::create({.state = UpdateState{}, .clientVersion = ""}));
  EXPECT_EQ(find::byKey(key(UpdateStatusCard::kKey)).count(), 0u);
  EXPECT_EQ(find::byType<ui::Text>().count(), 0u);
}

// Shows the same offer three times, with the flag and then the phase changed in between. The text
// "VPN drops" is found in both later cards, so the key of the warning is what tells the separate
// notice from the body text.
TEST_F(UpdateWidgetsTest, TheReadyCardWarnsOfTheTunnelOnlyWhileItIsUp) {
  UpdateState ready = offered(UpdatePhase::ready);
  show(UpdateStatusCard::create({.state = ready, .clientVersion = "1.2.3+45"}));
  EXPECT_EQ(find::byKey(key("update-card-vpn-warning")).count(), 0u);
  ready.vpnConnected = true;
  show(UpdateStatusCard::create({.state = ready, .clientVersion = "1.2.3+45"}));
  EXPECT_EQ(find::byKey(key("update-card-vpn-warning")).count(), 1u);
  EXPECT_EQ(find::text("VPN drops").count(), 1u);
  // The installing card says it in its body instead.
  ready.phase = UpdatePhase::installing;
  show(UpdateStatusCard::create({.state = ready, .clientVersion = "1.2.3+45"}));
  EXPECT_EQ(find::text("VPN drops").count(), 1u);
  EXPECT_EQ(find::byKey(key("update-card-vpn-warning")).count(), 0u);
}

// The connection is up here too, which makes the plain ready card warn; the install method alone
// turns the warning off and changes the body and the button.
TEST_F(UpdateWidgetsTest, TheDiskImageVariantOfTheReadyCardOpensTheImageWithoutAWarning) {
  UpdateState ready = offered(UpdatePhase::ready);
  ready.method = UpdateInstallMethod::macOpenDmg;
  ready.vpnConnected = true;
  show(UpdateStatusCard::create({.state = ready, .clientVersion = "1.2.3+45"}));
  EXPECT_EQ(find::text("Drag to Applications").count(), 1u);
  EXPECT_EQ(find::text("Open image").count(), 1u);
  EXPECT_EQ(find::byKey(key("update-card-vpn-warning")).count(), 0u);
}

TEST_F(UpdateWidgetsTest, TheCardsButtonsRunTheActionsTheBannerHandsIn) {
  std::map<std::string, int> ran;
  // Makes a callback that adds one to the entry of its name. The map is captured by reference and
  // the name by value, since the name is gone when the maker returns. A missing entry starts at
  // zero.
  auto count = [&](const char* name) { return [&ran, name] { ++ran[name]; }; };
  auto card = [&](const UpdateState& state) {
    show(UpdateStatusCard::create({.state = state,
                                   .clientVersion = "1.2.3+45",
                                   .onUpdate = count("update"),
                                   .onCancel = count("cancel"),
                                   .onRestart = count("restart"),
                                   .onRetry = count("retry"),
                                   .onDismiss = count("dismiss")}));
  };
  // Both buttons of one card can be pressed in turn, because the callbacks just count and the
  // state, and with it the card, stays as it was.
  card(offered(UpdatePhase::available));
  tester.tap(find::byKey(key("update-card-update")));
  tester.tap(find::byKey(key("update-card-dismiss")));
  card(downloading(1, 2));
  // The cancel button is an icon, so its words are found in the tooltip beneath its key.
  EXPECT_EQ(tester.widget<ui::Tooltip>(find::descendant(find::byKey(key("update-card-cancel")), find::byType<ui::Tooltip>()))
                .props.message,
            "Cancel download");
  tester.tap(find::byKey(key("update-card-cancel")));
  card(offered(UpdatePhase::ready));
  tester.tap(find::byKey(key("update-card-restart")));
  card(failed(UpdateFailureKind::network, "", "download"));
  tester.tap(find::byKey(key("update-card-retry")));
  // Comparing the whole map shows that each action ran once and that no press ran another one as
  // well.
  EXPECT_EQ(ran, (std::map<std::string, int>{{"update", 1}, {"dismiss", 1}, {"cancel", 1}, {"restart", 1}, {"retry", 1}}));
}

// The update card in each phase, and the settings entry beside it, in every look.
TEST(UpdateCardScreens, EveryPhaseInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // The ready phase is drawn with the connection up, so that the picture includes the warning.
  UpdateState readyVpn = offered(UpdatePhase::ready);
  readyVpn.vpnConnected = true;
  // The names become part of the picture names, such as "update_card_up_to_date", so they have to
  // differ.
  const std::vector<std::pair<std::string, UpdateState>> phases = {
      {"checking", UpdateState{.phase = UpdatePhase::checking}},
      {"up_to_date", UpdateState{.phase = UpdatePhase::upToDate}},
      {"available", offered(UpdatePhase::available)},
      {"downloading", downloading(70 * kMiB, 140 * kMiB)},
      {"ready", readyVpn},
      {"installing", offered(UpdatePhase::installing)},
      {"failed", failed(UpdateFailureKind::install, "uac_declined", "install")}};
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    screen_testing::AppScreen screen(look, {420, 220});
    // Set again for each look, because the end of the loop clears the identity. The idle that
    // follows completes the load before the card asks for the version.
    setClientVersion("1.2.3", "45");
    screen.tester().idle();
    for (const auto& [name, state] : phases) {
      // The entry reads the flow while the card gets the state as a property; setting both from
      // the same value keeps the two in the same phase in the picture.
      AppUpdateFlow::instance().state().setValue(state);
      // Bare: a navigator would keep the first phase's page.
      screen.showBare(ui::Padding::create(
          {.padding = ui::EdgeInsets::all(10),
           .child = ui::Column::create(
               {.mainAxisSize = ui::MainAxisSize::min,
                .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                .children = {UpdateStatusCard::create({.state = state, .clientVersion = ClientIdentity::version()}),
                             ui::SizedBox::create({.height = 12}),
                             SettingsGroupCard::create({.children = {UpdateSettingsTile::create(
                                                            {.leadingBadge = SettingsIconBadge::create(
                                                                 {.icon = AppIcons::systemUpdate,
                                                                  .color = SettingsColors::blue,
                                                                  .boxSize = 34,
                                                                  .iconSize = 18})})}})}})}));
      screen.tester().pump();
      screen.waitForImages();
      screen.screenshot("update_card_" + name);
    }
    // Comes after the last phase, so it covers the assets of the whole look.
    screen.expectCleanAssets();
    // Unmounts before the resets, so the entry does not redraw for them, and leaves nothing behind
    // for the next look.
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    AppUpdateFlow::instance().reset();
    ClientIdentity::reset();
  }
}

// On the home screen the card is the window's width less 16 on each side. In every shipped
// language and each phase its texts are whole: a long title wraps and the card grows.
TEST(UpdateCardScreens, NoTextIsCutInAnyLanguageAtTheHomesWidth) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // Besides the phases of the status card the list has one entry, "outside", that is told apart by
  // its name and drawn with the other card.
  const std::vector<std::pair<std::string, UpdateState>> phases = {
      {"checking", UpdateState{.phase = UpdatePhase::checking}},
      {"up_to_date", UpdateState{.phase = UpdatePhase::upToDate}},
      {"available", offered(UpdatePhase::available)},
      {"downloading", downloading(70 * kMiB, 140 * kMiB)},
      {"ready", offered(UpdatePhase::ready)},
      {"installing", offered(UpdatePhase::installing)},
      {"failed", failed(UpdateFailureKind::install, "uac_declined", "install")},
      // An offer installed outside the app: the card that opens its page.
      {"outside", offered(UpdatePhase::available, /*inApp=*/false)}};
  // The languages are written out, so one that is added to the app has to be added here as well to
  // be covered.
  for (const char* language : {"ar", "de", "en", "es", "fr", "id", "it", "pt", "ru", "tr", "ur", "zh"}) {
    SCOPED_TRACE(language);
    // The screen is 400 wide; less 16 on each side that leaves 368 for the card.
    screen_testing::AppScreen screen({language, 1}, {400, 400});
    setClientVersion("1.2.3", "45");
    screen.tester().idle();
    for (const auto& [name, state] : phases) {
      SCOPED_TRACE(name);
      AppUpdateFlow::instance().state().setValue(state);
      // The key wraps whichever card the phase calls for, so the search for texts below works the
      // same for both. The explicit WidgetPtr gives the two branches of the choice one common
      // type.
      screen.showBare(ui::Padding::create(
          {.padding = ui::EdgeInsets::symmetric({.horizontal = 16}),
           .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                        .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                        .children = {ui::KeyedSubtree::create(
                                            {.key = key("card-under-test"),
                                             .child = name == "outside"
                                                          ? ui::WidgetPtr(UpdateAvailableCard::create({.offer = *state.offer,
                                                                                         .clientVersion = ClientIdentity::version(),
                                                                                         .onDismiss = [] {}}))
                                                          : UpdateStatusCard::create({.state = state,
                                                                                      .clientVersion = ClientIdentity::version()})})}})}));
      screen.tester().pump();
      // Without any text the loop below would have nothing to check and would pass.
      ASSERT_TRUE(find::descendant(find::byKey(key("card-under-test")), find::byType<ui::RichText>()).exists());
      for (ui::Element* text : screen.tester().elements(
               find::descendant(find::byKey(key("card-under-test")), find::byType<ui::RichText>()))) {
        // The line count is known to the render object that laid the text out, not to the widget,
        // so the check goes from the element to its paragraph.
        const auto* paragraph = dynamic_cast<const ui::RenderParagraph*>(text->findRenderObject());
        ASSERT_NE(paragraph, nullptr);
        // The message has the text itself, which names the label that needs more room next to the
        // language and phase from the traces.
        EXPECT_FALSE(paragraph->didExceedMaxLines()) << paragraph->text().toPlainText();
      }
      // One picture is enough as a sample, since the check above already covers each language. The
      // std::string is needed to compare the characters of the array's pointer.
      if (std::string(language) == "de" && name == "available") {
        screen.waitForImages();
        screen.screenshot("update_card_home_width_available");
      }
    }
    // The same order as in the looks test: first the tree, then the shared state that the next
    // language sets up again.
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    AppUpdateFlow::instance().reset();
    ClientIdentity::reset();
  }
}

}  // namespace
}  // namespace korvel::app
