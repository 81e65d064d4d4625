/*
 * Checks the words and text forms of the quiz and screen enumerations. A table of samples compares
 * both forms with literals, a sweep over NpTarget and NpSheet shows that no two members share a
 * word, and the last test reads quiz words back, with exact, inexact and absent input. The tests
 * share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/features/nopay/models/enums/nopay_choices.h"
#include "app/features/nopay/models/enums/nopay_quiz_words.h"
#include "app/features/nopay/models/enums/nopay_ui_words.h"

namespace korvel::app {
namespace {

TEST(NopayScreenWordsTest, WireWordsAndTextForms) {
  struct Case {
    std::string_view word;
    // Owned, because toString returns a temporary; a view of it would dangle once the array is
    // built.
    std::string text;
    std::string_view expectedWord;
    std::string expectedText;
  };
  const Case cases[] = {
      {wireName(NpTarget::trialRowGear), toString(NpTarget::trialRowGear), "trial_row_gear", "NpTarget.trialRowGear"},
      {wireName(NpTarget::changeCountryLink), toString(NpTarget::changeCountryLink), "change_country_link",
       "NpTarget.changeCountryLink"},
      {wireName(NpTarget::bestApply), toString(NpTarget::bestApply), "best_apply", "NpTarget.bestApply"},
      {wireName(NpSheet::stopPickDialog), toString(NpSheet::stopPickDialog), "stop_pick_dialog",
       "NpSheet.stopPickDialog"},
      {wireName(NpUnavailable::apiUnreachable), toString(NpUnavailable::apiUnreachable), "api_unreachable",
       "NpUnavailable.apiUnreachable"},
      {wireName(NpRegisterReason::keep), toString(NpRegisterReason::keep), "keep", "NpRegisterReason.keep"},
      {wireName(NpEndAction::cardTrial), toString(NpEndAction::cardTrial), "card_trial", "NpEndAction.cardTrial"},
      {wireName(NopayQuizPurpose::foreignAny), toString(NopayQuizPurpose::foreignAny), "foreign_any",
       "NopayQuizPurpose.foreignAny"},
      {wireName(NopayQuizEntry::notAsked), toString(NopayQuizEntry::notAsked), "not_asked",
       "NopayQuizEntry.notAsked"},
      {wireName(NopayQuizNet::both), toString(NopayQuizNet::both), "both", "NopayQuizNet.both"},
      {memberName(NopayUnavailableKind::attemptsExhausted), toString(NopayUnavailableKind::attemptsExhausted),
       "attemptsExhausted", "NopayUnavailableKind.attemptsExhausted"},
      {memberName(NopaySigninChoice::login), toString(NopaySigninChoice::login), "login", "NopaySigninChoice.login"},
      {memberName(NopayOtherAccountAction::dismissed), toString(NopayOtherAccountAction::dismissed), "dismissed",
       "NopayOtherAccountAction.dismissed"},
  };
  // EXPECT_EQ records a failure and carries on, so one run reports each row that is wrong.
  for (const Case& c : cases) {
    EXPECT_EQ(c.word, c.expectedWord);
    EXPECT_EQ(c.text, c.expectedText);
  }
}

TEST(NopayScreenWordsTest, EveryTargetHasItsOwnWord) {
  std::set<std::string_view> words;
  // A target without a row would come back as "start" and merge with the real one, giving 18 words
  // instead of 19. The bound relies on bestApply (18) being the last member and on values running
  // from 0 without gaps; a target added after it is swept only once the bound moves.
  for (int i = 0; i <= static_cast<int>(NpTarget::bestApply); ++i) words.insert(wireName(static_cast<NpTarget>(i)));
  EXPECT_EQ(words.size(), static_cast<std::size_t>(NpTarget::bestApply) + 1) << "a missing row reads as another word";
  std::set<std::string_view> sheets;
  for (int i = 0; i <= static_cast<int>(NpSheet::otherVpn); ++i) sheets.insert(wireName(static_cast<NpSheet>(i)));
  // The same sum for sheets: otherVpn is 5, so six distinct words are expected.
  EXPECT_EQ(sheets.size(), static_cast<std::size_t>(NpSheet::otherVpn) + 1);
}

TEST(NopayScreenWordsTest, QuizWordsReadBackExactly) {
  EXPECT_EQ(quizEntryFromWire("not_asked"), NopayQuizEntry::notAsked);
  // The member name is no substitute for the wire word, because the reader searches the word
  // column only.
  EXPECT_EQ(quizEntryFromWire("notAsked"), std::nullopt);
  EXPECT_EQ(quizNetFromWire("WIFI"), std::nullopt);
  EXPECT_EQ(quizDirectFromWire(std::nullopt), std::nullopt);
  EXPECT_EQ(quizPurposeFromWire("speed"), NopayQuizPurpose::speed);
}

}  // namespace
}  // namespace korvel::app
