// The invite tariff picker: its columns by width, which tiles react, the price lines and
// badges, and the summary's text for the chosen plan; English and Arabic screenshots under
// test_output/screens.

#include "app/widgets/share/tariff_picker/invite_tariff_picker.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// One option per plan, each in another state: discounted, coming soon, available at the plain
// price, and unavailable without a price. Tests pick entries by index, so personal must stay first
// and free fourth.
const std::vector<InviteTariffOption> kOptions = {
    {.tariff = InviteTariff::personal, .price = "$5.99 / mo", .promoPrice = "$5.09 / mo", .available = true},
    {.tariff = InviteTariff::shared, .price = "$2.99 / mo", .available = false, .comingSoon = true},
    {.tariff = InviteTariff::choice, .price = "$2.99", .available = true},
    {.tariff = InviteTariff::free, .available = false},
};

// Checks the plain functions alone, so it needs neither a screen nor fonts.
TEST(InviteTariffPickerRulesTest, ColumnsAndSummary) {
  EXPECT_EQ(inviteTariffColumns(599), 2);
  EXPECT_EQ(inviteTariffColumns(600), 4);
  // Empty texts are enough, because a summary carries translation keys and none of the plan names
  // expected below is translated.
  const toolkit::l10n::Localizations texts = toolkit::l10n::Localizations::empty(toolkit::l10n::Locale("en"));
  struct Case {
    std::vector<InviteTariffOption> options;
    InviteTariff selected;
    // No value here means that no summary is expected.
    std::optional<std::string> key;
    std::string tariff;
    std::string price;
  };
  // The shared row shows that an unavailable plan still gets its price. The free row has an option
  // but no price, so it uses the noprice key; the last row lacks the option itself, so it gives
  // nothing.
  const std::vector<Case> cases = {
      {kOptions, InviteTariff::personal, "invite_tariff_sum_promo", "PERSONAL", "$5.09 / mo"},
      {kOptions, InviteTariff::shared, "invite_tariff_sum", "SHARED", "$2.99 / mo"},
      {kOptions, InviteTariff::choice, "invite_tariff_sum_choice", "PERSONAL / SHARED", "$2.99"},
      {{{.tariff = InviteTariff::choice, .price = "$2", .promoPrice = "$1.70", .available = true}}, InviteTariff::choice,
       "invite_tariff_sum_choice_promo", "PERSONAL / SHARED", "$1.70"},
      {kOptions, InviteTariff::free, "invite_tariff_sum_noprice", "FREE", ""},
      {{kOptions[0]}, InviteTariff::free, std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    const std::optional<InviteTariffSummary> summary = inviteTariffSummary(texts, c.options, c.selected, 15);
    // ASSERT and not EXPECT, because the lines below dereference both optionals and need them to
    // agree.
    ASSERT_EQ(summary.has_value(), c.key.has_value()) << inviteTariffName(c.selected);
    if (!summary) continue;
    EXPECT_EQ(summary->key, *c.key);
    EXPECT_EQ(summary->tariff, c.tariff);
    EXPECT_EQ(summary->price, c.price);
    EXPECT_EQ(summary->percent, "15");
  }
}

// Shows one picker at a time and records in `chosen` the plans it reports. The selection stays as
// passed, since nothing feeds a report back into the props.
class InviteTariffPickerTest : public ::testing::Test {
 protected:
  void SetUp() override { KORVEL_REQUIRE_PROGRAM_FONTS(); }
  void show(const ScreenLook& look, double width, InviteTariffPickerProps props) {
    // One screen at a time: each holds an executor scope over the one before it.
    screen.reset();
    screen = std::make_unique<AppScreen>(look, ui::Size{width, 700});
    // Replaces any callback a test passes, so reports always end up in `chosen`.
    props.onSelected = [this](InviteTariff t) { chosen.push_back(t); };
    // Zero padding gives the picker the whole screen width, so the width argument decides the
    // columns directly.
    screen->show(ui::Padding::create({.padding = ui::EdgeInsets::all(0), .child = InviteTariffPicker::create(std::move(props))}));
    screen->tester().pumpAndSettle();
  }
  // Finds the tile by prefix and untranslated plan name, as build() composes the key, then draws
  // one frame.
  void tapTile(InviteTariff t) {
    screen->tester().tap(find::byKey(key(std::string(InviteTariffPicker::kTilePrefix) + std::string(inviteTariffName(t)))));
    screen->tester().pump();
  }
  ui::Rect rectOf(InviteTariff t) {
    return screen->tester().getRect(find::byKey(key(std::string(InviteTariffPicker::kTilePrefix) + std::string(inviteTariffName(t)))));
  }
  std::string tr(const std::string& k) { return screen->texts()->tr(k); }
  std::unique_ptr<AppScreen> screen;
  // Not emptied by show(); a test that shows a second picker clears it itself.
  std::vector<InviteTariff> chosen;
};

TEST_F(InviteTariffPickerTest, OnlyAvailableUnselectedTilesReactAndNoneWhileBusy) {
  std::vector<InviteTariffOption> options = kOptions;
  // With free available its tile reacts and gets the no-payment line, which the shared set of
  // options leaves out.
  options[3].available = true;  // free
  show({"en", 1}, 400, {.percent = 15, .options = options, .selected = InviteTariff::personal});
  // Personal is already selected and shared is unavailable, so of four taps only choice and free
  // are reported, in that order.
  for (InviteTariff t : {InviteTariff::personal, InviteTariff::shared, InviteTariff::choice, InviteTariff::free}) tapTile(t);
  EXPECT_EQ(chosen, (std::vector<InviteTariff>{InviteTariff::choice, InviteTariff::free}));
  EXPECT_EQ(find::text("$5.09 / mo").count(), 1u) << "the discounted price of an available plan";
  EXPECT_EQ(find::text(tr("invite_tariff_from") + " $2.99").count(), 1u);
  EXPECT_EQ(find::byKey(key(InviteTariffPicker::kFreeNoPaymentKey)).count(), 1u);
  EXPECT_EQ(find::text(tr("invite_tariff_soon")).count(), 1u);
  // Two columns: four tiles in two rows.
  EXPECT_EQ(rectOf(InviteTariff::personal).top, rectOf(InviteTariff::shared).top);
  // At 400 wide, shared ends the first row and choice starts the second.
  EXPECT_LT(rectOf(InviteTariff::shared).top, rectOf(InviteTariff::choice).top);
  EXPECT_DOUBLE_EQ((rectOf(InviteTariff::personal).bottom - rectOf(InviteTariff::personal).top), InviteTariffPicker::kTileHeight);

  // Drop the two reports from above, or the busy check would fail on old entries.
  chosen.clear();
  // Same options, but busy: even choice and free, which reacted before, must stay silent.
  show({"en", 1}, 400, {.percent = 15, .options = options, .selected = InviteTariff::personal, .busy = true});
  for (InviteTariff t : {InviteTariff::choice, InviteTariff::free}) tapTile(t);
  EXPECT_TRUE(chosen.empty()) << "busy: nothing reacts";

  // A selected plan that is unavailable is not drawn as selected and shows its badge.
  options[0].available = false;
  // 640 is past the limit of 600, so this screen also serves the four-column check at the end.
  show({"en", 1}, 640, {.percent = 15, .options = options, .selected = InviteTariff::personal});
  EXPECT_EQ(find::text(tr("invite_tariff_unavailable")).count(), 1u);
  // Personal still has its promo price of $5.09, but an unavailable tile ignores it.
  EXPECT_EQ(find::text("$5.99 / mo").count(), 1u) << "unavailable: the plain price";
  tapTile(InviteTariff::personal);
  EXPECT_TRUE(chosen.empty());
  // The first and fourth tiles share a top edge, so all four fit in one row, rounding included.
  EXPECT_EQ(rectOf(InviteTariff::personal).top, rectOf(InviteTariff::free).top) << "four columns from 600";
}

TEST_F(InviteTariffPickerTest, Screens) {
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    // Uses the options unchanged, so the shot holds a selected tile, both badges and a plain price
    // together.
    show(look, 400, {.percent = 15, .options = kOptions, .selected = InviteTariff::personal});
    // Wait for the images first, or the shot could be taken before they are drawn.
    screen->waitForImages();
    screen->screenshot("invite_tariff_picker");
    screen->expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
