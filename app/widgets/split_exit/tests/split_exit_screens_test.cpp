// The split-exit views as people see them, in every look: the banner of destinations without
// an exit (with and without its action), the card of down exits (full and compact), the
// strip, the rules banner and the pills; the status panel with one step and with three; and
// badge rows of one country and of many.

#include <gtest/gtest.h>

#include <iostream>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/split_exit/split_exit_down_card.h"
#include "app/widgets/split_exit/split_exit_parts.h"
#include "app/widgets/split_exit/split_exit_rules_banner.h"
#include "app/widgets/split_exit/split_exit_status_panel.h"
#include "app/widgets/split_exit/split_exit_strip.h"
#include "app/widgets/split_exit/split_missing_exit_banner.h"
#include "app/widgets/split_exit/badges/vpn_split_badge_row.h"
#include "lib/json/reader.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;

// Turns one JSON text into a service through the same fromJson the app's models have, so a fixture
// below is written as account data. The text must parse, since value() is taken without a check.
ActiveServicePtr service(const std::string& json) { return ActiveService::fromJson(json::parse(json).value()); }

// The entry of the splits here: kParis and kBerlin name it as "entry":"10", and splitOf uses the
// same id for its config. City names are given in English and Arabic so that the place has a name
// for either language.
const ActiveServicePtr kEntry = service(
    R"({"id":"10","flag":"nl","location":"Amsterdam","city_names":[{"lang":"en","name":"Amsterdam"},{"lang":"ar","name":"أمستردام"}]})");
// Down with "others_exit" true, so the other traffic leaves through it. No "via" is named.
const ActiveServicePtr kParis = service(
    R"({"id":"11","flag":"fr","location":"Paris","city_names":[{"lang":"en","name":"Paris"},{"lang":"ar","name":"باريس"}],
        "split_exit":{"state":"down","entry":"10","others_exit":true}})");
// Down as well but without "others_exit", so together with kParis a view gets two exits whose
// statuses differ.
const ActiveServicePtr kBerlin = service(
    R"({"id":"12","flag":"de","location":"Berlin","city_names":[{"lang":"en","name":"Berlin"},{"lang":"ar","name":"برلين"}],
        "split_exit":{"state":"down","entry":"10"}})");
// This and the next two carry no "split_exit" status. They serve as further destinations for the
// badge rows, which need up to five exits besides the entry.
const ActiveServicePtr kHelsinki = service(R"({"id":"13","flag":"fi","location":"Helsinki"})");
const ActiveServicePtr kVienna = service(R"({"id":"14","flag":"at","location":"Vienna"})");
const ActiveServicePtr kOslo = service(R"({"id":"15","flag":"no","location":"Oslo"})");
// Must stay below the services it lists: objects at namespace scope are initialised in the order
// they are written, and the list copies the pointers at that moment.
const ActiveServiceList kServices{kEntry, kParis, kBerlin, kHelsinki, kVienna, kOslo};

// The children go into a scroll view so that a column taller than the 900 high screen can scroll
// instead of having to fit.
WidgetPtr page(WidgetList children) {
  return ColoredBox::create({.color = KorvelPalette::base,
                             .child = SingleChildScrollView::create({.child = Padding::create({
                                 .padding = EdgeInsets::fromLTRB(12, 16, 12, 16),
                                 .child = Column::create({.children = std::move(children)}),
                             })})});
}

WidgetPtr gap() { return SizedBox::create({.height = 12}); }

// The key comes from the label, so "Restart" gives "step-Restart", and steps shown in one panel
// need different labels. With `action` false, onPressed stays empty and the button is drawn as
// disabled.
SplitExitStep step(const std::string& title, const std::string& text, const std::string& label, bool action) {
  return {.title = title, .text = text, .buttonLabel = label,
          .onPressed = action ? std::function<void()>([] {}) : nullptr, .elementKey = "step-" + label};
}

// Builds a split config as JSON and resolves it against kServices, so the badge rows get exits
// computed by the app's own code. A rule for "11" becomes {"preset_id":"p11","destination":"11"}.
// Destinations are service ids from kServices or words such as "direct".
std::optional<SplitExits> splitOf(const std::vector<std::string>& rules, const std::string& others) {
  // "rules" starts as an explicit array, so it is still an array when no rule is added.
  json::Json config{{"entry_service_id", "10"}, {"others", others}, {"rules", json::Json::array()}};
  for (const std::string& d : rules) config["rules"].push_back({{"preset_id", "p" + d}, {"destination", d}});
  return splitExitsOf(*kEntry, kServices, LocationSplitConfig::fromJson(config));
}

// Draws one page in each look and takes a screenshot of it. `build` is called again for each look,
// because texts may depend on the language, and each look gets its own AppScreen, so nothing
// carries over from the one before.
void shoot(const std::string& name, const std::function<WidgetPtr(const screen_testing::ScreenLook&)>& build) {
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    screen_testing::AppScreen screen(look, Size{420, 900});
    screen.show(build(look));
    // The order matters: the frames settle first, then the images are waited for, and after that
    // the picture is taken. A screenshot taken earlier could show an unfinished animation or an
    // image still missing.
    screen.tester().pumpAndSettle();
    screen.waitForImages();
    std::cout << "screenshot: " << screen.screenshot(name) << "\n";
    screen.expectCleanAssets();
  }
}

TEST(SplitExitScreens, CardsStripBannersAndPills) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // Expanded shares the row equally. On the full 420 width, the page padding takes 24 and the
  // three gaps 24, which leaves 372, or 93 for each of the four pills.
  auto pill = [](const std::string& label, bool primary, bool action) {
    return Expanded::create({.child = detail::PillButton::create(
                                 {.label = label, .onPressed = action ? std::function<void()>([] {}) : nullptr,
                                  .primary = primary, .height = 38})});
  };
  shoot("split_exit_views", [&](const screen_testing::ScreenLook&) {
    // The down card appears twice, full with one exit and compact with two, to cover the singular
    // and the joined title. The four pills at the end run through the combinations of primary and
    // action.
    return page({
        SplitMissingExitBanner::create({.missing = 2, .onChoose = [] {}, .serviceId = "10"}),
        gap(),
        SplitExitDownCard::create({.onDismiss = [] {}, .exits = {kParis}, .services = kServices, .onOpen = [] {}}),
        gap(),
        SplitExitDownCard::create(
            {.compact = true, .onDismiss = [] {}, .exits = {kParis, kBerlin}, .services = kServices, .onOpen = [] {}}),
        gap(),
        SplitExitStrip::create({.exits = {kParis, kBerlin}, .onTap = [] {}, .onDismiss = [] {}}),
        gap(),
        SplitExitRulesBanner::create({.exits = {kParis, kBerlin}, .services = kServices, .onOpen = [](const ActiveServicePtr&) {}}),
        gap(),
        Row::create({.children = {pill("1", true, true), SizedBox::create({.width = 8}), pill("2", true, false),
                                  SizedBox::create({.width = 8}), pill("3", false, true),
                                  SizedBox::create({.width = 8}), pill("4", false, false)}}),
    });
  });
}

TEST(SplitExitScreens, StatusPanelWithOneAndThreeSteps) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  shoot("split_exit_panel", [&](const screen_testing::ScreenLook& look) {
    // The steps take finished texts instead of catalogue keys, so the test translates them itself.
    // Looks in a language other than Arabic get the English texts.
    const bool ar = look.language == "ar";
    // The last step has no action, so the panel of three also shows a disabled button.
    const std::vector<SplitExitStep> three = {
        step(ar ? "أعد تشغيل VPN" : "Restart the VPN",
             ar ? "غالبًا ما تعيد إعادة التشغيل نقطة الخروج خلال دقائق." : "A restart often brings the exit back within a few minutes.",
             ar ? "إعادة التشغيل" : "Restart", true),
        step(ar ? "غيّر عنوان IP" : "Change the IP address", ar ? "عنوان جديد على الخادم نفسه." : "A new address on the same server.",
             ar ? "تغيير IP" : "Change IP", true),
        step(ar ? "غيّر الموقع" : "Change the location", ar ? "انقل الخدمة إلى مدينة أخرى." : "Move the service to another city.",
             ar ? "تغيير الموقع" : "Change location", false),
    };
    // The first panel leaves othersExit at its default and the second sets it, so both body texts
    // are drawn.
    return page({
        SplitExitStatusPanel::create({.placeName = ar ? "أمستردام" : "Amsterdam", .serviceId = "11", .steps = {three[0]}}),
        gap(),
        SplitExitStatusPanel::create(
            {.placeName = ar ? "أمستردام" : "Amsterdam", .serviceId = "11", .othersExit = true, .steps = three}),
    });
  });
}

TEST(SplitExitScreens, BadgeRows) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  shoot("vpn_split_badge_rows", [&](const screen_testing::ScreenLook&) {
    // From top to bottom: a row without a split, one exit, five exits centred, and four
    // destinations (three rules, with "14" for the other traffic) squeezed into a width of 110.
    return page({
        VpnSplitBadgeRow::create({}),
        gap(),
        VpnSplitBadgeRow::create({.exits = splitOf({"11"}, "direct")}),
        gap(),
        VpnSplitBadgeRow::create({.exits = splitOf({"11", "12", "13", "14", "15"}, "direct"), .centered = true}),
        gap(),
        SizedBox::create({.width = 110, .child = VpnSplitBadgeRow::create({.exits = splitOf({"11", "12", "13"}, "14")})}),
    });
  });
}

}  // namespace
}  // namespace korvel::app
