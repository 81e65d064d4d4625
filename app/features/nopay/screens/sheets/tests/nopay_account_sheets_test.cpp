// The other-account and notification sheets and the end notices' texts: their answers,
// dismissal, events, and the text rules.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/screens/sheets/nopay_end_notice_texts.h"
#include "app/features/nopay/screens/sheets/nopay_notify_ask_sheet.h"
#include "app/features/nopay/screens/sheets/nopay_other_account_sheet.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/testing/app_screenshots.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;
using Action = NopayOtherAccountAction;

// The tester is declared before the fixture because the fixture is built on it; members are
// created in this order and destroyed in reverse.
class NopayAccountSheetsTest : public ::testing::Test {
 protected:
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 720}}};
  SheetFixture f{tester, screen_testing::shippedTexts("en")};
};

// A table of account and kind against the expected text. The expected texts come from the same
// translations the sheet uses, so the test checks which text is chosen, not its wording.
TEST_F(NopayAccountSheetsTest, OtherAccountTextNamesOnlyAMaskedAccountOrAPrivateRelay) {
  const toolkit::l10n::Localizations& t = f.texts();
  const std::string plain = npTr(t, "other_account_text");
  const auto named = [&](const std::string& account) {
    return npTr(t, "other_account_text_named", {{"account", account}});
  };
  // For a private relay the translated words for it take the place of the account name in the
  // named text.
  const std::string relay = named(npTr(t, "other_account_apple_private"));
  struct Case {
    std::optional<std::string> account;
    std::optional<std::string> kind;
    std::string text;
  };
  // A masked address is named after its outer spaces are cut off. An address without a mask, a
  // blank one or none gives the plain text, so a full address is not shown. The kind
  // "apple_private" wins over a masked address and needs no account at all, while "email" changes
  // nothing.
  const std::vector<Case> cases = {
      {"  a***@mail.test ", std::nullopt, named("a***@mail.test")},
      {"anna@mail.test", std::nullopt, plain},
      {"   ", std::nullopt, plain},
      {std::nullopt, std::nullopt, plain},
      {"a***@mail.test", "apple_private", relay},
      {std::nullopt, "apple_private", relay},
      {"a***@mail.test", "email", named("a***@mail.test")},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(nopayOtherAccountText(t, cases[i].account, cases[i].kind), cases[i].text) << "case " << i;
  }
  // If both texts were equal, the relay cases could pass with the plain text, so they must differ.
  EXPECT_NE(plain, relay);
}

// Runs the sheet once for each way to close it. The cancel button and a tap outside must give the
// same answer and the same close event.
TEST_F(NopayAccountSheetsTest, OtherAccountAnswersSigninOrDismissed) {
  for (const std::string how : {"signin", "cancel", "outside"}) {
    SCOPED_TRACE(how);
    // The fixture is shared by the rounds, so earlier events are dropped to let the count and the
    // indexes below start from zero.
    f.engine->events.clear();
    f.showHome();
    async::Future<Action> answer = showNopayOtherAccount(f.home(), f.engine);
    f.settle();
    ASSERT_TRUE(f.shows(NopayOtherAccountBody::kKey));
    // The scripted engine is not the live one: no account is named.
    EXPECT_TRUE(f.showsText(npTr(f.texts(), "other_account_text")));
    if (how == "signin") f.tapKey(NopayOtherAccountBody::kSigninKey);
    if (how == "cancel") f.tapKey(NopayOtherAccountBody::kCancelKey);
    if (how == "outside") f.tapOutside();
    // Asserted before value() is read, so a sheet that is still open ends the test here.
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(answer.value(), how == "signin" ? Action::signin : Action::dismissed);
    ASSERT_EQ(f.engine->events.size(), 3u);
    // The sheet is recorded under the id "unavailable"; the state "other_account" in the next
    // event is what tells it apart.
    EXPECT_EQ(f.engine->events[0].props, (json::Json{{"sheet", "unavailable"}}));
    EXPECT_EQ(f.engine->events[1].props, (json::Json{{"screen", "A11"}, {"state", "other_account"}}));
    EXPECT_EQ(f.engine->closed(),
              (json::Json{{"sheet", "unavailable"}, {"action", how == "signin" ? "signin" : "dismissed"}}));
  }
}

// The answer is a plain bool, so skipping, tapping outside and pressing escape all come back as
// false.
TEST_F(NopayAccountSheetsTest, NotifyAskAnswersTrueOnlyWhenAllowed) {
  for (const std::string how : {"allow", "skip", "outside", "escape"}) {
    SCOPED_TRACE(how);
    f.showHome();
    async::Future<bool> answer = showNopayNotifyAsk(f.home());
    f.settle();
    ASSERT_TRUE(f.shows(NopayNotifyAskBody::kKey));
    if (how == "allow") f.tapKey(NopayNotifyAskBody::kAllowKey);
    if (how == "skip") f.tapKey(NopayNotifyAskBody::kSkipKey);
    if (how == "outside") f.tapOutside();
    if (how == "escape") f.escape();
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(answer.value(), how == "allow");
    EXPECT_FALSE(f.shows(NopayNotifyAskBody::kKey));
  }
  // Events are not cleared between the rounds, so this one check covers all four: asking about
  // notifications records nothing.
  EXPECT_TRUE(f.engine->events.empty());
}

// The two inputs act on different parts. A price line replaces the body of the warning in both
// modes, but the body of the end notice only when the test drive cannot be extended. With
// extendable true and a price, the warning shows the price and the end notice keeps its text about
// extending.
TEST_F(NopayAccountSheetsTest, EndNoticeTextsFollowExtendableAndThePriceLine) {
  const toolkit::l10n::Localizations& t = f.texts();
  const auto tr = [&](const char* k) { return npTr(t, k); };
  struct Case {
    bool extendable;
    std::optional<std::string> price;
    // Compared as a whole, so a wrong title, body or final word ("end_keep" or "end_extend") fails
    // the case.
    NopayEndNoticeTexts texts;
  };
  const std::string price = "Keep it for 3 USD a month";
  const std::vector<Case> cases = {
      {false, "", {tr("notify_warn_title"), tr("notify_warn_body"), tr("notify_end_keep_title"), tr("notify_end_body"), "end_keep"}},
      {false, std::nullopt, {tr("notify_warn_title"), tr("notify_warn_body"), tr("notify_end_keep_title"), tr("notify_end_body"), "end_keep"}},
      {false, price, {tr("notify_warn_title"), price, tr("notify_end_keep_title"), price, "end_keep"}},
      {true, price, {tr("notify_warn_title"), price, tr("notify_end_extend_title"), tr("notify_end_extend_body"), "end_extend"}},
      {true, std::nullopt, {tr("notify_warn_title"), tr("notify_warn_body"), tr("notify_end_extend_title"), tr("notify_end_extend_body"), "end_extend"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(nopayEndNoticeTexts(t, cases[i].extendable, cases[i].price), cases[i].texts) << "case " << i;
  }
}

}  // namespace
}  // namespace korvel::app
