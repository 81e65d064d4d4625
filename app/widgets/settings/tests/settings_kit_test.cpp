/*
 * Tests the settings kit and the account card by building them in a widget tester, then measuring
 * rectangles, reading props and tapping. The fixture's show() puts one widget under a small text
 * table at a given language and width, and may be called again within a test to swap in new props.
 * Layout checks compare exact edges, so they depend on the paddings, borders and gaps set in the
 * widgets. The last test stands apart from the fixture: it builds a whole page in each screen look
 * and takes a screenshot of it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/account_info.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/settings/account_info_widget.h"
#include "app/widgets/settings/settings_colors.h"
#include "app/widgets/settings/settings_tiles.h"
#include "app/widgets/tests/widget_test_support.h"
#include "app/widgets/text_by_icon_tile.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/rendering/text/render_paragraph.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

// Value keys compare by their content, so a key made afresh for a finder matches the one given to
// the widget.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The name serves as both key and title, so a test can find the entry either way. The blue icon
// badge matters to the divider tests, which measure against it.
ui::WidgetPtr entry(const std::string& name, std::function<void()> tap = {}) {
  return TextByIconTile::create({.key = key(name),
                                 .title = name,
                                 .subtitle = name + " subtitle",
                                 .onPressed = std::move(tap),
                                 .leadingBadge = SettingsIconBadge::create({.icon = AppIcons::shield,
                                                                           .color = SettingsColors::blue}),
                                 .trailingArrow = true});
}

// Goes through the JSON reader instead of setting fields, so the account tests depend on these
// field names too. The credits are given as text, and the card is expected to show them as "EUR
// 12.50", with both decimals.
AccountInfo account(const std::string& email) {
  return AccountInfo::fromJson(
      {{"email", email}, {"client_id", "C-104233"}, {"currency", "EUR"}, {"total_credits", "12.50"}});
}

// GoogleTest makes a new fixture for each test, so no tree, pending work or tap carries over from
// one test to the next.
class SettingsKitTest : public ::testing::Test {
 protected:
  // Align loosens the constraints from the root; without it the SizedBox would be forced to the
  // size of the whole surface and width would have no effect. The five texts stay English in each
  // language, so passing "ar" turns the reading direction without changing the words.
  void show(ui::WidgetPtr child, const std::string& language = "en", double width = 400) {
    // Straight under the texts: a navigator would keep the first page it built.
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = widget_testing::texts({{"client_id", "Client ID"},
                                                 {"credits", "Credits"},
                                                 {"logout", "Sign out"},
                                                 {"email_change_menu", "Change e-mail"},
                                                 {"accounts_title", "Accounts"}},
                                                language),
         .child = ui::Align::create({.alignment = ui::Alignment::topCenter,
                                     .child = ui::SizedBox::create({.width = width, .child = std::move(child)})})}));
    // Runs one more frame before a test measures or taps anything.
    tester.pump();
  }
  // Returns the lines in tree order, which in a column is from top to bottom; the tests index the
  // result on that basis.
  std::vector<ui::Rect> dividers() {
    std::vector<ui::Rect> rects;
    // Dividers are recognised by their plain colour. The card and badge containers carry theirs
    // inside a decoration, so they don't match. A divider drawn with another widget or colour
    // would no longer be found here.
    const ui::Finder finder = find::byWidgetPredicate([](const ui::Widget& w) {
      const auto* box = dynamic_cast<const ui::Container*>(&w);
      return box && box->props.color == SettingsColors::divider;
    });
    for (ui::Element* element : tester.elements(finder)) {
      // getRect takes a finder, and the divider finder can match several elements. Comparing
      // addresses narrows it to exactly this one.
      rects.push_back(tester.getRect(find::byElementPredicate([element](const ui::Element& e) { return &e == element; })));
    }
    return rects;
  }

  // The tester must be declared before the scope, which is made from its executor. Members are
  // destroyed in reverse order, so the scope ends while the executor still exists.
  ui::WidgetTester tester{ui::WidgetTesterOptions{.fonts = ui::text_testing::testFontRegistry()}};
  toolkit::async::Executor::Scope scope{tester.executor()};
};

TEST_F(SettingsKitTest, AGroupCardDropsSpacersAndDividesEachPairOfEntriesOnce) {
  // Five spacers of different kinds surround three entries: at the start, between each pair and at
  // the end. Both a Spacer and an empty SizedBox lie between the first two, so one divider per
  // spacer would give the wrong count.
  const ui::WidgetList children{ui::SizedBox::create({.height = 12}), entry("first"), ui::Spacer::create({}),
                                ui::SizedBox::create({}), entry("second"), ui::SizedBox::create({.width = 4}),
                                entry("third"), ui::SizedBox::create({.height = 8})};
  // entriesOf is checked directly first, so a failure here points to the filter and not to the
  // layout.
  EXPECT_EQ(SettingsGroupCard::entriesOf(children).size(), 3u);
  // A box that holds something is an entry, not a spacer.
  EXPECT_EQ(SettingsGroupCard::entriesOf({ui::SizedBox::create({.height = 40, .child = entry("boxed")})}).size(), 1u);

  show(SettingsGroupCard::create({.children = children}));
  const std::vector<ui::Rect> lines = dividers();
  // An ASSERT, because the checks below index both lines.
  ASSERT_EQ(lines.size(), 2u);
  const ui::Rect first = tester.getRect(find::byKey(key("first")));
  const ui::Rect second = tester.getRect(find::byKey(key("second")));
  const ui::Rect third = tester.getRect(find::byKey(key("third")));
  EXPECT_DOUBLE_EQ(first.top, tester.getRect(find::byType<SettingsGroupCard>()).top + 1)
      << "nothing above the first entry but the card's border";
  // Each edge must meet the next exactly. A spacer that slipped through would show as a gap: the
  // leading one alone would push the first entry down by 12.
  EXPECT_DOUBLE_EQ(lines[0].top, first.bottom);
  EXPECT_DOUBLE_EQ(second.top, lines[0].bottom);
  EXPECT_DOUBLE_EQ(lines[1].top, second.bottom);
  EXPECT_DOUBLE_EQ(third.top, lines[1].bottom);
  EXPECT_DOUBLE_EQ(lines[0].height(), 1);
}

TEST_F(SettingsKitTest, DividersStartAfterTheBadgesOnTheReadingSide) {
  // The loop variable is a std::string, not the literal's pointer, so the comparison with "en"
  // below goes by content.
  for (const std::string language : {"en", "ar"}) {
    SCOPED_TRACE(language);
    // The second turn puts the Arabic tree in place of the English one in the same tester, so the
    // rectangles must be read again after each show.
    show(SettingsGroupCard::create({.children = {entry("first"), entry("second")}}), language);
    const std::vector<ui::Rect> lines = dividers();
    ASSERT_EQ(lines.size(), 1u);
    const ui::Rect card = tester.getRect(find::byType<SettingsGroupCard>());
    const ui::Rect badge = tester.getRect(find::descendant(find::byKey(key("first")), find::byType<SettingsIconBadge>()));
    if (language == "en") {
      // The line starts 1 + 64 = 65 inside the card's left edge: the border, then the indent. It
      // ends at the border on the other side, so in a card 400 wide it is 400 - 2 - 64 = 334 long.
      EXPECT_DOUBLE_EQ(lines[0].left, card.left + 1 + SettingsGroupCard::kDividerIndent);
      // Checked against the real badge as well, because the indent is a sum of constants and would
      // not follow if the entry's own padding changed.
      EXPECT_GT(lines[0].left, badge.right);
      EXPECT_DOUBLE_EQ(lines[0].right, card.right - 1);
    } else {
      // The mirror image: the indent is now measured from the right edge and the line runs on to
      // the left border.
      EXPECT_DOUBLE_EQ(lines[0].right, card.right - 1 - SettingsGroupCard::kDividerIndent);
      EXPECT_LT(lines[0].right, badge.left);
      EXPECT_DOUBLE_EQ(lines[0].left, card.left + 1);
    }
  }
}

TEST_F(SettingsKitTest, AGroupCardOfOneEntryHasNoDivider) {
  // The spacer comes first on purpose: if it were counted as an entry, a line would appear above
  // the only real one.
  show(SettingsGroupCard::create({.children = {ui::SizedBox::create({.height = 8}), entry("only")}}));
  EXPECT_TRUE(dividers().empty());
  EXPECT_EQ(find::byKey(key("only")).count(), 1u);
}

TEST_F(SettingsKitTest, ASwitchEntryWithoutAValueShowsOffAndATapElsewhereTurnsItOn) {
  std::optional<bool> value;
  std::vector<bool> changes;
  // Captures by reference and reads value at each call, so each call describes the state after the
  // last change. The kit keeps no state, so the test has to show a new tile after each tap, as the
  // settings page's owner would.
  auto tile = [&] {
    return SettingsSwitchTile::create({.icon = AppIcons::shield,
                                       .title = "Ad-blocking DNS",
                                       .subtitle = "Blocks ads",
                                       .switchKey = key("adblock-dns-toggle"),
                                       .value = value,
                                       .onChanged = [&](bool on) {
                                         // Records the whole sequence, not just the last value, so
                                         // a tap that reported twice would be noticed.
                                         changes.push_back(on);
                                         value = on;
                                       }});
  };
  show(tile());
  // Looks the switch up again on each call, since every show puts a new widget in the tree.
  const auto shown = [&] { return tester.widget<ui::Switch>(find::byKey(key("adblock-dns-toggle"))).props.value; };
  EXPECT_FALSE(shown());
  // From no value, which counts as off, a tap on the title must report true.
  tester.tap(find::text("Ad-blocking DNS"));
  EXPECT_EQ(changes, std::vector<bool>{true});
  show(tile());
  EXPECT_TRUE(shown());
  // The switch itself hands over its new value; a tap on the entry the opposite of the current one.
  tester.tap(find::byKey(key("adblock-dns-toggle")));
  // Just one new element, false, shows that a tap on the switch does not also reach the entry's
  // own handler, which would have reported a second change.
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  show(tile());
  // The subtitle is part of the tap target as well; the value is false again by now, so the tap
  // reports true.
  tester.tap(find::text("Blocks ads"));
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
}

// A subtitle long enough to wrap stops short of the switch on either reading side.
TEST_F(SettingsKitTest, ASwitchEntrysTextsKeepClearOfTheSwitch) {
  const std::string subtitle = "Let programs on this computer control the VPN through a local socket";
  for (const std::string language : {"en", "ar"}) {
    SCOPED_TRACE(language);
    // At 360, narrower than the default 400, the long subtitle has to wrap, which is when it could
    // run under the switch.
    show(SettingsSwitchTile::create({.icon = AppIcons::shield,
                                     .title = "Command-line control",
                                     .subtitle = subtitle,
                                     .switchKey = key("cli-toggle"),
                                     .value = true,
                                     .onChanged = [](bool) {}}),
         language, 360);
    const ui::Rect toggle = tester.getRect(find::byKey(key("cli-toggle")));
    // The title is checked along with the subtitle, since both share the space beside the switch.
    for (const ui::Rect text : {tester.getRect(find::text(subtitle)), tester.getRect(find::text("Command-line control"))}) {
      if (language == "en") {
        // An inequality, because a text may end before the space it is given; only the gap to the
        // switch is fixed. In Arabic the switch stands on the left, so the comparison turns round.
        EXPECT_LE(text.right + TextByIconTile::kTrailingGap, toggle.left);
      } else {
        EXPECT_GE(text.left, toggle.right + TextByIconTile::kTrailingGap);
      }
    }
  }
}

TEST_F(SettingsKitTest, TilesAndPillsCallTheirTapActionAndPillsBearTheirKey) {
  int tiles = 0;
  int pills = 0;
  // The tile and the pill share one tree but count separately, so a tap that reached the wrong one
  // would show up in the counts.
  show(ui::Column::create(
      {.mainAxisSize = ui::MainAxisSize::min,
       .children = {SettingsBentoTile::create({.icon = AppIcons::shield,
                                               .color = SettingsColors::green,
                                               .pillText = "2 VPNs",
                                               .pillHighlighted = true,
                                               .title = "Subscriptions",
                                               .subtitle = "Renewals and plans",
                                               .onTap = [&] { ++tiles; }}),
                    ProfileActionPill::create({.key = key("settings-email-change"),
                                               .icon = AppIcons::alternateEmail,
                                               .label = "Change e-mail",
                                               .onTap = [&] { ++pills; }})}}));
  tester.tap(find::text("Renewals and plans"));
  // The pill has no handler of its own, so this tap has to reach the card around it: the second of
  // the two counted.
  tester.tap(find::text("2 VPNs"));
  EXPECT_EQ(tiles, 2) << "the whole card is the tap target";
  tester.tap(find::byKey(key("settings-email-change")));
  EXPECT_EQ(pills, 1);
  // Shows that pillHighlighted arrives at the inner badge. The lookup by type is unambiguous
  // because ProfileActionPill does not contain a SettingsPillBadge.
  const auto& pill = tester.widget<SettingsPillBadge>(find::byType<SettingsPillBadge>());
  EXPECT_TRUE(pill.props.highlighted);
}

TEST_F(SettingsKitTest, AnAccountCardWithoutActionsHasNoSecondRow) {
  int signOuts = 0;
  // Neither onEmailChange nor onAccounts is given, and the card is expected to leave out the whole
  // action row rather than show disabled buttons.
  show(AccountInfoWidget::create({.info = account("ana@example.com"), .onLogout = [&] { ++signOuts; }}));
  // The expected lines join a label from the text table with a field from account(): "Client ID"
  // with "C-104233", "Credits" with currency and amount.
  EXPECT_EQ(find::text("ana@example.com").count(), 1u);
  EXPECT_EQ(find::text("Client ID C-104233").count(), 1u);
  EXPECT_EQ(find::text("Credits EUR 12.50").count(), 1u);
  EXPECT_EQ(find::byKey(key("settings-account-actions")).count(), 0u);
  EXPECT_EQ(find::byType<ProfileActionPill>().count(), 0u);
  // The search is limited to the sign-out button's subtree, so a tooltip elsewhere on the card
  // can't satisfy it. The message must be the text behind "logout", not the key itself.
  EXPECT_EQ(tester.widget<ui::Tooltip>(find::descendant(find::byKey(key(AccountInfoWidget::kLogoutKey)),
                                                         find::byType<ui::Tooltip>()))
                .props.message,
            "Sign out");
  tester.tap(find::byKey(key(AccountInfoWidget::kLogoutKey)));
  EXPECT_EQ(signOuts, 1);
}

TEST_F(SettingsKitTest, AnAccountCardWithOneActionGivesItsPillTheWholeRow) {
  int accounts = 0;
  show(AccountInfoWidget::create({.info = account("ana@example.com"), .onLogout = [] {}, .onAccounts = [&] { ++accounts; }}));
  // Only onAccounts is given, so exactly one pill may appear, and the next check confirms that it
  // isn't the e-mail one.
  ASSERT_EQ(find::byType<ProfileActionPill>().count(), 1u);
  EXPECT_EQ(find::byKey(key(AccountInfoWidget::kEmailChangeKey)).count(), 0u);
  const ui::Rect card = tester.getRect(find::byType<AccountInfoWidget>());
  const ui::Rect pill = tester.getRect(find::byKey(key(AccountInfoWidget::kAccountsKey)));
  // At the default width this is 400 - 28 - 2 = 370: the padding of 14 and the border of 1, each
  // on two sides.
  EXPECT_DOUBLE_EQ(pill.width(), card.width() - 2 * 14 - 2) << "the card's width inside its padding and border";
  tester.tap(find::byKey(key(AccountInfoWidget::kAccountsKey)));
  EXPECT_EQ(accounts, 1);
}

TEST_F(SettingsKitTest, AnAccountCardWithBothActionsSharesTheRowEqually) {
  int changes = 0;
  int accounts = 0;
  show(AccountInfoWidget::create({.info = account("ana@example.com"),
                                  .onLogout = [] {},
                                  .onEmailChange = [&] { ++changes; },
                                  .onAccounts = [&] { ++accounts; }}));
  const ui::Rect change = tester.getRect(find::byKey(key(AccountInfoWidget::kEmailChangeKey)));
  const ui::Rect other = tester.getRect(find::byKey(key(AccountInfoWidget::kAccountsKey)));
  // The labels differ in length, "Change e-mail" against "Accounts", so equal widths show that the
  // row is divided evenly and not by content.
  EXPECT_DOUBLE_EQ(change.width(), other.width());
  EXPECT_LT(change.left, other.left) << "e-mail change first";
  EXPECT_EQ(find::text("Change e-mail").count(), 1u);
  EXPECT_EQ(find::text("Accounts").count(), 1u);
  tester.tap(find::byKey(key(AccountInfoWidget::kEmailChangeKey)));
  EXPECT_EQ(changes, 1);
  // The other counter must stay at zero, which shows that the two callbacks are not swapped or
  // both called.
  EXPECT_EQ(accounts, 0);
}

TEST_F(SettingsKitTest, ALongEmailIsCutOnOneLineAndTheCreditsWrapWhenNarrow) {
  const std::string email = "a.very.long.mailbox.name.for.testing@subdomain.example-company.com";
  // 300 is too narrow for the address, and also for client id and credits on one line, so one tree
  // shows both effects.
  show(AccountInfoWidget::create({.info = account(email), .onLogout = [] {}}), "en", 300);
  // Casting to a reference throws if the key no longer sits on a paragraph, so the test fails
  // instead of going on with a null pointer.
  auto& paragraph = dynamic_cast<ui::RenderParagraph&>(tester.renderObject(find::byKey(key("settings-account-email"))));
  EXPECT_TRUE(paragraph.didExceedMaxLines()) << "ellipsised";
  const ui::Rect emailRect = tester.getRect(find::byKey(key("settings-account-email")));
  const ui::Rect idRect = tester.getRect(find::byKey(key("settings-account-client-id")));
  // The two texts may differ in font size, so the client id's height serves only as a rough
  // measure: an address broken over two lines would reach about twice that height.
  EXPECT_LT(emailRect.height(), 2 * idRect.height()) << "one line";
  const ui::Rect credits = tester.getRect(find::byKey(key("settings-account-credits")));
  EXPECT_GE(credits.top, idRect.bottom) << "the credits wrap under the client id";

  // The same card with a short address at 700 checks the opposite case, so that a card which
  // always cut or always wrapped would fail.
  show(AccountInfoWidget::create({.info = account("ana@example.com"), .onLogout = [] {}}), "en", 700);
  EXPECT_FALSE(dynamic_cast<ui::RenderParagraph&>(tester.renderObject(find::byKey(key("settings-account-email"))))
                   .didExceedMaxLines());
  // Equal tops mean that both texts lie on the same line.
  EXPECT_DOUBLE_EQ(tester.getRect(find::byKey(key("settings-account-credits"))).top,
                   tester.getRect(find::byKey(key("settings-account-client-id"))).top)
      << "side by side where both fit";
}

TEST_F(SettingsKitTest, ASectionHeaderIsUpperCase) {
  // The title is given in mixed case and is not in the text table, so the capitals can only come
  // from the header itself.
  show(SettingsSectionHeader::create({.title = "Help and about"}));
  EXPECT_EQ(find::text("HELP AND ABOUT").count(), 1u);
}

// The kit in use as the settings page shows it, in every look.
TEST(SettingsKitScreens, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    // Names the look in any failure message, as the same checks run for each one.
    SCOPED_TRACE(look.name());
    // Each look gets a screen of its own, destroyed at the end of the turn; the texts taken from
    // it below are used only within that turn.
    screen_testing::AppScreen screen(look, {400, 900});
    const auto& t = *screen.texts();
    // The Expanded must be a direct child of the Row that takes the tile, and gives both tiles the
    // same share: on a page 400 wide, (400 - 32 - 12) / 2 = 178 each. That is narrow enough for
    // titles and pills to come near their limits. The flag on sets both the badge colour and the
    // pill's highlight.
    auto bento = [&](const char* title, const char* subtitle, const char* pill, bool on) {
      return ui::Expanded::create({.child = SettingsBentoTile::create({.icon = AppIcons::shield,
                                                                       .color = on ? SettingsColors::green : SettingsColors::blue,
                                                                       .pillText = t.tr(pill),
                                                                       .pillHighlighted = on,
                                                                       .title = t.tr(title),
                                                                       .subtitle = t.tr(subtitle),
                                                                       .onTap = [] {}})});
    };
    // The texts are looked up for the look's language but don't fit their places: the switch, for
    // one, is titled with change_language. Only the layout matters here. The 4-high box in the
    // group card is dropped, so its three entries show two dividers. The scroll view lets the page
    // grow taller than the screen where texts run longer.
    ui::WidgetPtr page = ui::SingleChildScrollView::create(
        {.child = ui::Padding::create(
             {.padding = ui::EdgeInsets::all(16),
              .child = ui::Column::create(
                  {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                   .children = {
                       AccountInfoWidget::create({.info = account("ana.longname.example@mail.example.com"),
                                                  .onLogout = [] {},
                                                  .onEmailChange = [] {},
                                                  .onAccounts = [] {}}),
                       ui::SizedBox::create({.height = 16}),
                       ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                        .children = {bento("recurring_settings_title", "update_ready_subtitle",
                                                           "settings_badge_up_to_date", true),
                                                     ui::SizedBox::create({.width = 12}),
                                                     bento("service_history_title", "update_available_inapp_subtitle",
                                                           "update_check_title", false)}}),
                       ui::SizedBox::create({.height = 20}),
                       SettingsSectionHeader::create({.title = t.tr("support_title")}),
                       SettingsGroupCard::create(
                           {.children = {TextByIconTile::create(
                                             {.title = t.tr("notifications_settings_title"),
                                              .subtitle = t.tr("update_up_to_date"),
                                              .onPressed = [] {},
                                              .leadingBadge = SettingsIconBadge::create(
                                                  {.icon = AppIcons::bell, .color = SettingsColors::blue}),
                                              .trailing = SettingsTrailingPillWithChevron::create(
                                                  {.text = t.tr("settings_badge_up_to_date"), .highlighted = true})}),
                                         ui::SizedBox::create({.height = 4}),
                                         SettingsSwitchTile::create({.icon = AppIcons::shield,
                                                                     .title = t.tr("change_language"),
                                                                     .subtitle = t.tr("update_ready_vpn"),
                                                                     .switchKey = key("kit-switch"),
                                                                     .value = true,
                                                                     .onChanged = [](bool) {}}),
                                         TextByIconTile::create(
                                             {.title = t.tr("about_app"),
                                              .subtitle = t.tr("update_settings_subtitle_empty"),
                                              .onPressed = [] {},
                                              .leadingBadge = SettingsIconBadge::create(
                                                  {.icon = AppIcons::systemUpdate, .color = SettingsColors::green}),
                                              .trailingArrow = true})}})}})})});
    screen.show(page);
    screen.tester().pump();
    // Images have to be in place before the screenshot, or it could show empty spaces where they
    // belong.
    screen.waitForImages();
    screen.screenshot("settings_kit");
    screen.expectCleanAssets();
    // Puts an empty box in place of the page, so its widgets are taken down while the screen and
    // its texts still exist.
    screen.tester().pumpWidget(ui::SizedBox::create({}));
  }
}

}  // namespace
}  // namespace korvel::app
