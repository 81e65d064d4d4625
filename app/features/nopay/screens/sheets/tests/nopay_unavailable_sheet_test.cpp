// The unavailable sheet: which buttons each kind shows a guest and a signed-in user, what
// each answers and records, dismissal as its own answer, and the kind an API refusal asks for.

#include "app/features/nopay/screens/sheets/nopay_unavailable_sheet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/testing/app_screenshots.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;
using Body = NopayUnavailableBody;
using Kind = NopayUnavailableKind;
using Action = NopayUnavailableAction;

// Opens the sheet for real over an empty home route and drives it by key on virtual time. Each
// test reads two results: the future the sheet answers with, and the events that the fixture's
// engine kept.
class NopayUnavailableSheetTest : public ::testing::Test {
 protected:
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 720}}};
  // Declared after the tester because it holds a reference to it and its destructor still pumps a
  // widget through it. Members are destroyed in reverse order, so the tester outlives that last
  // pump.
  SheetFixture f{tester, screen_testing::shippedTexts("en")};

  // The signed-in flag goes into the engine's view before the sheet is built, since the sheet
  // chooses its buttons by it. The future is handed back for a later tap or dismissal to complete;
  // tests that only look at the sheet call ignore() on it.
  async::Future<Action> open(Kind kind, bool signedIn, bool week = false) {
    f.engine->shown.signedIn = signedIn;
    f.showHome();
    async::Future<Action> answer = showNopayUnavailable(f.home(), f.engine, kind, week);
    f.settle();
    return answer;
  }
  // Whether the button under `name` shows the translation of `textKey` ("" for no button).
  bool labelled(const std::string& name, const std::string& textKey) {
    // An empty text key turns the check round: it then passes only when no button with that key is
    // on screen.
    if (textKey.empty()) return !f.shows(name);
    // The text is searched for inside the button only, so the same words elsewhere on the sheet
    // cannot make the check pass.
    return !tester.elements(ui::find::descendant(ui::find::byKey(key(name)), ui::find::text(npTr(f.texts(), textKey))))
                .empty();
  }
};

struct ButtonsCase {
  Kind kind;
  bool signedIn;
  // Labels of the primary, second and cancel buttons ("" when absent).
  std::string primary;
  std::string second;
  // Presence only; unlike the other two buttons, the label of this one is not compared.
  bool cancel;
  // Checked twice: as the future's value and, by its member name, as the action in the closing
  // event.
  Action primaryAnswer;
};

TEST_F(NopayUnavailableSheetTest, EachKindShowsItsButtonsAndThePrimaryAnswersItsAction) {
  // A kind may appear once per sign-in state. For example, Kind::used offers a guest "login" and
  // "sign_up" and its primary answers signin, while a signed-in user gets a lone "ok" that answers
  // dismissed, plus cancel in both cases.
  const std::vector<ButtonsCase> cases = {
      {Kind::used, false, "login", "sign_up", true, Action::signin},
      {Kind::used, true, "ok", "", true, Action::dismissed},
      {Kind::ipLimit, false, "login", "sign_up", true, Action::signin},
      {Kind::attemptsExhausted, true, "ok", "", true, Action::dismissed},
      {Kind::hosting, false, "try_again", "", true, Action::retry},
      {Kind::busy, false, "ok", "login", false, Action::dismissed},
      {Kind::busy, true, "ok", "", false, Action::dismissed},
      {Kind::later, false, "ok", "login", false, Action::dismissed},
  };
  for (const ButtonsCase& c : cases) {
    SCOPED_TRACE(std::string(memberName(c.kind)) + (c.signedIn ? " signed in" : " guest"));
    // Without clearing, closed() would go on returning the first case's event, because it reads
    // index 0 by default.
    f.engine->events.clear();
    async::Future<Action> answer = open(c.kind, c.signedIn);
    // The sheet's key carries the kind's member name, so this also proves that the requested kind
    // was opened and not just some sheet.
    ASSERT_TRUE(f.shows(Body::kKeyPrefix + std::string(memberName(c.kind))));
    EXPECT_TRUE(labelled(Body::kPrimaryKey, c.primary));
    EXPECT_TRUE(labelled(Body::kSecondKey, c.second));
    EXPECT_EQ(f.shows(Body::kCancelKey), c.cancel);
    f.tapKey(Body::kPrimaryKey);
    // The tap has already let the transitions end, so the answer must be there by now. The
    // assertion stops the test before value() is read from an unfinished future.
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(answer.value(), c.primaryAnswer);
    EXPECT_EQ(f.engine->closed(), (json::Json{{"sheet", "unavailable"}, {"action", memberName(c.primaryAnswer)}}));
  }
}

// The same second button means different things by kind: "sign_up" for a guest on Kind::used,
// "login" on Kind::later.
TEST_F(NopayUnavailableSheetTest, GuestButtonsBelowThePrimaryAnswerSignupAndSignin) {
  async::Future<Action> signup = open(Kind::used, false);
  f.tapKey(Body::kSecondKey);
  EXPECT_EQ(signup.value(), Action::signup);
  async::Future<Action> signin = open(Kind::later, false);
  f.tapKey(Body::kSecondKey);
  EXPECT_EQ(signin.value(), Action::signin);
  // Events are not cleared between the two sheets, so index 1 is the closing of the second one.
  EXPECT_EQ(f.engine->closed(1), (json::Json{{"sheet", "unavailable"}, {"action", "signin"}}));
}

TEST_F(NopayUnavailableSheetTest, UsedShowsTheWeekTextOnlyWhenAWeekIsAvailable) {
  open(Kind::used, true, /*week=*/true).ignore();
  EXPECT_TRUE(f.showsText(npTr(f.texts(), "used_text_week")));
  // Closes the first sheet before the next opens; otherwise its week text could still be found by
  // the last check.
  f.tapOutside();
  open(Kind::used, true, /*week=*/false).ignore();
  EXPECT_TRUE(f.showsText(npTr(f.texts(), "used_text")));
  EXPECT_FALSE(f.showsText(npTr(f.texts(), "used_text_week")));
}

// The continue button answers retry, the same action as the primary button of Kind::hosting, so a
// caller handles both alike. Only the recorded events tell them apart, with "other_vpn" in both
// the opening and the closing one.
TEST_F(NopayUnavailableSheetTest, OtherVpnContinuesUnderItsOwnSheetId) {
  async::Future<Action> answer = open(Kind::otherVpn, false);
  f.tapKey(Body::kOtherVpnContinueKey);
  EXPECT_EQ(answer.value(), Action::retry);
  ASSERT_EQ(f.engine->named("nopay_sheet_opened").size(), 1u);
  EXPECT_EQ(f.engine->named("nopay_sheet_opened")[0].props, (json::Json{{"sheet", "other_vpn"}}));
  EXPECT_EQ(f.engine->closed(), (json::Json{{"sheet", "other_vpn"}, {"action", "retry"}}));
}

TEST_F(NopayUnavailableSheetTest, DismissingAndCancellingAnswerDismissed) {
  for (const std::string how : {"outside", "escape", "cancel"}) {
    SCOPED_TRACE(how);
    f.engine->events.clear();
    // Kind::hosting has a cancel button, which Kind::busy and Kind::later lack, so one kind can
    // serve all three ways of leaving.
    async::Future<Action> answer = open(Kind::hosting, false);
    if (how == "outside") f.tapOutside();
    if (how == "escape") f.escape();
    if (how == "cancel") f.tapKey(Body::kCancelKey);
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(answer.value(), Action::dismissed);
    // The answer alone would not show that the sheet has left the screen, so its key is looked up
    // as well.
    EXPECT_FALSE(f.shows(Body::kKeyPrefix + std::string("hosting")));
    EXPECT_EQ(f.engine->closed(), (json::Json{{"sheet", "unavailable"}, {"action", "dismissed"}}));
  }
}

TEST_F(NopayUnavailableSheetTest, RecordsTheScreenAndReasonOfEachKind) {
  // Seven kinds share five reasons: later is recorded as "busy" and attemptsExhausted as
  // "ip_limit".
  const std::vector<std::pair<Kind, std::string>> reasons = {
      {Kind::used, "used"},       {Kind::otherVpn, "other_vpn"}, {Kind::hosting, "hosting"},
      {Kind::busy, "busy"},       {Kind::later, "busy"},         {Kind::ipLimit, "ip_limit"},
      {Kind::attemptsExhausted, "ip_limit"}};
  for (const auto& [kind, reason] : reasons) {
    SCOPED_TRACE(memberName(kind));
    f.engine->events.clear();
    open(kind, true).ignore();
    // The count guards the indexing below and also fails on an extra or doubled event. The order
    // is fixed too: sheet opened, screen shown, then the reason.
    ASSERT_EQ(f.engine->events.size(), 3u);
    EXPECT_EQ(f.engine->events[0].name, "nopay_sheet_opened");
    EXPECT_EQ(f.engine->events[1].name, "nopay_screen_shown");
    EXPECT_EQ(f.engine->events[1].props, (json::Json{{"screen", "A11"}, {"state", reason}}));
    EXPECT_EQ(f.engine->events[2].name, "nopay_unavailable_shown");
    EXPECT_EQ(f.engine->events[2].props, (json::Json{{"reason", reason}}));
    // Leaves the home route bare for the next kind. The closing event this adds is dropped by the
    // clear at the top of the loop.
    f.tapOutside();
  }
}

TEST(NopayUnavailableForTest, MapsTheRefusalsThatShowTheSheetAndNothingElse) {
  const std::vector<std::pair<NopayErrorCode, std::optional<Kind>>> cases = {
      {NopayErrorCode::used, Kind::used},
      {NopayErrorCode::busy, Kind::busy},
      {NopayErrorCode::ipLimit, Kind::ipLimit},
      {NopayErrorCode::attemptsExhausted, Kind::attemptsExhausted},
      {NopayErrorCode::hosting, Kind::hosting},
  };
  for (const auto& [code, kind] : cases) {
    SCOPED_TRACE(toString(code));
    EXPECT_EQ(nopayUnavailableFor(NopayError(code)), kind);
  }
  // Every code whose action is not one of the five gives none (hideCard among them).
  for (int c = 0; c <= static_cast<int>(NopayErrorCode::unknown); ++c) {
    // The loop casts every integer from 0 to unknown, so it relies on the codes being contiguous
    // with unknown as the last; a code placed after unknown would not be visited.
    const NopayError error(static_cast<NopayErrorCode>(c));
    const NopayErrorAction action = error.action();
    // The expectation comes from the error's own action instead of a list of codes, so a new code
    // before unknown is covered without touching this test.
    const bool shows = action == NopayErrorAction::showUsed || action == NopayErrorAction::showBusy ||
                       action == NopayErrorAction::showIpLimit || action == NopayErrorAction::showAttemptsExhausted ||
                       action == NopayErrorAction::showHosting;
    EXPECT_EQ(nopayUnavailableFor(error).has_value(), shows) << toString(error.code());
  }
}

}  // namespace
}  // namespace korvel::app
