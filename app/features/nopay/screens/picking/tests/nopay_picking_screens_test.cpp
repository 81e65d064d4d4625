// The picking page drawn in English and Arabic, on a narrow and a wide window: the search
// under way, a single route connecting, a pair with its price note, the checks after the
// route came up, and the all-probes sheet.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/nopay/screens/picking/nopay_picking_page.h"
#include "app/features/nopay/screens/picking/nopay_probe_list.h"
#include "app/features/nopay/screens/picking/tests/picking_fixture.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;
using namespace picking_testing;
using screen_testing::ScreenLook;

// Seven probes that all have an answer, one of them failed with a time of 0. allAnswered() takes
// the largest time as the slowest, here the 240 of France; the failed row's 0 can't raise it.
std::vector<NopayProbeRow> answeredRows() {
  return {single(kDe, true, 48), single(kNl, true, 63),  single(kFi, true, 121), single(kSe, true, 87),
          single(kPl, false, 0), single(kFr, true, 240), single(kLv, true, 35)};
}

// Mixes the three states of a row: ok with a time, failed without one, and no answer yet, where
// both optionals stay empty.
NopayHomeView searchView() {
  return picking(searching(
      {single(kDe, true, 48), single(kNl), single(kFi, false), single(kSe, true, 87), single(kPl), entryRow(kRu)}));
}

NopayHomeView singleView() {
  NopayPickView pick = allAnswered(answeredRows());
  // Set by hand, as nothing here derives the exit from the rows: the lowest time is Latvia's 35,
  // not the 63 of the Netherlands.
  pick.exit = kNl;
  return picking(pick);
}

NopayHomeView pairView() {
  std::vector<NopayProbeRow> rows = {single(kDe, false), single(kNl, false, 0), single(kFi), entryRow(kRu, true, 31),
                                     entryRow(kKz)};
  // searching() leaves slowestMs at its default, where allAnswered() would have set it to 31.
  // Finland and Kazakhstan keep rows without an answer although the pick is marked answered next.
  NopayPickView pick = searching(rows);
  pick.answered = true;
  pick.pair = true;
  pick.entry = kRu;
  // Repeats the time of the kRu entry row above. The two values aren't linked, so change them
  // together.
  pick.entryMs = 31;
  pick.exit = kFi;
  NopayHomeView view = picking(pick);
  view.entryHome = true;
  view.prices = NopayPriceStrings{.inputs = {.hint = {.route = NopayPriceRoute::gateway,
                                                      .currency = "USD",
                                                      .one = "4.99",
                                                      .pair = "8.99",
                                                      .pairAvailable = true},
                                             .countryCode = "RU"}};
  return view;
}

NopayHomeView checksView() {
  NopayHomeView view = singleView();
  view.pick.connected = true;
  view.localDirect = true;
  // Assigning replaces the four pending chips that picking() added; appending would leave those
  // categories in the list twice. The five chips cover the ok, pending, failed and applied states.
  view.chips = {{NopayCheckCategory::foreign, NopayChipState::ok},
                {NopayCheckCategory::video, NopayChipState::ok},
                {NopayCheckCategory::social, NopayChipState::pending},
                {NopayCheckCategory::messenger, NopayChipState::failed},
                {NopayCheckCategory::localDirect, NopayChipState::applied}};
  return view;
}

void openPage(SheetFixture& f) { showNopayPickingPage(f.home(), f.engine); }

TEST(NopayPickingScreensTest, DrawsNarrowAndWideInBothDirections) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Scene {
    std::string name;
    std::function<NopayHomeView()> view;
    SheetOpener open;
  };
  const std::vector<Scene> scenes = {
      {"nopay_picking_search", searchView, openPage},
      {"nopay_picking_single", singleView, openPage},
      {"nopay_picking_pair", pairView, openPage},
      {"nopay_picking_checks", checksView, openPage},
      {"nopay_picking_all_probes", singleView,
       [](SheetFixture& f) {
         openPage(f);
         // The show-all control is part of the page, so the page has to be open and settled before
         // the tap can find it.
         f.settle();
         f.tapKey(nopay_picking::ProbeList::kShowAllKey);
       }},
  };
  // Two languages, five scenes and two window widths give 20 shots; Arabic supplies the
  // right-to-left half.
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    for (const Scene& scene : scenes) {
      SCOPED_TRACE(scene.name);
      // Hands the scene's view to the engine that openPage() passes to the page. The view is built
      // anew on each call, so no shot inherits another's state.
      const SheetOpener before = [&scene](SheetFixture& f) { f.engine->shown = scene.view(); };
      takeSheetShot(look, {400, 720}, scene.name, scene.open, before);
      takeSheetShot(look, {1100, 720}, scene.name, scene.open, before);
    }
  }
}

}  // namespace
}  // namespace korvel::app
