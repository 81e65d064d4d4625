// The password-reset screen's own test of the address before anything is sent. What is sent
// and what follows a success are tested against the backend
// (tests/tls/reset_password_page_tls_test.cpp).

#include "app/pages/password_reset/reset_password_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

// Runs four inputs through the real page, each with a fresh widget tree. Two end at the empty
// check and two at the format check, and in all of them the error text must appear without the
// spinner.
TEST(ResetPasswordPage, AnAddressWithoutAnAtOrADotIsRefusedBeforeSending) {
  MyAPI::reset();
  ui::WidgetTester tester{ui::WidgetTesterOptions{.fonts = ui::text_testing::testFontRegistry()}};
  toolkit::async::Executor::Scope scope{tester.executor()};
  struct Case {
    std::string email, message;
  };
  // The three blanks cover the trimming. The last two each lack one of the two characters, so a
  // check for only one of them would fail a case.
  for (const Case& c : std::vector<Case>{{"", "email_is_required"},
                                         {"   ", "email_is_required"},
                                         {"tester@korvel", "invalid_email_format"},
                                         {"korvel.test", "invalid_email_format"}}) {
    SCOPED_TRACE("'" + c.email + "'");
    ui::WidgetPtr page = ResetPasswordPage::create({});
    // The localizations are empty, so a text comes out as its own key; that is why the expected
    // messages are keys.
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = std::make_shared<const toolkit::l10n::Localizations>(toolkit::l10n::Localizations::empty(toolkit::l10n::Locale("en"))),
         .child = ui::Navigator::create({.routes = {{"/", [page](ui::BuildContext&) { return page; }}}})}));
    tester.pump();
    // The first case leaves the field untouched, as a user would who presses the button straight
    // away.
    if (!c.email.empty()) {
      tester.enterText(find::descendant(find::byKey(ResetPasswordPage::emailFieldKey()), find::byType<ui::EditableText>()),
                       c.email);
    }
    tester.tap(find::byKey(ResetPasswordPage::resetButtonKey()));
    tester.pump();
    EXPECT_EQ(find::descendant(find::byKey(ResetPasswordPage::errorKey()), find::text(c.message)).count(), 1u);
    // The spinner is built only while _busy is set, and _busy is set just before the request
    // starts.
    EXPECT_EQ(find::byKey(ResetPasswordPage::progressKey()).count(), 0u) << "nothing was sent";
    // Replaces the page, so its state, with the typed text and the error, can't carry over into
    // the next case.
    tester.pumpWidget(ui::SizedBox::create({}));
  }
  tester.idle();
  MyAPI::reset();
}

}  // namespace
}  // namespace korvel::app
