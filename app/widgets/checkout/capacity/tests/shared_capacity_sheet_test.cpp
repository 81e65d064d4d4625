// The shared-capacity sheet opened as the order flows open it, its polling of the
// preparation request on virtual time (the API answered by a scripted fake), the hint under
// the shared offer, and screenshots of the sheet (waiting, ready) and the hint in every look.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/test_sign_in.h"
#include "app/widgets/checkout/capacity/shared_capacity_hint.h"
#include "app/widgets/checkout/capacity/shared_capacity_sheet.h"
#include "lib/json/reader.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace http = toolkit::http;
using namespace std::chrono_literals;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The body must be valid JSON that fromResponse recognises as a capacity answer. Both results are
// unwrapped without a check, so this suits only the fixed bodies of these tests.
SharedCapacityAnswer answerOf(const char* body) {
  return *SharedCapacityAnswer::fromResponse(json::parse(body).value());
}

// Id 7 is the one that the polled and cancelled paths end in. The estimate of 5 minutes differs
// from the 3 in the default reply, so a test can tell the opening text from the text after a poll.
constexpr const char* kPreparing =
    R"({"error_code": "shared_capacity_preparing",
        "capacity_request": {"id": 7, "state": "waiting", "available_now": 0, "max_available": 3, "eta_minutes": 5}})";

// The sheet over a home screen whose button opens it; the API's capacity requests answered
// by `reply`.
class SheetWorld {
 public:
  // MyAPI and ApiEndpoint are set up through static calls, so the world installs its own context
  // here and the destructor takes it out again; two worlds must not overlap. The screen is 400 by
  // 720, which puts the outside tap at {200, 40} near its top.
  explicit SheetWorld(const ScreenLook& look) : screen(look, {400, 720}) {
    MyAPI::reset();
    ApiEndpoint::setContext(testing::fakeEndpointContext(screen.tester().executor(), fake));
    // The handler looks up `reply` on each request, so a test can assign a new one halfway and the
    // next poll gets it. Health checks are answered first and not recorded, which keeps them out
    // of the request counts.
    fake->setHandler([this](const http::FakeRequest& r) {
      if (r.url.ends_with("/health")) return http::FakeReply::json(200, json::Json{{"status", "success"}});
      // Adding 4 to the position of "/api/" steps past "/api" and keeps the second slash, so a URL
      // ending in /api/shared-vpn/capacity-requests/7 is recorded with the path
      // /shared-vpn/capacity-requests/7.
      requests.push_back(r.method + " " + r.url.substr(r.url.find("/api/") + 4));
      return reply(r);
    });
    testing::signInForTest("owner-1");
  }
  // The empty tree goes up first, and half a second of pumping plus idle lets the removed widgets
  // and pending work finish while the API context is still installed. Only then is the API reset.
  // Members are destroyed after this body, so the screen and the fake are still alive throughout
  // it.
  ~SheetWorld() {
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    for (int i = 0; i < 5; ++i) screen.tester().pump(100ms);
    screen.tester().idle();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  // Builds a home page with one button and taps it, so that the sheet opens from a context inside
  // the tree. Each call makes a fresh result holder, shared by the world and the completion
  // callback, so an answer lands in the holder of the sheet that gave it.
  void open(SharedCapacityAnswer details, bool canTakeFewer) {
    auto result = std::make_shared<std::optional<SharedCapacityResult>>();
    answer = result;
    screen.show(ui::Builder::create({.builder = [details, canTakeFewer, result](ui::BuildContext& context) {
      return ui::Center::create({.child = ui::TextButton::create(
                                     {.key = key("open"),
                                      .onPressed =
                                          [&context, details, canTakeFewer, result] {
                                            showSharedCapacitySheet(context, details, canTakeFewer)
                                                .onComplete([result](const auto& done) { *result = done.value(); });
                                          },
                                      .child = ui::Text::create({.data = "open"})})});
    }}));
    screen.tester().tap(ui::find::byKey(key("open")));
    settle();
  }
  // Six steps of 100 ms let animations and replies through frame by frame. They use 600 ms of the
  // same virtual clock that drives the polling, so they count towards the 15 s interval.
  void settle() {
    for (int i = 0; i < 6; ++i) screen.tester().pump(100ms);
  }
  bool shows(const std::string& name) const { return ui::find::byKey(key(name)).exists(); }
  std::string title() { return screen.tester().widget<ui::Text>(ui::find::byKey(key(SharedCapacitySheet::kTitleKey))).props.data; }
  // Compares the whole recorded string, method and query included, so the same path with another
  // query is a different request.
  std::size_t count(const std::string& request) const { return std::count(requests.begin(), requests.end(), request); }

  AppScreen screen;
  // Must stay declared after `screen`: members are initialised in declaration order, and this one
  // uses the screen's executor. Sharing that executor puts delayed replies on the pumped clock.
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(screen.tester().executor());
  // By default the preparation is still going on, with a new estimate of 3 minutes. Tests that
  // need another outcome replace this.
  std::function<http::FakeReply(const http::FakeRequest&)> reply = [](const http::FakeRequest&) {
    return http::FakeReply::json(200, json::Json{{"status", "success"},
                                                 {"data", {{"id", 7}, {"state", "waiting"}, {"eta_minutes", 3}}}});
  };
  std::vector<std::string> requests;
  // Null until open() runs; after that the inner optional stays empty until the sheet answers. So
  // *w.answer tells whether there is an answer and **w.answer reads it, which is why tests assert
  // the first before using the second.
  std::shared_ptr<std::optional<SharedCapacityResult>> answer;
};

// The plural keys used below end in .other for the counts 2, 3 and 5, which fits English, where
// only 1 takes the singular form. A look in a language with more plural forms would need other
// keys.
ScreenLook english() { return screen_testing::screenLooks()[0]; }

// No seat is free now but up to 2 can be had. The title and the take button both go by
// max_available here, so the answer is retry with quantity 2.
TEST(SharedCapacitySheetTest, LimitedSeatsOfferTakingThemOrAnotherCity) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  SheetWorld w(english());
  const SharedCapacityAnswer limited = answerOf(
      R"({"error_code": "shared_capacity_limited", "capacity": {"available_now": 0, "max_available": 2}})");
  w.open(limited, true);
  EXPECT_TRUE(w.shows("shared-capacity-limited"));
  EXPECT_EQ(w.title(), w.screen.texts()->tr("shared_capacity_available_n.other", {{"count", "2"}}));
  ASSERT_TRUE(w.shows(SharedCapacitySheet::kTakeKey));
  EXPECT_TRUE(w.shows(SharedCapacitySheet::kOtherCityKey));
  EXPECT_FALSE(w.shows(SharedCapacitySheet::kCloseKey));
  w.screen.tester().tap(ui::find::byKey(key(SharedCapacitySheet::kTakeKey)));
  w.settle();
  ASSERT_TRUE(*w.answer);
  EXPECT_EQ(**w.answer, (SharedCapacityResult{.choice = SharedCapacityChoice::retry, .quantity = 2}));
  EXPECT_FALSE(w.shows("shared-capacity-limited"));
}

TEST(SharedCapacitySheetTest, WithoutFewerSeatsOrWithNoneItOffersAnotherCityAndClose) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Case {
    const char* body;
    bool otherCityPrimary;
  };
  // Two seats that the caller does not accept give no filled button and two outlined ones. With no
  // capacity in the answer, another city becomes the filled button and close is the one outlined
  // button left.
  const Case cases[] = {
      {R"({"error_code": "shared_capacity_limited", "capacity": {"max_available": 2}})", false},
      {R"({"error_code": "shared_capacity_limited"})", true},
  };
  for (const Case& c : cases) {
    SheetWorld w(english());
    w.open(answerOf(c.body), false);
    EXPECT_FALSE(w.shows(SharedCapacitySheet::kTakeKey)) << c.body;
    // The home page's own button is a TextButton, so these searches by type see the sheet's
    // buttons alone.
    EXPECT_EQ(ui::find::byType<ui::FilledButton>().exists(), c.otherCityPrimary) << c.body;
    EXPECT_EQ(ui::find::byType<ui::OutlinedButton>().count(), c.otherCityPrimary ? 1 : 2) << c.body;
    if (c.otherCityPrimary) {
      EXPECT_EQ(w.title(), w.screen.texts()->tr("shared_capacity_none"));
    }
    w.screen.tester().tap(ui::find::byKey(key(SharedCapacitySheet::kCloseKey)));
    w.settle();
    ASSERT_TRUE(*w.answer);
    EXPECT_EQ((*w.answer)->choice, SharedCapacityChoice::close);
  }
}

TEST(SharedCapacitySheetTest, PreparingPollsEveryFifteenSecondsUntilReadyThenRetries) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  SheetWorld w(english());
  w.open(answerOf(kPreparing), false);
  ASSERT_TRUE(w.shows("shared-capacity-preparing"));
  EXPECT_EQ(ui::find::text(w.screen.texts()->tr("shared_capacity_preparing_text_n.other", {{"count", "5"}})).count(), 1);
  // A tap outside does not close it.
  w.screen.tester().tapAt({200, 40});
  w.settle();
  EXPECT_TRUE(w.shows("shared-capacity-preparing"));
  // Opening and the settle after the outside tap have used about 1.2 s, so 13 s more makes 14.2 s,
  // just short of the first poll. The next 2 s reach 16.2 s, past the first poll and well before a
  // second. These waits depend on the poll interval.
  w.screen.tester().pump(13s);
  EXPECT_EQ(w.count("GET /shared-vpn/capacity-requests/7"), 0u) << "the first poll comes after 15 s";
  w.screen.tester().pump(2s);
  w.settle();
  EXPECT_EQ(w.count("GET /shared-vpn/capacity-requests/7"), 1u);
  EXPECT_EQ(ui::find::text(w.screen.texts()->tr("shared_capacity_preparing_text_n.other", {{"count", "3"}})).count(), 1)
      << "the new estimate";

  // The state stays "waiting" and only the ready flag is new, so that flag alone has to move the
  // sheet on.
  w.reply = [](const http::FakeRequest&) {
    return http::FakeReply::json(200, json::Json{{"status", "success"},
                                                 {"data", {{"id", 7}, {"state", "waiting"}, {"ready", true}}}});
  };
  // The second poll finds it ready.
  for (int i = 0; i < 200 && !w.shows("shared-capacity-ready"); ++i) w.screen.tester().pump(100ms);
  // The loop has up to 20 s to reach the second poll and steps by 100 ms, so ready is noticed at
  // most one step late. The 1.4 s wait then ends 1.5 s after ready at the latest, before the 1.6 s
  // delay, and 0.3 s more passes it.
  ASSERT_TRUE(w.shows("shared-capacity-ready"));
  EXPECT_EQ(w.count("GET /shared-vpn/capacity-requests/7"), 2u);
  EXPECT_EQ(w.title(), w.screen.texts()->tr("shared_capacity_ready"));
  EXPECT_FALSE(*w.answer);
  w.screen.tester().pump(1400ms);
  EXPECT_FALSE(*w.answer) << "closes 1.6 s after ready";
  w.screen.tester().pump(300ms);
  w.settle();
  ASSERT_TRUE(*w.answer);
  // The comparison covers quantity too: a retry after ready carries none, unlike the one from the
  // take button.
  EXPECT_EQ(**w.answer, SharedCapacityResult{.choice = SharedCapacityChoice::retry});
  EXPECT_EQ(w.count("GET /shared-vpn/capacity-requests/7"), 2u);
}

TEST(SharedCapacitySheetTest, PollOutcomesGoneExpiredAndOtherFailures) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  {
    SheetWorld w(english());
    // A 500 must leave both the sheet and its polling alive: the second poll still has to go out
    // for the 404 below to end the sheet.
    w.reply = [](const http::FakeRequest&) { return http::FakeReply::json(500, json::Json{{"status", "error"}}); };
    w.open(answerOf(kPreparing), false);
    w.screen.tester().pump(15s);
    w.settle();
    EXPECT_TRUE(w.shows("shared-capacity-preparing")) << "another failure changes nothing";
    w.reply = [](const http::FakeRequest&) { return http::FakeReply::json(404, json::Json{{"status", "error"}}); };
    w.screen.tester().pump(15s);
    w.settle();
    ASSERT_TRUE(*w.answer);
    EXPECT_EQ((*w.answer)->choice, SharedCapacityChoice::close) << "a request that is gone closes it";
  }
  {
    SheetWorld w(english());
    // Expired ends the preparation. The 2 seats in the title come from this poll, as the opening
    // answer spoke of 0 free and 3 at most.
    w.reply = [](const http::FakeRequest&) {
      return http::FakeReply::json(200, json::Json{{"status", "success"},
                                                   {"data", {{"id", 7}, {"state", "expired"}, {"available_now", 2}}}});
    };
    w.open(answerOf(kPreparing), true);
    w.screen.tester().pump(15s);
    w.settle();
    ASSERT_TRUE(w.shows("shared-capacity-failed"));
    EXPECT_EQ(w.title(), w.screen.texts()->tr("shared_capacity_failed", {{"count", "2"}}));
    EXPECT_TRUE(w.shows(SharedCapacitySheet::kTakeKey));
    // Sixty seconds would hold four more polls if the timer were still running.
    w.screen.tester().pump(60s);
    EXPECT_EQ(w.count("GET /shared-vpn/capacity-requests/7"), 1u) << "polling stopped";
  }
}

TEST(SharedCapacitySheetTest, CancelSendsOneCancelAndClosesEvenWhenItFails) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  SheetWorld w(english());
  // Each recorded call fails here, the DELETE included, so the canceled answer cannot depend on
  // the backend accepting it.
  w.reply = [](const http::FakeRequest&) { return http::FakeReply::json(500, json::Json{{"status", "error"}}); };
  w.open(answerOf(kPreparing), false);
  w.screen.tester().tap(ui::find::byKey(key(SharedCapacitySheet::kCancelKey)));
  w.settle();
  ASSERT_TRUE(*w.answer);
  EXPECT_EQ((*w.answer)->choice, SharedCapacityChoice::canceled);
  EXPECT_EQ(w.count("DELETE /shared-vpn/capacity-requests/7"), 1u);
  // Two poll intervals long, so a timer that survived the cancel would show up as a GET.
  w.screen.tester().pump(30s);
  EXPECT_EQ(w.count("GET /shared-vpn/capacity-requests/7"), 0u) << "no poll after the answer";
}

TEST(SharedCapacityHintTest, TextsForTheCapacityOfThePricing) {
  // These small translations print just the values filled in, so the expected strings below show
  // the numbers chosen and not the real wording.
  const toolkit::l10n::Localizations texts(
      toolkit::l10n::Locale("en"),
      toolkit::l10n::Translations::parse(R"({"shared_capacity_hint_partial": "{available}/{eta}",
                                             "shared_capacity_hint_max_n.other": "max {count}"})"),
      toolkit::l10n::Locale("en"), toolkit::l10n::Translations());
  // Without an estimate the hint falls back to 40 minutes.
  EXPECT_EQ(sharedCapacityHintText(texts, SharedCapacity{.availableNow = 0, .maxAvailable = 4, .canGrow = true}), "0/40");
  // An unset availableNow is printed as 0 seats, and the given estimate takes the place of the 40.
  EXPECT_EQ(sharedCapacityHintText(texts, SharedCapacity{.maxAvailable = 4, .canGrow = true, .etaMinutes = 7}), "0/7");
  // A seat free now needs no hint, and the next case has none either, since its capacity cannot
  // grow.
  EXPECT_EQ(sharedCapacityHintText(texts, SharedCapacity{.availableNow = 1, .maxAvailable = 4}), std::nullopt);
  EXPECT_EQ(sharedCapacityHintText(texts, SharedCapacity{.maxAvailable = 4, .canGrow = false}), std::nullopt);
  // A capacity with nothing set still gives the maximum hint, with 0, while no capacity at all
  // gives none.
  EXPECT_EQ(sharedCapacityHintText(texts, SharedCapacity{}), "max 0");
  EXPECT_EQ(sharedCapacityHintText(texts, std::nullopt), std::nullopt);
}

TEST(SharedCapacityHintTest, LoadsForEachPricingAndDropsAnswersOfAnOldOne) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  SheetWorld w(english());
  // p-1 has no seat free now and answers late; p-2 has seats.
  w.reply = [](const http::FakeRequest& r) {
    if (r.url.find("pricing_id=p-1") != std::string::npos) {
      return http::FakeReply::json(200, json::Json{{"status", "success"},
                                                   {"data", {{"available_now", 0}, {"max_available", 4}, {"can_grow", true}}}})
          .after(5s);
    }
    return http::FakeReply::json(200, json::Json{{"status", "success"}, {"data", {{"available_now", 5}}}});
  };
  // p-1's answer is due 5 s after its request and p-2 takes over after 1 s, so the 6 s pump
  // reaches past the late answer. p-2 has 5 seats and no hint of its own, so a hint on screen
  // could only come from p-1.
  w.screen.showBare(SharedCapacityHint::create({.pricingId = "p-1"}));
  w.screen.tester().pump(1s);
  w.screen.showBare(SharedCapacityHint::create({.pricingId = "p-2"}));
  w.screen.tester().pump(6s);
  w.settle();
  EXPECT_FALSE(w.shows(SharedCapacityHint::kHintKey)) << "p-1's late answer is dropped";
  EXPECT_EQ(w.count("GET /shared-vpn/capacity?pricing_id=p-1"), 1u);
  EXPECT_EQ(w.count("GET /shared-vpn/capacity?pricing_id=p-2"), 1u);

  w.screen.showBare(SharedCapacityHint::create({.pricingId = "p-2"}));
  w.settle();
  EXPECT_EQ(w.count("GET /shared-vpn/capacity?pricing_id=p-2"), 1u) << "the same pricing is not read again";
  // Nothing replaces p-1 this time, so its answer counts once the 5 s are over. This also shows
  // that the hint was missing above because the answer was dropped, not because it gives no hint.
  w.screen.showBare(SharedCapacityHint::create({.pricingId = "p-1"}));
  w.screen.tester().pump(6s);
  w.settle();
  EXPECT_TRUE(w.shows(SharedCapacityHint::kHintKey));
}

TEST(SharedCapacityScreensTest, SheetWaitingAndReadyAndTheHintInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    // Names the look in a failure message, as the same assertions run for each one.
    SCOPED_TRACE(look.name());
    {
      SheetWorld w(look);
      w.open(answerOf(kPreparing), false);
      w.screen.waitForImages();
      w.screen.screenshot("shared_capacity_sheet_waiting");
      // Switched only after the waiting screenshot; the 15 s pump below then brings the poll that
      // finds the seats ready.
      w.reply = [](const http::FakeRequest&) {
        return http::FakeReply::json(200, json::Json{{"status", "success"},
                                                     {"data", {{"id", 7}, {"state", "waiting"}, {"ready", true}}}});
      };
      w.screen.tester().pump(15s);
      w.settle();
      ASSERT_TRUE(w.shows("shared-capacity-ready"));
      w.screen.waitForImages();
      w.screen.screenshot("shared_capacity_sheet_ready");
      // Longer than the 1.6 s ready delay, so the sheet closes itself before the world is torn
      // down.
      w.screen.tester().pump(2s);
      w.settle();
    }
    {
      SheetWorld w(look);
      w.open(answerOf(R"({"error_code": "shared_capacity_limited", "capacity": {"max_available": 2}})"), true);
      w.screen.waitForImages();
      w.screen.screenshot("shared_capacity_sheet_limited");
    }
    {
      SheetWorld w(look);
      // Free seats at 0 with room to grow is the combination that makes the hint appear; with a
      // free seat there would be nothing to photograph.
      w.reply = [](const http::FakeRequest&) {
        return http::FakeReply::json(
            200, json::Json{{"status", "success"}, {"data", {{"available_now", 0}, {"max_available", 4}, {"can_grow", true}}}});
      };
      w.screen.show(ui::Center::create({.child = SharedCapacityHint::create({.pricingId = "p-1"})}));
      w.settle();
      ASSERT_TRUE(w.shows(SharedCapacityHint::kHintKey));
      w.screen.waitForImages();
      w.screen.screenshot("shared_capacity_hint");
    }
  }
}

}  // namespace
}  // namespace korvel::app
