// The quiz page's steps drawn in English and Arabic, on a narrow and a wide window: each
// question, the result while the pick measures, and the result with one VPN and with a
// pair route chosen at home.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/features/nopay/flow_b/quiz_page/tests/quiz_world.h"

namespace korvel::app {
namespace {

using namespace quiz_testing;
using screen_testing::ScreenLook;

// Fixed price hints for a single VPN and for a pair, so the pictures do not depend on live prices.
NopayPriceStrings prices() {
  return {.inputs = {.hint = PriceHint::fromJson(
                         {{"route", "gateway"}, {"currency", "USD"}, {"one", "4.99"}, {"pair", "7.99"}}),
                     .countryCode = "DE"},
          .entryHome = true};
}

// Serves both finished results: it offers two exits and a pair, and the start and answers of each
// shot decide which mode comes out.
NopayQuizMeasure pairMeasure() {
  return {.exits = {exitIn("nl1", "NL", "Netherlands", 42), exitIn("de1", "DE", "Germany", 65)},
          .entryCount = 1, .pairAvailable = true, .homeCountry = "RU", .pairExitCountryName = "Finland",
          .pairExitCountry = "FI"};
}

struct Shot {
  std::string name;
  NopayQuizStarted facts;
  // Without a value no measure is handed over, which leaves the result step measuring.
  std::optional<NopayQuizMeasure> measure;
  // Keys of the cards to tap, in order; the step reached after the last one is the step drawn.
  std::vector<std::string> answers;
};

void take(const ScreenLook& look, ui::Size size, const Shot& shot) {
  QuizWorld w(look, size);
  w.f.engine->shown.prices = prices();
  w.f.engine->shown.entryHome = true;
  w.start(shot.facts);
  // Comes before the page opens, so a result step finds the measure already there.
  if (shot.measure) w.measure(*shot.measure);
  w.open();
  for (const std::string& answer : shot.answers) w.answer(answer);
  // Images may load after the first frame, and the picture should not be taken without them.
  w.screen.waitForImages();
  // The suffix keeps the two sizes apart: 400 keeps the plain name and 1100 gets "_wide".
  w.screen.screenshot(shot.name + (size.width > 500 ? "_wide" : ""));
  w.screen.expectCleanAssets();
}

TEST(QuizPageScreensTest, DrawsEveryStepNarrowAndWideInBothDirections) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  NopayQuizStarted wifi = russianStart(true);
  wifi.network = "wifi";
  // The same first answer leads to the entry question when the start has an entry at home, and to
  // the direct question when it has none.
  const std::vector<Shot> shots = {
      {"nopay_quiz_purpose", russianStart(true), std::nullopt, {}},
      {"nopay_quiz_entry", russianStart(true), std::nullopt, {"nopay-q1-foreign"}},
      {"nopay_quiz_direct", russianStart(false), std::nullopt, {"nopay-q1-foreign"}},
      {"nopay_quiz_networks", wifi, std::nullopt, {"nopay-q1-speed", "nopay-qe-yes"}},
      {"nopay_quiz_result_measuring", plainStart(), std::nullopt, {"nopay-q1-foreign", "nopay-q3-wifi"}},
      {"nopay_quiz_result_single", russianStart(false), pairMeasure(),
       {"nopay-q1-foreign", "nopay-q2-yes", "nopay-q3-both"}},
      {"nopay_quiz_result_pair", russianStart(true), pairMeasure(),
       {"nopay-q1-foreign", "nopay-qe-yes", "nopay-q3-mobile"}},
  };
  // Arabic covers the right-to-left layout. Seven shots in two languages and two sizes make 28
  // pictures.
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    for (const Shot& shot : shots) {
      SCOPED_TRACE(shot.name);
      take(look, {400, 720}, shot);
      take(look, {1100, 720}, shot);
    }
  }
}

}  // namespace
}  // namespace korvel::app
