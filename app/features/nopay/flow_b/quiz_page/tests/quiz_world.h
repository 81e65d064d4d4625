#pragma once

// What the quiz page's tests share: a screen with an empty home route and a scripted engine
// whose sink keeps every event, one quiz session whose start facts and measure the test
// hands in as the live kit would, the page pushed as flow B pushes it, and finding, tapping
// and waiting by key on virtual time.
//
//   QuizWorld w({"en", 1});
//   w.start(facts);                    // the start reply is known
//   w.open();                          // the page, at its first question
//   w.tapKey("nopay-q1-foreign"); w.pass();
//   w.measure(m);                      // the pick measured
//   EXPECT_TRUE(w.opened->submitted.value());

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/flow_b/quiz_page/nopay_quiz_page.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"
#include "app/utils/testing/app_screenshots.h"

namespace korvel::app::quiz_testing {

namespace ui = toolkit::ui;
using namespace std::chrono_literals;
using engine_testing::Event;
using nopay_sheet_testing::key;

inline NopayQuizExit exitIn(std::string cid, std::string country, std::string name, int ms = 0,
                            std::optional<bool> ruOpen = std::nullopt) {
  return {.cid = std::move(cid), .country = std::move(country), .countryName = std::move(name), .ms = ms,
          .ruOpen = ruOpen};
}

// A user in Russia with Russia as the direct country and, when `entry`, a pair entry at home.
inline NopayQuizStarted russianStart(bool entry) {
  NopayQuizStarted s{.homeCountry = "RU", .homeCountryName = "Russia", .directCountry = "RU",
                     .directCountryName = "Russia", .network = "unknown", .minutes = 15,
                     .exits = {exitIn("nl1", "NL", "Netherlands"), exitIn("de1", "DE", "Germany")}};
  if (entry) {
    s.entryCountry = "RU";
    s.entryCountryName = "Russia";
    s.entryCity = "Moscow";
  }
  return s;
}

// A user in Kazakhstan: no direct country, no entry at home.
inline NopayQuizStarted plainStart() {
  return {.homeCountry = "KZ", .homeCountryName = "Kazakhstan", .network = "wifi", .minutes = 10,
          .exits = {exitIn("nl1", "NL", "Netherlands"), exitIn("de1", "DE", "Germany")}};
}

class QuizWorld {
 public:
  explicit QuizWorld(const screen_testing::ScreenLook& look = {"en", 1}, ui::Size size = {400, 720})
      : screen(look, size), f(screen.tester(), screen.texts()), session(std::make_shared<NopayQuizSession>()) {
    f.showRoot = [this](ui::WidgetPtr root) { screen.showBare(std::move(root)); };
    f.showHome();
  }

  void start(NopayQuizStarted facts) { session->markStarted(std::move(facts)); }
  // The pick measured and waits for the plan, as the live kit hands it over.
  void measure(NopayQuizMeasure m) {
    plan = session->waitForPlan(NopayPickMeasurement{}, std::move(m));
    f.settle();
  }
  void open() {
    opened = showNopayQuizPage(f.home(), f.engine, session);
    f.settle();
  }
  // The answer pause and the next step's frame.
  void pass() {
    screen.tester().pump(NopayQuizPage::kAnswerPause + 10ms);
    f.settle();
  }
  void answer(const std::string& name) {
    f.tapKey(name);
    pass();
  }
  bool shows(const std::string& name) const { return f.shows(name); }
  bool showsText(const std::string& text) const { return f.showsText(text); }
  int step() const {
    for (int s = 1; s <= 5; ++s) {
      if (f.shows(NopayQuizPage::kStepKeyPrefix + std::to_string(s))) return s;
    }
    return 0;
  }
  // The system's back action on the top route.
  void back() {
    ui::Navigator::of(screen.tester().element(ui::find::byType<NopayQuizPage>())).maybePop();
    f.settle();
  }
  bool pageOpen() const { return ui::find::byType<NopayQuizPage>().exists(); }

  std::vector<Event> named(const std::string& name) const { return f.engine->named(name); }
  // Every event's name, in order, with its screen or question where it has one.
  std::vector<std::string> trail() const {
    std::vector<std::string> out;
    for (const Event& e : f.engine->events) {
      std::string line = e.name;
      if (e.props.contains("screen")) line += " " + e.props["screen"].get<std::string>();
      if (e.props.contains("q")) line += " " + std::to_string(e.props["q"].get<int>());
      out.push_back(line);
    }
    return out;
  }

  screen_testing::AppScreen screen;
  nopay_sheet_testing::SheetFixture f;
  std::shared_ptr<NopayQuizSession> session;
  std::optional<NopayQuizPageOpened> opened;
  std::optional<toolkit::async::Future<std::optional<NopayPickPlan>>> plan;
};

}  // namespace korvel::app::quiz_testing
