// The cancel-reason dialog: the retention offer it shows, the answer for every way out,
// the confirm button that waits for a reason, the comment kept within its byte limit and
// trimmed, and screenshots in English and Arabic
// (test_output/screens/cancel_reason_dialog[_offer]_<look>.png).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/cancel_reason.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/dialogs/cancel_reason_dialog.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// The tests hand this key to the dialog through props() and then find the confirm button by it.
constexpr const char* kConfirmKey = "recurring-cancel-confirm";

// Plain English literals, whatever the look. ConfirmAndOfferWaitForAReason searches for the
// upper-cased form of confirmLabel, so the two have to change together.
CancelReasonDialogProps props(bool noRecentFailures) {
  return {.title = "Cancel the subscription?",
          .body = "Your 2 services stay active until the end of the period.",
          .confirmLabel = "Yes, cancel",
          .keepLabel = "Keep my subscription",
          .confirmKey = kConfirmKey,
          .noRecentFailures = noRecentFailures};
}

// A screen with a context to open the dialog from; tall enough by default that the whole
// dialog shows without scrolling.
struct Opener {
  // The builder stores its context in `at`, which open() dereferences, so the screen has to be
  // shown first. The closure keeps `this`, so an Opener must not be copied or moved once
  // constructed.
  explicit Opener(const ScreenLook& look, ui::Size size = {400, 1400}) : screen(look, size) {
    screen.show(ui::Builder::create({.builder = [this](ui::BuildContext& context) {
      at = &context;
      return ui::SizedBox::create({});
    }}));
  }
  // Settles the opening before returning, so that the rows can be tapped at once. The future is
  // normally still pending here; a later tap or key press completes it.
  toolkit::async::Future<std::optional<CancelReasonChoice>> open(bool noRecentFailures) {
    auto choice = showCancelReasonDialog(*at, props(noRecentFailures));
    screen.tester().pumpAndSettle();
    return choice;
  }
  void tap(const std::string& name) {
    screen.tester().tap(ui::find::byKey(key(name)));
    screen.tester().pumpAndSettle();
  }
  // Reads the state from the widget itself: an empty onPressed means disabled. The cast is
  // unchecked, so the key has to sit on the FilledButton and not on a wrapper around it.
  bool confirmEnabled() const {
    const ui::Finder button = ui::find::byKey(key(kConfirmKey));
    return static_cast<bool>(
        static_cast<const ui::FilledButton&>(*button.first().evaluate().at(0)->widget()).props.onPressed);
  }
  AppScreen screen;
  ui::BuildContext* at = nullptr;
};

// Runs each exit on a fresh dialog and compares the whole answer, so a flag set by the wrong
// button fails too.
TEST(CancelReasonDialogTest, EveryWayOutAnswersItsChoice) {
  struct Case {
    const char* name;
    std::optional<std::string> reason;  // the row tapped first
    std::string exit;                   // the key tapped to leave; "outside", "escape"
    std::optional<CancelReasonChoice> answer;
  };
  // In the answers the first flag is wantsHelp and the second wantsCheck. The ways out that keep
  // the subscription expect none even where a reason was tapped first.
  const std::vector<Case> cases = {
      {"confirm", "slow", kConfirmKey, CancelReasonChoice{"slow", "", false, false}},
      {"help", "too_expensive", CancelReasonDialog::kHelpKey, CancelReasonChoice{"too_expensive", "", true, false}},
      {"check", "not_working", CancelReasonDialog::kCheckKey, CancelReasonChoice{"not_working", "", false, true}},
      {"keep", "slow", CancelReasonDialog::kKeepKey, std::nullopt},
      {"tap outside", "other", "outside", std::nullopt},
      {"escape", std::nullopt, "escape", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opener opener({"en", 1});
    // Opened with no recent failures, since the "check" case needs the connection check to be on
    // offer.
    auto choice = opener.open(true);
    if (c.reason) opener.tap(cancelReasonRowKey(*c.reason));
    if (c.exit == "outside") {
      // A point near the screen's top left corner, which has to stay outside the dialog for the
      // tap to count as one beside it.
      opener.screen.tester().tapAt({3, 3});
    } else if (c.exit == "escape") {
      opener.screen.tester().sendKeyEvent(ui::LogicalKey::escape);
    } else {
      opener.tap(c.exit);
    }
    // Needed for the tapAt and escape exits, which do not settle by themselves as Opener::tap
    // does.
    opener.screen.tester().pumpAndSettle();
    ASSERT_TRUE(choice.isReady());
    EXPECT_EQ(choice.value(), c.answer);
    EXPECT_FALSE(ui::find::byKey(key(CancelReasonDialog::kKeepKey)).exists()) << "the dialog closed";
  }
}

TEST(CancelReasonDialogTest, ConfirmAndOfferWaitForAReason) {
  Opener opener({"en", 1});
  auto choice = opener.open(true);
  EXPECT_FALSE(opener.confirmEnabled());
  EXPECT_FALSE(ui::find::byKey(key(CancelReasonDialog::kOfferKey)).exists());
  // Taps the button while it is disabled: the future must stay pending and the dialog open, as the
  // next steps go on using it.
  opener.tap(kConfirmKey);
  EXPECT_FALSE(choice.isReady()) << "confirming without a reason does nothing";

  opener.tap(cancelReasonRowKey("found_other"));
  EXPECT_TRUE(opener.confirmEnabled());
  EXPECT_TRUE(ui::find::byKey(key(CancelReasonDialog::kOfferKey)).exists());
  EXPECT_TRUE(ui::find::byKey(key(CancelReasonDialog::kHelpKey)).exists());
  // The check stays away although there were no recent failures, because it belongs to
  // "not_working" and not to this reason.
  EXPECT_FALSE(ui::find::byKey(key(CancelReasonDialog::kCheckKey)).exists());
  EXPECT_TRUE(ui::find::text(opener.screen.texts()->tr("cancel_offer_found_other")).exists());
  EXPECT_TRUE(ui::find::text("YES, CANCEL").exists()) << "the confirm label is upper-cased";
}

// The flag swaps the offer's text as well as showing or hiding the check: exactly one of the two
// texts may appear, while help is there both times.
TEST(CancelReasonDialogTest, NotWorkingOffersTheCheckOnlyWithoutRecentFailures) {
  for (bool noRecentFailures : {true, false}) {
    SCOPED_TRACE(noRecentFailures);
    Opener opener({"en", 1});
    auto choice = opener.open(noRecentFailures);
    opener.tap(cancelReasonRowKey("not_working"));
    const toolkit::l10n::Localizations& texts = *opener.screen.texts();
    EXPECT_EQ(ui::find::byKey(key(CancelReasonDialog::kCheckKey)).exists(), noRecentFailures);
    EXPECT_EQ(ui::find::text(texts.tr("cancel_offer_not_working_no_failures")).exists(), noRecentFailures);
    EXPECT_EQ(ui::find::text(texts.tr("cancel_offer_not_working")).exists(), !noRecentFailures);
    EXPECT_TRUE(ui::find::byKey(key(CancelReasonDialog::kHelpKey)).exists());
  }
}

TEST(CancelReasonDialogTest, CommentIsTrimmedAndKeptWithinItsLimit) {
  struct Case {
    const char* name;
    std::string typed;
    std::string comment;
  };
  // One byte below the limit of 500, so one more ASCII letter would fit but a two-byte character
  // does not.
  const std::string fourHundredNinetyNine(499, 'a');
  const std::vector<Case> cases = {
      {"spaces only", "   \n  ", ""},
      {"blanks around", "  too slow at night \n", "too slow at night"},
      // "é" is two bytes: the 501st and 502nd do not fit, so the paste keeps 499 bytes.
      {"paste past the limit", fourHundredNinetyNine + "\u00E9\u00E9", fourHundredNinetyNine},
      {"paste past the limit, by bytes", std::string(600, 'b'), std::string(500, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opener opener({"en", 1});
    auto choice = opener.open(false);
    // Typed before a reason is chosen, so the test also shows that the comment survives the
    // rebuild when the offer appears.
    opener.screen.tester().enterText(ui::find::byKey(key(CancelReasonDialog::kCommentKey)), c.typed);
    opener.screen.tester().pumpAndSettle();
    opener.tap(cancelReasonRowKey("other"));
    opener.tap(kConfirmKey);
    ASSERT_TRUE(choice.isReady());
    // A completed future can still hold none, so this has to pass before the answer is
    // dereferenced below.
    ASSERT_TRUE(choice.value());
    EXPECT_EQ(choice.value()->comment, c.comment);
    EXPECT_EQ(choice.value()->reason, "other");
  }
}

// Only one reason holds at a time: the second tap replaces the first one's offer, and confirm
// answers with the last one tapped.
TEST(CancelReasonDialogTest, SelectingAnotherReasonMovesTheMark) {
  Opener opener({"en", 1});
  auto choice = opener.open(true);
  opener.tap(cancelReasonRowKey("slow"));
  opener.tap(cancelReasonRowKey("testing"));
  EXPECT_TRUE(ui::find::text(opener.screen.texts()->tr("cancel_offer_testing")).exists());
  EXPECT_FALSE(ui::find::text(opener.screen.texts()->tr("cancel_offer_slow")).exists());
  opener.tap(kConfirmKey);
  ASSERT_TRUE(choice.isReady());
  ASSERT_TRUE(choice.value());
  EXPECT_EQ(choice.value()->reason, "testing");
}

TEST(CancelReasonDialogScreensTest, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // Lower than the default 1400, so the pictures show the dialog at a height where its content
    // may have to scroll.
    Opener opener(look, {400, 720});
    const toolkit::l10n::Localizations& texts = *opener.screen.texts();
    // Starts from the shared props for the key and the flag, then replaces the four texts with
    // those of the look's language.
    CancelReasonDialogProps shown = props(true);
    shown.title = texts.tr("recurring_cancel_confirm_title");
    shown.body = texts.tr("recurring_cancel_confirm_body", {{"count", "2"}});
    shown.confirmLabel = texts.tr("recurring_cancel_confirm_yes");
    shown.keepLabel = texts.tr("recurring_cancel_keep");
    // Called directly because open() would use the English literals; the answer is not needed, so
    // the future is explicitly ignored.
    showCancelReasonDialog(*opener.at, shown).ignore();
    opener.screen.tester().pumpAndSettle();
    // Images can finish loading after the frames have settled, and a picture taken earlier could
    // lack them.
    opener.screen.waitForImages();
    opener.screen.screenshot("cancel_reason_dialog");
    opener.tap(cancelReasonRowKey("not_working"));
    opener.screen.screenshot("cancel_reason_dialog_offer");
    opener.screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
