// Asking the user about a location closed from Russia: which answers pass through untouched,
// what each way out of the location-closed dialog does to the request, and a page that went
// away while the first request ran.

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/checkout/ru_closed_request.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/checkout/gateway/ru_closed_dialog.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using screen_testing::AppScreen;

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

struct PageProps {
  ui::KeyRef key;
};

class Page;
class PageState final : public ui::State<Page> {
 public:
  ui::WidgetPtr build(ui::BuildContext&) override { return ui::SizedBox::create({}); }
};
class Page final : public ui::PropsWidget<Page, ui::StatefulWidget, PageProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<ui::StateBase> createState() const override { return std::make_shared<PageState>(); }
};

DataOrFailure<> closedAnswer(std::vector<RuClosedAlternative> alternatives) {
  return DataOrFailure<>::expected("closed", std::string(RuClosedAnswer::kCode),
                                   std::any(RuClosedAnswer{.alternatives = std::move(alternatives)}));
}

std::vector<RuClosedAlternative> twoAlternatives() {
  return {{.groupId = "fi", .packageId = "31", .flag = "fi", .names = {{"en", "Finland"}}},
          {.groupId = "nl", .packageId = "21", .flag = "nl", .names = {{"en", "Netherlands"}}}};
}

// A page on screen, and a request that answers from a list and records its flags.
class RuClosedRequestTest : public ::testing::Test {
 protected:
  RuClosedRequestTest() {
    screen.show(Page::create({}));
    screen.tester().pumpAndSettle();
  }

  toolkit::async::Future<RuClosedOutcome> ask(std::vector<DataOrFailure<>> answers, RuClosedOptions options = {}) {
    replies = std::move(answers);
    RuClosedRequest request = [this](bool acceptClosed) {
      const std::size_t at = sent.size();
      sent.push_back(acceptClosed);
      return toolkit::async::makeReadyFuture(at < replies.size() ? replies[at] : DataOrFailure<>());
    };
    toolkit::async::Future<RuClosedOutcome> outcome =
        requestAskingRuClosed(page().weak_from_this(), std::move(request), &showRuClosedDialog, options);
    screen.tester().pumpAndSettle();
    return outcome;
  }
  PageState& page() { return screen.tester().state<PageState>(ui::find::byType<Page>()); }
  bool dialogShown() { return ui::find::byKey(key(RuClosedDialog::kKey)).count() == 1; }
  void tap(const std::string& name) {
    if (name.empty()) {
      screen.tester().tapAt({5, 5});
    } else {
      screen.tester().tap(ui::find::byKey(key(name)));
    }
    screen.tester().pumpAndSettle();
  }

  AppScreen screen{{"en", 1}};
  std::vector<DataOrFailure<>> replies;
  std::vector<bool> sent;
};

TEST_F(RuClosedRequestTest, OtherAnswersComeBackAsTheyCameWithoutADialog) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Case {
    const char* name;
    DataOrFailure<> answer;
  } cases[] = {
      {"success", DataOrFailure<>()},
      {"another code", DataOrFailure<>::expected("Pricing differs", std::string("location_price_higher"))},
      {"the code without an answer", DataOrFailure<>::expected("closed", std::string(RuClosedAnswer::kCode))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    toolkit::async::Future<RuClosedOutcome> outcome = ask({c.answer});
    EXPECT_FALSE(dialogShown());
    ASSERT_TRUE(outcome.isReady());
    ASSERT_TRUE(outcome.value().result.has_value());
    EXPECT_EQ(outcome.value().result->code(), c.answer.code());
    EXPECT_EQ(outcome.value().result->message(), c.answer.message());
    EXPECT_FALSE(outcome.value().alternative.has_value());
    EXPECT_EQ(sent, std::vector<bool>{false});
  }
}

TEST_F(RuClosedRequestTest, EachWayOutOfTheDialogDecidesTheOutcome) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Case {
    const char* name;
    std::vector<RuClosedAlternative> alternatives;
    bool selectable;
    std::vector<std::string> taps;  // "": outside the dialog
    std::vector<bool> sent;
    bool result;  // the second answer ("accepted") is the outcome
    std::optional<std::string> alternative;
  } cases[] = {
      {"anyway", twoAlternatives(), true, {RuClosedDialog::kAnywayKey}, {false, true}, true, std::nullopt},
      {"anyway without alternatives", {}, true, {RuClosedDialog::kAnywayKey}, {false, true}, true, std::nullopt},
      {"an alternative", twoAlternatives(), true, {"ru-closed-alt-21"}, {false}, false, "21"},
      {"cancel", twoAlternatives(), true, {RuClosedDialog::kCancelKey}, {false}, false, std::nullopt},
      {"outside", twoAlternatives(), true, {""}, {false}, false, std::nullopt},
      {"inert rows, then anyway", twoAlternatives(), false, {"ru-closed-alt-21", RuClosedDialog::kAnywayKey},
       {false, true}, true, std::nullopt},
      {"inert rows, then cancel", twoAlternatives(), false, {"ru-closed-alt-31", RuClosedDialog::kCancelKey}, {false},
       false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    toolkit::async::Future<RuClosedOutcome> outcome =
        ask({closedAnswer(c.alternatives), DataOrFailure<>::expected("accepted", std::string("accepted"))},
            {.alternativesSelectable = c.selectable});
    ASSERT_TRUE(dialogShown());
    EXPECT_EQ(ui::find::byKey(key("ru-closed-alt-31")).count(), c.alternatives.empty() ? 0 : 1)
        << "the alternatives are listed whether or not they can be chosen";
    for (std::size_t i = 0; i + 1 < c.taps.size(); ++i) {
      tap(c.taps[i]);
      EXPECT_TRUE(dialogShown()) << "a row that cannot be chosen does nothing";
      EXPECT_FALSE(outcome.isReady());
    }
    tap(c.taps.back());
    EXPECT_FALSE(dialogShown());
    ASSERT_TRUE(outcome.isReady());
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(outcome.value().result.has_value(), c.result);
    if (outcome.value().result) {
      EXPECT_EQ(outcome.value().result->code(), "accepted");
    }
    EXPECT_EQ(outcome.value().alternative ? std::optional(outcome.value().alternative->packageId) : std::nullopt,
              c.alternative);
  }
}

TEST_F(RuClosedRequestTest, AClosedAnswerAfterBuyingAnywayIsTheOutcomeWithoutAskingAgain) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  toolkit::async::Future<RuClosedOutcome> outcome = ask({closedAnswer(twoAlternatives()), closedAnswer({})});
  ASSERT_TRUE(dialogShown());
  tap(RuClosedDialog::kAnywayKey);
  EXPECT_FALSE(dialogShown());
  ASSERT_TRUE(outcome.isReady());
  ASSERT_TRUE(outcome.value().result.has_value());
  EXPECT_EQ(outcome.value().result->code(), RuClosedAnswer::kCode);
  EXPECT_EQ(sent, (std::vector<bool>{false, true}));
}

TEST_F(RuClosedRequestTest, APageGoneWhileTheRequestRanGivesNothingAndNoDialog) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  toolkit::async::Completer<DataOrFailure<>> first;
  toolkit::async::Future<RuClosedOutcome> outcome =
      requestAskingRuClosed(page().weak_from_this(), [&first](bool) { return first.future(); }, &showRuClosedDialog);
  screen.showBare(ui::SizedBox::create({}));
  screen.tester().pumpAndSettle();
  first.complete(closedAnswer(twoAlternatives()));
  screen.tester().pumpAndSettle();
  EXPECT_FALSE(dialogShown());
  ASSERT_TRUE(outcome.isReady());
  EXPECT_FALSE(outcome.value().result.has_value());
  EXPECT_FALSE(outcome.value().alternative.has_value());
}

}  // namespace
}  // namespace korvel::app
