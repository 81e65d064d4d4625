// The checks page and the custom check sheet drawn in English and Arabic, on a narrow and a
// wide window: a guest's last minute of the first stage on a single route, the second stage
// on a pair with the speed measured (at the top and scrolled to the end of the list), and the
// sheet with a passed and a failed check.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/features/nopay/flow_c/checks/nopay_c_checks_page.h"
#include "app/features/nopay/flow_c/checks/nopay_custom_check_sheet.h"
#include "app/features/nopay/flow_c/checks/tests/checks_page_fixture.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;
using namespace checks_page_testing;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

NopayHomeView lastMinute() { return flowC(1, 42); }

NopayHomeView secondStagePair() {
  NopayHomeView v = withBc(flowC(2, 1210, 1500), [](NopayBcView& bc) { bc.mbps = 87; });
  v.signedIn = true;
  v.entry = NopayPlace{.country = "RU", .countryName = "Russia", .cityName = "Moscow"};
  v.chips[2].state = NopayChipState::ok;
  v.chips[3].state = NopayChipState::unverified;
  return v;
}

// `draw` runs on a fresh screen of the look and size, over a navigator home; the PNG is
// saved as `name`, "_wide" above 500 px.
void shoot(const ScreenLook& look, ui::Size size, const std::string& name,
           const std::function<void(SheetFixture&, StandInChecks&, ui::WidgetTester&)>& draw) {
  AppScreen screen(look, size);
  {
    SheetFixture f(screen.tester(), screen.texts());
    StandInChecks kit;
    f.showRoot = [&screen](ui::WidgetPtr root) { screen.showBare(std::move(root)); };
    f.showHome();
    draw(f, kit, screen.tester());
    f.settle();
    screen.waitForImages();
    screen.screenshot(name + (size.width > 500 ? "_wide" : ""));
    screen.expectCleanAssets();
  }
}

void page(SheetFixture& f, StandInChecks& kit, NopayHomeView view) {
  f.engine->shown = std::move(view);
  showNopayCChecksPage(f.home(), f.engine, kit.checks(), [](ui::BuildContext&) {}, [](ui::BuildContext&) {})
      .closed.ignore();
}

TEST(NopayCChecksScreensTest, DrawsNarrowAndWideInBothDirections) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  using Draw = std::function<void(SheetFixture&, StandInChecks&, ui::WidgetTester&)>;
  const std::vector<std::pair<std::string, Draw>> shots = {
      {"nopay_c_checks_last_minute", [](SheetFixture& f, StandInChecks& kit, ui::WidgetTester&) { page(f, kit, lastMinute()); }},
      {"nopay_c_checks_second_stage", [](SheetFixture& f, StandInChecks& kit, ui::WidgetTester&) { page(f, kit, secondStagePair()); }},
      // The same scrolled to the end of the list: the speed and address rows.
      {"nopay_c_checks_second_stage_end",
       [](SheetFixture& f, StandInChecks& kit, ui::WidgetTester& t) {
         page(f, kit, secondStagePair());
         f.settle();
         t.drag(ui::find::byKey(key(NopayCChecksPage::kChecksKey)), ui::Offset(0, -900));
       }},
      {"nopay_c_custom_check",
       [](SheetFixture& f, StandInChecks& kit, ui::WidgetTester& t) {
         page(f, kit, lastMinute());
         f.settle();
         showNopayCustomCheck(f.home(), kit.checks()).ignore();
         f.settle();
         // Two results: one that failed, then one that passed (newest first).
         for (const auto& [address, result] :
              std::vector<std::pair<std::string, NopayCheckResult>>{
                  {"blocked.example.org", {.ok = false, .ms = 3000, .err = "timeout"}},
                  {"news.example.com/world", {.ok = true, .ms = 1340}}}) {
           t.enterText(ui::find::byKey(key(NopayCustomCheckBody::kFieldKey)), address);
           f.tapKey(NopayCustomCheckBody::kGoKey);
           kit.answer(result);
           f.settle();
         }
       }},
  };
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    for (const auto& [name, draw] : shots) {
      SCOPED_TRACE(name);
      shoot(look, {400, 720}, name, draw);
      shoot(look, {1100, 720}, name, draw);
    }
  }
}

}  // namespace
}  // namespace korvel::app
