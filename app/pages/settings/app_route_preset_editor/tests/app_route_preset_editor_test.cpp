// The application route preset editor: the rows it lists (picked programs first, programs that
// are not installed as made-up rows, the search over labels and keys, the system's own key
// left out), the preset done makes of name, mode and programs, the note that keeps it open
// with nothing picked, the preset cards' chips and buttons, and the editor's screens.

#include "app/pages/settings/app_route_preset_editor/app_route_preset_editor_page.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <any>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/settings/app_route_preset_editor/app_route_preset_card.h"
#include "app/pages/settings/app_route_preset_editor/app_route_preset_rows.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/material/selectors.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
namespace find = ui::find;
namespace channels = toolkit::channels;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

ui::KeyRef keyed(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The tests rely on this order, since unpicked rows are expected in it. Some keys hold words their
// labels lack, such as "tools" for Chat, so a match by key can be told from a match by label.
const std::vector<InstalledAppInfo> kApps = {
    InstalledAppInfo("c:\\program files\\browser\\browser.exe", "Browser"),
    InstalledAppInfo("c:\\tools\\chat\\app-*\\chat.exe", "Chat"),
    InstalledAppInfo("c:\\games\\launcher.exe", "Game Launcher"),
    InstalledAppInfo("c:\\program files\\mail\\mail.exe", "Mail"),
};

// Drops the labels, so the search cases compare just which rows remain and in what order.
std::vector<std::string> keysOf(const std::vector<AppRouteRow>& rows) {
  std::vector<std::string> keys;
  for (const AppRouteRow& row : rows) keys.push_back(row.key);
  return keys;
}

TEST(AppRouteRowsTest, PickedProgramsComeFirstThenTheUninstalledThenTheRest) {
  // The loaded Mail sits between two programs that are not installed. It must still come out
  // first, while gone and nolabel keep their order after it.
  const std::vector<std::string> atOpen = {"c:\\old\\gone.exe", "c:\\program files\\mail\\mail.exe", "c:\\old\\nolabel.exe"};
  // Only gone has a recorded label; nolabel has none and must show its key as the label.
  const std::map<std::string, std::string> labels = {{"c:\\old\\gone.exe", "Gone"}};
  const std::vector<AppRouteRow> rows = appRouteRows({.apps = kApps, .pickedAtOpen = atOpen, .labels = labels});
  EXPECT_EQ(rows, (std::vector<AppRouteRow>{{"c:\\program files\\mail\\mail.exe", "Mail"},
                                            {"c:\\old\\gone.exe", "Gone"},
                                            {"c:\\old\\nolabel.exe", "c:\\old\\nolabel.exe"},
                                            {"c:\\program files\\browser\\browser.exe", "Browser"},
                                            {"c:\\tools\\chat\\app-*\\chat.exe", "Chat"},
                                            {"c:\\games\\launcher.exe", "Game Launcher"}}));
  struct Case {
    const char* search;
    std::vector<std::string> keys;
  };
  // The blank query keeps all six rows, and " LAUNCH" needs both trimming and lower-casing to
  // match. "program files" occurs only in keys and leaves Mail before Browser, so filtering keeps
  // the order. "gone" shows that made-up rows are searched too.
  for (const Case& c : std::vector<Case>{
           {"  ", keysOf(rows)},
           {" LAUNCH", {"c:\\games\\launcher.exe"}},
           {"program files", {"c:\\program files\\mail\\mail.exe", "c:\\program files\\browser\\browser.exe"}},
           {"gone", {"c:\\old\\gone.exe"}},
           {"nothing", {}}}) {
    EXPECT_EQ(keysOf(appRouteRows({.apps = kApps, .pickedAtOpen = atOpen, .labels = labels, .search = c.search})),
              c.keys)
        << c.search;
  }
}

TEST(FinishedPresetTest, NameModeDestinationPackagesAndLabels) {
  // The recorded "Old A" differs from the loaded "A", so the label check below shows which one
  // wins. The destination "123" differs from the "456" of the cases, so the source of the result
  // can be told.
  const std::optional<AppRoutePreset> editing = AppRoutePreset(
      "app:1", "Work", {"c:\\a.exe", "c:\\b.exe", "c:\\gone.exe"}, "123", {{"c:\\gone.exe", "Gone"}, {"c:\\a.exe", "Old A"}});
  const std::vector<InstalledAppInfo> apps = {InstalledAppInfo("c:\\a.exe", "A"), InstalledAppInfo("c:\\new.exe", "New")};
  // A named empty preset, because the cases and the input of finishedPreset hold references to it.
  const std::optional<AppRoutePreset> none;
  struct Case {
    const char* name;
    // A reference, so the preset it is bound to must outlive the list of cases.
    const std::optional<AppRoutePreset>& preset;
    std::optional<std::string> mode;
    std::string allowlist;
    std::string destination;
  };
  // The first and last cases pass "456" without a mode: an allowlist destination must have no
  // effect unless that mode is chosen.
  const std::vector<Case> cases = {
      {"no mode keeps the destination", editing, std::nullopt, "456", "123"},
      {"bypass goes direct", editing, "bypass", "456", "direct"},
      {"allowlist takes its destination", editing, "allowlist", "456", "456"},
      {"allowlist without one stays unchosen", editing, "allowlist", "", ""},
      {"a new preset without a mode routes nothing", none, std::nullopt, "456", ""},
  };
  for (const Case& c : cases) {
    // The picks are in another order than the preset's packages and leave out b. An edited preset
    // must therefore return a, gone, new, while a new one keeps this order as it is.
    const std::vector<std::string> picked = {"c:\\new.exe", "c:\\gone.exe", "c:\\a.exe"};
    // "Ticked New" must lose to the loaded label "New"; gone is not among the loaded programs, so
    // its recorded label is the one used.
    const std::map<std::string, std::string> labels = {{"c:\\gone.exe", "Gone"}, {"c:\\new.exe", "Ticked New"}};
    // The three blanks trim to an empty name, so the default is expected even for the preset that
    // was called "Work".
    const AppRoutePreset made = finishedPreset({.preset = c.preset,
                                                .picked = picked,
                                                .labels = labels,
                                                .apps = apps,
                                                .name = "   ",
                                                .defaultName = "My programs",
                                                .selectedMode = c.mode,
                                                .allowlistDestination = c.allowlist,
                                                .newId = "app:99"});
    EXPECT_EQ(made.destination(), c.destination) << c.name;
    EXPECT_EQ(made.selectedMode(), c.mode) << c.name;
    EXPECT_EQ(made.name(), "My programs") << c.name;
    if (c.preset) {
      EXPECT_EQ(made.id(), "app:1");
      // The preset's order first (b was unticked), then the new one.
      EXPECT_EQ(made.packages(), (std::vector<std::string>{"c:\\a.exe", "c:\\gone.exe", "c:\\new.exe"}));
    } else {
      EXPECT_EQ(made.id(), "app:99");
      EXPECT_EQ(made.packages(), picked);
    }
    // The loaded label, else the recorded one.
    EXPECT_EQ(made.labels(), (std::map<std::string, std::string>{
                                 {"c:\\a.exe", "A"}, {"c:\\gone.exe", "Gone"}, {"c:\\new.exe", "New"}}));
  }
}

// A small PNG in one colour, as the runner answers icons.
channels::Bytes pngOf(QColor color) {
  QImage image(48, 48, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The buffer has to be open for writing before save, which encodes the image into it.
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // Copies the bytes out, as the Qt array ends with this function.
  return channels::Bytes(bytes.begin(), bytes.end());
}

// The editor pushed over a plain home route, with its result kept; the installed programs
// come from a completer the test controls, icons from a table.
class AppRoutePresetEditorTest : public ::testing::Test {
 protected:
  // The look is fixed to English because the tests find texts by their English wording, such as
  // "No programs found".
  AppRoutePresetEditorTest() : screen(ScreenLook{"en", 1}, {420, 900}) {}
  // The home route is built and settled first, since open() looks up the navigator in the tree it
  // leaves behind.
  void SetUp() override {
    KORVEL_REQUIRE_PROGRAM_FONTS();
    screen.show(ui::SizedBox::create({}));
    tester().pumpAndSettle();
  }

  // Overwrites both loaders in the given props, so a test sets its programs through apps and its
  // icons through icons; the other props reach the page unchanged.
  void open(AppRoutePresetEditorPageProps props) {
    props.loadApps = [this](bool includeSystemApps) {
      // Kept so that a test can check whether system programs were asked for.
      systemAppsAsked = includeSystemApps;
      return apps.future();
    };
    props.loadIcon = [this](const std::string& key) {
      // The icon's future is complete before it is returned, so icons add no waiting; a key
      // missing from the table gets an empty AppIconBytes.
      async::Completer<AppIconBytes> icon;
      auto found = icons.find(key);
      icon.complete(found == icons.end() ? AppIconBytes() : AppIconBytes(found->second));
      return icon.future();
    };
    ui::NavigatorState& navigator = tester().state<ui::NavigatorState>(find::byType<ui::Navigator>());
    // The push hands back a future that becomes ready when the page closes, which is how the tests
    // tell an editor that stayed open from one that finished.
    result = navigator.push(MyNavigator::rightRoute(AppRoutePresetEditorPage::kRouteName,
                                                    AppRoutePresetEditorPage::create(std::move(props))));
    // The list's loading indicator turns until the programs arrive: no settling before.
    tester().pump(std::chrono::milliseconds(600));
  }
  // Ends the pending load. Settling is possible from here on, because the loading indicator gives
  // way to the rows.
  void loaded(std::vector<InstalledAppInfo> list) {
    apps.complete(std::move(list));
    tester().pumpAndSettle();
  }

  ui::WidgetTester& tester() { return screen.tester(); }
  // Settles after the tap, so the checks that follow see the rebuilt page.
  void tap(const std::string& key) {
    tester().tap(find::byKey(keyed(key)));
    tester().pumpAndSettle();
  }
  // Toggles the row: on a program that is already picked it takes the pick away.
  void tick(const std::string& programKey) { tap(std::string(AppRoutePresetEditorPage::kItemKeyPrefix) + programKey); }
  // Looks at the built tree, so a row removed by the search counts as absent.
  bool exists(const std::string& key) { return !tester().elements(find::byKey(keyed(key))).empty(); }
  bool shows(const std::string& text, bool substring = false) {
    return !tester().elements(find::text(text, substring)).empty();
  }
  // Reads the value the page last gave to the checkbox inside the row, so it checks the page's
  // state and not just that a tap happened.
  bool ticked(const std::string& programKey) {
    return tester()
        .widget<ui::Checkbox>(find::descendant(
            find::byKey(keyed(std::string(AppRoutePresetEditorPage::kItemKeyPrefix) + programKey)),
            find::byType<ui::Checkbox>()))
        .props.value;
  }
  // The program keys of the rows, top to bottom.
  std::vector<std::string> rowKeys() {
    // Each key is paired with the top edge of its row, so sorting the pairs gives the order on the
    // screen whatever order the keys were gathered in.
    std::vector<std::pair<double, std::string>> found;
    for (const InstalledAppInfo& app : kApps) {
      const std::string key = std::string(AppRoutePresetEditorPage::kItemKeyPrefix) + app.packageName();
      if (exists(key)) found.emplace_back(tester().getRect(find::byKey(keyed(key))).top, app.packageName());
    }
    // Rows are found by known keys only. A program outside kApps has to be named in extraKeys, or
    // its row goes unnoticed here.
    for (const std::string& extra : extraKeys) {
      const std::string key = std::string(AppRoutePresetEditorPage::kItemKeyPrefix) + extra;
      if (exists(key)) found.emplace_back(tester().getRect(find::byKey(keyed(key))).top, extra);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> keys;
    for (auto& [top, key] : found) keys.push_back(key);
    return keys;
  }
  // The failed expectation does not stop the test, so the value is read only when it is ready.
  // Callers assert on the returned optional before using it.
  std::optional<AppRoutePreset> returned() {
    EXPECT_TRUE(result.isReady());
    return result.isReady() ? ui::routeResultAs<AppRoutePreset>(result.value()) : std::nullopt;
  }

  AppScreen screen;
  // Stays pending until the test completes it with a list or an error. Each test gets its own, as
  // GoogleTest builds a new fixture for every test.
  async::Completer<std::vector<InstalledAppInfo>> apps;
  std::map<std::string, channels::Bytes> icons;
  std::vector<std::string> extraKeys;
  // Empty until the page asks, so "never asked" differs from "asked without system programs".
  std::optional<bool> systemAppsAsked;
  async::Future<std::any> result;
};

TEST_F(AppRoutePresetEditorTest, ANewPresetNeedsAProgramAndGetsTheDefaultName) {
  // Gives an allowlist destination but no mode, so the finished preset must still have an empty
  // destination.
  open({.allowlistDestination = "456", .newId = "app:7"});
  EXPECT_EQ(systemAppsAsked, false);
  loaded(kApps);
  // The first press comes with nothing picked and must leave the result pending; the same button
  // closes the page once a program is ticked.
  tap(AppRoutePresetEditorPage::kDoneKey);
  EXPECT_FALSE(result.isReady()) << "nothing picked: the editor stays";
  EXPECT_TRUE(exists(AppRoutePresetEditorPage::kPickRequiredKey));
  tick("c:\\games\\launcher.exe");
  EXPECT_FALSE(exists(AppRoutePresetEditorPage::kPickRequiredKey)) << "one pick hides the note";
  EXPECT_TRUE(shows("Done · 1 selected"));
  // Blanks instead of a name are trimmed away when the preset is made, which brings in the default
  // name.
  tester().enterText(find::byKey(keyed(AppRoutePresetEditorPage::kNameKey)), "   ");
  tap(AppRoutePresetEditorPage::kDoneKey);
  const std::optional<AppRoutePreset> preset = returned();
  ASSERT_TRUE(preset);
  EXPECT_EQ(preset->id(), "app:7");
  EXPECT_EQ(preset->name(), "My programs");
  EXPECT_EQ(preset->packages(), std::vector<std::string>{"c:\\games\\launcher.exe"});
  EXPECT_EQ(preset->destination(), "") << "no mode: a new preset routes nothing yet";
  EXPECT_EQ(preset->labels(), (std::map<std::string, std::string>{{"c:\\games\\launcher.exe", "Game Launcher"}}));
}

TEST_F(AppRoutePresetEditorTest, AFailedListStillEditsThePresetsUninstalledPrograms) {
  // Neither key is in kApps, so rowKeys() needs them here. The same list then serves as the
  // expected order, which is that of the preset's packages.
  extraKeys = {"c:\\old\\gone.exe", "c:\\old\\nolabel.exe"};
  open({.preset = AppRoutePreset("app:1", "Old", {"c:\\old\\gone.exe", "c:\\old\\nolabel.exe"}, "123",
                                 {{"c:\\old\\gone.exe", "Gone"}}),
        .newId = "app:2"});
  EXPECT_TRUE(exists(AppRoutePresetEditorPage::kDoneKey));
  // Completed directly, since loaded() can only deliver a list. The error reads as no programs, so
  // both rows are made up from the preset.
  apps.completeError(std::make_exception_ptr(std::runtime_error("runner away")));
  tester().pumpAndSettle();
  EXPECT_EQ(rowKeys(), extraKeys);
  EXPECT_TRUE(shows("Gone"));
  EXPECT_TRUE(shows("c:\\old\\gone.exe · not installed"));
  // Without a recorded label the key stands in for it, and the note under the row names the key
  // again.
  EXPECT_TRUE(shows("c:\\old\\nolabel.exe · not installed"));
  EXPECT_TRUE(ticked("c:\\old\\gone.exe"));
  // The preset's programs start out ticked, so this tap unticks one.
  tick("c:\\old\\nolabel.exe");
  EXPECT_FALSE(ticked("c:\\old\\nolabel.exe"));
  // The rows are arranged by the picks at opening and not by the current ones, so unticking does
  // not move or remove a made-up row.
  EXPECT_EQ(rowKeys(), extraKeys) << "an unticked program keeps its place";
  tap(AppRoutePresetEditorPage::kDoneKey);
  const std::optional<AppRoutePreset> preset = returned();
  ASSERT_TRUE(preset);
  EXPECT_EQ(preset->id(), "app:1");
  EXPECT_EQ(preset->name(), "Old");
  EXPECT_EQ(preset->destination(), "123") << "no mode keeps the route";
  EXPECT_EQ(preset->packages(), std::vector<std::string>{"c:\\old\\gone.exe"});
  // Labels are made only for the packages that remain, so the unticked program has no entry.
  EXPECT_EQ(preset->labels(), (std::map<std::string, std::string>{{"c:\\old\\gone.exe", "Gone"}}));
}

TEST_F(AppRoutePresetEditorTest, ModesSearchAndTheSystemsOwnKey) {
  // A copy, because kApps is shared by the tests and must stay without the system's own program.
  std::vector<InstalledAppInfo> withOwn = kApps;
  // This key equals the default of ownAppKey, which the props below leave untouched.
  withOwn.emplace_back("app.korvelvpn", "KorvelVPN");
  // The preset starts as a bypass to "direct" and no allowlist destination is given, so the switch
  // of mode at the end must change both the mode and the destination.
  open({.preset = AppRoutePreset("app:1", "Mine", {"c:\\program files\\mail\\mail.exe"}, "direct", {}, "bypass"),
        .allowlistDestination = "",
        .takenBy = {{"c:\\games\\launcher.exe", "Games"}},
        .newId = "app:2"});
  loaded(withOwn);
  // Checked by its label, because rowKeys() looks only for keys it knows and would not notice this
  // row.
  EXPECT_FALSE(shows("KorvelVPN")) << "the system's own key is never offered";
  // A program held by another preset is still listed; its row just names that preset.
  EXPECT_TRUE(shows("c:\\games\\launcher.exe · also in Games"));
  // The picked program first, the others in the list's order.
  EXPECT_EQ(rowKeys(), (std::vector<std::string>{"c:\\program files\\mail\\mail.exe",
                                                 "c:\\program files\\browser\\browser.exe",
                                                 "c:\\tools\\chat\\app-*\\chat.exe", "c:\\games\\launcher.exe"}));
  // A part of a key finds a program whose label differs.
  tester().enterText(find::byKey(keyed(AppRoutePresetEditorPage::kSearchKey)), "  TOOLS ");
  // The query becomes "tools", which occurs in Chat's key and in no label.
  tester().pumpAndSettle();
  EXPECT_EQ(rowKeys(), std::vector<std::string>{"c:\\tools\\chat\\app-*\\chat.exe"});
  tester().enterText(find::byKey(keyed(AppRoutePresetEditorPage::kSearchKey)), "zzz");
  tester().pumpAndSettle();
  // No label or key holds "zzz", so the list is empty and the message takes its place.
  EXPECT_TRUE(shows("No programs found"));
  // Clearing the query brings the rows back before the modes are tried.
  tester().enterText(find::byKey(keyed(AppRoutePresetEditorPage::kSearchKey)), "");
  tester().pumpAndSettle();
  // The preset's mode is selected; choosing the other chip switches, choosing it again clears.
  EXPECT_TRUE(tester().widget<ui::ChoiceChip>(find::byKey(keyed(AppRoutePresetEditorPage::kBypassKey))).props.selected);
  tap(AppRoutePresetEditorPage::kAllowlistKey);
  EXPECT_TRUE(tester().widget<ui::ChoiceChip>(find::byKey(keyed(AppRoutePresetEditorPage::kAllowlistKey))).props.selected);
  EXPECT_FALSE(tester().widget<ui::ChoiceChip>(find::byKey(keyed(AppRoutePresetEditorPage::kBypassKey))).props.selected);
  // Mail is still picked from the opening, so done closes the page without another tick.
  tap(AppRoutePresetEditorPage::kDoneKey);
  const std::optional<AppRoutePreset> preset = returned();
  ASSERT_TRUE(preset);
  EXPECT_EQ(preset->selectedMode(), "allowlist");
  // The old "direct" must not survive: once the allowlist mode is chosen, its destination is taken
  // even when it is empty.
  EXPECT_EQ(preset->destination(), "") << "allowlist without a destination stays unchosen";
}

TEST_F(AppRoutePresetEditorTest, BackGivesNothing) {
  open({.initialMode = "bypass", .newId = "app:2"});
  loaded(kApps);
  // Pops from an element inside the page, so the editor's own route closes, and passes no preset
  // along.
  MyNavigator::pop(tester().element(find::byKey(keyed(AppRoutePresetEditorPage::kDoneKey))));
  tester().pumpAndSettle();
  // Ready but without a preset is what the opener sees after going back. The assertion stops the
  // test here, as the next line reads the value.
  ASSERT_TRUE(result.isReady());
  EXPECT_FALSE(ui::routeResultAs<AppRoutePreset>(result.value()));
}

TEST(AppRoutePresetCardTest, ShowsFourProgramsAndCountsTheRest) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // Six packages against four shown leave two for the counter.
  const std::vector<std::string> six = {"c:\\1.exe", "c:\\2.exe", "c:\\3.exe", "c:\\4.exe", "c:\\5.exe", "c:\\6.exe"};
  int edits = 0;
  int deletes = 0;
  // Builds the same card with or without actions. The callbacks count into the locals above by
  // reference, and an empty function stands for a missing action.
  auto card = [&](std::vector<std::string> packages, bool enabled) {
    return AppRoutePresetCard::create(
        {.preset = AppRoutePreset("app:5", "Six", std::move(packages), "direct", {{"c:\\1.exe", "One"}}),
         .trailing = ui::Text::create({.data = "trailing"}),
         .onEdit = enabled ? std::function<void()>([&] { ++edits; }) : std::function<void()>(),
         .onDelete = enabled ? std::function<void()>([&] { ++deletes; }) : std::function<void()>(),
         .loadIcon = [](const std::string&) {
           // Answers at once with no icon, so the card is tested on its texts alone.
           async::Completer<AppIconBytes> none;
           none.complete(std::nullopt);
           return none.future();
         }});
  };
  auto shows = [](AppScreen& screen, const std::string& text, bool substring = false) {
    return !screen.tester().elements(find::text(text, substring)).empty();
  };
  auto tap = [](AppScreen& screen, const std::string& key) {
    screen.tester().tap(find::byKey(keyed(key)));
    screen.tester().pumpAndSettle();
  };
  {
    // Each block has its own screen, so the first card is gone before the second one is built.
    AppScreen screen(ScreenLook{"en", 1});
    screen.show(card(six, true));
    screen.tester().pumpAndSettle();
    EXPECT_FALSE(screen.tester().elements(find::byKey(keyed("app:5"))).empty());
    EXPECT_TRUE(shows(screen, "One"));
    // Only the first package has a label, so the fourth is found by its key, and the fifth must
    // not appear.
    EXPECT_TRUE(shows(screen, "c:\\4.exe"));
    EXPECT_FALSE(shows(screen, "c:\\5.exe"));
    EXPECT_TRUE(shows(screen, "+2 more"));
    EXPECT_TRUE(shows(screen, "trailing"));
    tap(screen, "edit-app:5");
    tap(screen, "delete-app:5");
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(deletes, 1);
  }
  {
    AppScreen screen(ScreenLook{"en", 1});
    // Exactly four packages is the boundary: all of them fit and no counter may appear.
    screen.show(card({six.begin(), six.begin() + 4}, false));
    screen.tester().pumpAndSettle();
    EXPECT_TRUE(shows(screen, "c:\\4.exe"));
    // Searched as a part of a text, so a counter with any number would be found.
    EXPECT_FALSE(shows(screen, "more", true));
    tap(screen, "edit-app:5");
    tap(screen, "delete-app:5");
    // The counts carry over from the first block; staying at 1 means that these taps called
    // nothing.
    EXPECT_EQ(edits, 1) << "no action: disabled";
    EXPECT_EQ(deletes, 1);
  }
}

TEST(AppRoutePresetEditorScreens, TheEditorInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // Only two programs have an icon, so the pictures show rows with and without one.
  std::map<std::string, channels::Bytes> icons = {{"c:\\program files\\browser\\browser.exe", pngOf(QColor(0x30, 0x90, 0xE0))},
                                                  {"c:\\program files\\mail\\mail.exe", pngOf(QColor(0xE0, 0x60, 0x30))}};
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // A new screen for each look, so the picks removed in one round do not carry over to the next.
    AppScreen screen(look);
    async::Completer<std::vector<InstalledAppInfo>> apps;
    // Completed before the page is built, so the page can settle right after it is shown, unlike
    // in the tests that use open().
    apps.complete(kApps);
    screen.show(AppRoutePresetEditorPage::create(
        {.preset = AppRoutePreset("app:1", "Work", {"c:\\program files\\mail\\mail.exe", "c:\\old\\gone.exe"}, "direct",
                                  {{"c:\\old\\gone.exe", "Old tool"}}, "bypass"),
         .takenBy = {{"c:\\games\\launcher.exe", "Games"}},
         .newId = "app:2",
         .loadApps = [apps](bool) { return apps.future(); },
         .loadIcon = [icons](const std::string& key) {
           async::Completer<AppIconBytes> icon;
           auto found = icons.find(key);
           icon.complete(found == icons.end() ? AppIconBytes() : AppIconBytes(found->second));
           return icon.future();
         }}));
    screen.tester().pumpAndSettle();
    // The picture is taken only after the icons are in.
    screen.waitForImages();
    screen.screenshot("app_route_preset_editor");
    // Mail and the uninstalled program are the only picks. Unticking both leaves nothing picked,
    // so done keeps the editor open with its note, which is the state of the second picture.
    screen.tester().tap(find::byKey(keyed("app-routes-item-c:\\program files\\mail\\mail.exe")));
    screen.tester().pumpAndSettle();
    screen.tester().tap(find::byKey(keyed("app-routes-item-c:\\old\\gone.exe")));
    screen.tester().pumpAndSettle();
    screen.tester().tap(find::byKey(keyed(AppRoutePresetEditorPage::kDoneKey)));
    screen.tester().pumpAndSettle();
    screen.screenshot("app_route_preset_editor_pick_required");
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
