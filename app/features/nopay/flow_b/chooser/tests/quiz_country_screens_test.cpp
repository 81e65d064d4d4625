// The quiz's country chooser drawn in English and Arabic, on a narrow and a wide window,
// over a loaded catalogue with a selection and exits in some of its countries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/flow_b/chooser/nopay_quiz_countries.h"
#include "app/features/nopay/flow_b/chooser/nopay_quiz_country_sheet.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_opener.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;
using screen_testing::ScreenLook;

// The two lists overlap only in NL: FI has an exit but no catalogue entry, while DE, FR, GB and TR
// are listed without an exit. The merge therefore gets a country from both sides, from the exits
// alone and from the catalogue alone. The long GB name gives the 400-wide window a row that is
// hard to fit.
void openChooser(SheetFixture& f) {
  const std::vector<NopayQuizExit> exits = {
      {.cid = "nl1", .country = "NL", .countryName = "Netherlands", .ms = 40},
      {.cid = "fi1", .country = "FI", .countryName = "Finland", .ms = 55},
  };
  const std::vector<NopayQuizCountry> catalogue = {
      {.code = "DE", .name = "Germany", .cities = {"Berlin"}},
      {.code = "NL", .name = "Netherlands", .cities = {"Amsterdam"}},
      {.code = "FR", .name = "France", .cities = {"Paris"}},
      {.code = "GB", .name = "United Kingdom of Great Britain and Northern Ireland", .cities = {"London"}},
      {.code = "TR", .name = "Türkiye", .cities = {"Istanbul"}},
  };
  const std::vector<NopayQuizCountry> countries = nopayQuizCountryMerge(catalogue, exits);
  showNopaySheet<NopayQuizCountry>(
      f.home(),
      [countries, exits](ui::BuildContext&) -> ui::WidgetPtr {
        // Both lists are captured by value because the builder can run after openChooser has
        // returned and its locals are gone. The wanted country DE is one without an exit of its
        // own.
        return NopayQuizCountryList::create({.countries = countries, .exits = exits, .countryWanted = "DE"});
      },
      {.scrolls = false, .tall = true})
      .ignore();
}

// An empty configuration hands the list no countries, exits or wanted country, which is the state
// drawn as loading.
void openLoading(SheetFixture& f) {
  showNopaySheet<NopayQuizCountry>(
      f.home(), [](ui::BuildContext&) -> ui::WidgetPtr { return NopayQuizCountryList::create({}); },
      {.scrolls = false, .tall = true})
      .ignore();
}

TEST(QuizCountryScreensTest, DrawsNarrowAndWideInBothDirections) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // Two languages, two window sizes and two openers make eight shots.
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    for (const ui::Size size : {ui::Size{400, 720}, ui::Size{1100, 720}}) {
      takeSheetShot(look, size, "nopay_quiz_countries", openChooser);
      takeSheetShot(look, size, "nopay_quiz_countries_loading", openLoading);
    }
  }
}

}  // namespace
}  // namespace korvel::app
