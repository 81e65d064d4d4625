// The sign-in screen's own work, before anything is sent: the form's checks with the focus
// and the message they leave, the approval tile's check, the way to sign-up and back with an
// address, and the screens it opens. What is sent is tested against the backend
// (tests/tls/login_page_tls_test.cpp).

#include "app/pages/sign_in/login_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/pages/password_reset/reset_password_page.h"
#include "app/pages/qr_sign_in/login_qr_page.h"
#include "app/pages/sign_up/signup_page.h"
#include "app/services/api/my_api.h"
#include "app/widgets/buttons.h"
#include "app/widgets/tv_qr/tests/fake_device_links.h"
#include "lib/log/capture.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/focus/focus_node.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

// No texts: every text is shown as its key, which the cases look for.
std::shared_ptr<const toolkit::l10n::Localizations> keysAsTexts() {
  return std::make_shared<const toolkit::l10n::Localizations>(toolkit::l10n::Localizations::empty(toolkit::l10n::Locale("en")));
}

// The reset in both the constructor and the destructor is needed because MyAPI keeps its state in
// statics, which would otherwise carry over from one test to the next.
class LoginPageTest : public ::testing::Test {
 protected:
  LoginPageTest() { MyAPI::reset(); }
  // The destructor body runs before the members are destroyed, so the screen is taken down while
  // the tester and its executor scope still exist. idle() then runs what the closing screen
  // queued, before MyAPI is reset under it.
  ~LoginPageTest() override {
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
    MyAPI::reset();
  }

  // The page becomes the navigator's "/" route, so it is the first screen and has nothing below it
  // to go back to. Screens it opens are pushed above it in the same navigator.
  void show(ui::WidgetPtr page) {
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = keysAsTexts(),
         .child = ui::Navigator::create({.routes = {{"/", [page](ui::BuildContext&) { return page; }}}})}));
    tester.pump();
  }
  // The key belongs to the field as a whole; the widget that takes the text is the EditableText
  // somewhere inside it, so the finder goes one step down. focused() and fieldText() do the same.
  void type(const ui::KeyRef& field, const std::string& text) {
    tester.enterText(find::descendant(find::byKey(field), find::byType<ui::EditableText>()), text);
  }
  // Settling runs frames until none is asked for, which suits a page transition. It would not end
  // on a screen with an endless animation, so the QR case pumps by hand instead.
  void tapAndSettle(const ui::Finder& finder) {
    tester.tap(finder);
    tester.pumpAndSettle();
  }
  // Whether the field under `key` holds the keyboard focus.
  bool focused(const ui::KeyRef& key) {
    const auto& field = tester.widget<ui::EditableText>(find::descendant(find::byKey(key), find::byType<ui::EditableText>()));
    return field.props.focusNode && field.props.focusNode->hasPrimaryFocus();
  }
  std::string fieldText(const ui::KeyRef& key) {
    return tester.widget<ui::EditableText>(find::descendant(find::byKey(key), find::byType<ui::EditableText>()))
        .props.controller->text();
  }

  // The order of these three members matters. The scope is built from the tester's executor and
  // must go before the tester does; the log capture is declared first, so it outlives both.
  log::ScopedLogCapture logs;
  ui::WidgetTester tester{ui::WidgetTesterOptions{.fonts = ui::text_testing::testFontRegistry()}};
  toolkit::async::Executor::Scope scope{tester.executor()};
};

TEST_F(LoginPageTest, TheFormsChecksRefuseWithTheirMessageAndFocusAndSendNothing) {
  struct Case {
    std::string email;
    std::string password;
    std::string message;
    // A null key means that the case makes no claim about the focus, as for the short password.
    ui::KeyRef focus;
    std::string reason;
  };
  // The rows fix the order of the checks: empty fields come before the form of the address, and
  // that before the password's length. With an address but no password the focus goes to the
  // password field; with both empty it goes to the e-mail field.
  const std::vector<Case> cases = {
      {"", "", "please_enter_data", LoginPage::emailFieldKey(), "empty_fields"},
      {"tester@korvel.test", "", "please_enter_data", LoginPage::passwordFieldKey(), "empty_fields"},
      {"", "korvel-test-password", "please_enter_data", LoginPage::emailFieldKey(), "empty_fields"},
      // One letter after the last dot is not an address; two are.
      {"tester@korvel.t", "korvel-test-password", "incorrect_email", LoginPage::emailFieldKey(), "invalid_email"},
      {"tester korvel.test", "korvel-test-password", "incorrect_email", LoginPage::emailFieldKey(), "invalid_email"},
      // The address is trimmed before the test; the password of 5 characters is refused.
      {"  tester@korvel.te  ", "12345", "password_must_be_at_least_6_characters_long", nullptr, "short_password"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.email + " / " + c.password);
    show(LoginPage::create({}));
    if (!c.email.empty()) type(LoginPage::emailFieldKey(), c.email);
    if (!c.password.empty()) type(LoginPage::passwordFieldKey(), c.password);
    tester.tap(find::byKey(LoginPage::signInButtonKey()));
    // One frame is enough, because these refusals are made on the screen itself and wait for no
    // answer.
    tester.pump();
    EXPECT_EQ(find::descendant(find::byKey(LoginPage::errorKey()), find::text(c.message)).count(), 1u);
    EXPECT_EQ(find::byKey(LoginPage::approvalErrorKey()).count(), 0u);
    if (c.focus) {
      EXPECT_TRUE(focused(c.focus));
    }
    // A started attempt would show the progress in place of the button, so both counts together
    // show that the press ended at the checks.
    EXPECT_EQ(find::byKey(LoginPage::progressKey()).count(), 0u) << "nothing was sent";
    EXPECT_EQ(find::byKey(LoginPage::signInButtonKey()).count(), 1u);
    EXPECT_TRUE(logs.containsFragment("login_failed method=email reason=" + c.reason))
        << ::testing::PrintToString(logs.formatted());
    if (!c.password.empty()) {
      EXPECT_FALSE(logs.containsFragment(c.password)) << "a password never reaches a log line";
    }
    // Three cases share the reason "empty_fields". Without the clearing, the line of an earlier
    // case would satisfy a later one.
    logs.clear();
    // Taking the page down makes the next round start from a new one. If its state were kept, the
    // address typed in the second case would still be there in the third, which needs an empty
    // e-mail field.
    tester.pumpWidget(ui::SizedBox::create({}));
  }
}

TEST_F(LoginPageTest, TheApprovalTileWithoutAnAddressShowsItsErrorUnderTheTiles) {
  // Both rows lead to the same message but to different reasons: "" gives empty_fields, and
  // "tester@korvel", which has no dot after the "@", gives invalid_email.
  for (const std::string email : {"", "tester@korvel"}) {
    SCOPED_TRACE(email);
    show(LoginPage::create({}));
    if (!email.empty()) type(LoginPage::emailFieldKey(), email);
    // An earlier error under the sign-in button goes.
    tester.tap(find::byKey(LoginPage::signInButtonKey()));
    tester.pump();
    // This has to hold first, or the later count of 0 would pass without the approval tap having
    // removed anything.
    ASSERT_EQ(find::byKey(LoginPage::errorKey()).count(), 1u);
    tester.tap(find::byKey(LoginPage::approvalTileKey()));
    tester.pump();
    EXPECT_EQ(find::descendant(find::byKey(LoginPage::approvalErrorKey()), find::text("login_approval_email_required"))
                  .count(),
              1u);
    EXPECT_EQ(find::byKey(LoginPage::errorKey()).count(), 0u);
    EXPECT_TRUE(focused(LoginPage::emailFieldKey()));
    // The press on the sign-in button has already left a login_failed line of its own, so the
    // fragment names the method to match only the approval's line.
    EXPECT_TRUE(logs.containsFragment(std::string("login_failed method=approval reason=") +
                                      (email.empty() ? "empty_fields" : "invalid_email")));
    EXPECT_TRUE(logs.containsFragment(std::string("login_approval_tapped valid_email=false")));
    logs.clear();
    tester.pumpWidget(ui::SizedBox::create({}));
  }
}

TEST_F(LoginPageTest, ComingBackFromSignUpWithAnAddressFillsTheEmailField) {
  show(LoginPage::create({}));
  type(LoginPage::emailFieldKey(), "  first@korvel.test ");
  tapAndSettle(find::byKey(LoginPage::signUpLinkKey()));
  ASSERT_EQ(find::byType<SignupPage>().count(), 1u);
  EXPECT_EQ(fieldText(SignupPage::emailFieldKey()), "first@korvel.test") << "handed over trimmed";
  type(SignupPage::emailFieldKey(), " other@korvel.test ");
  tapAndSettle(find::byKey(SignupPage::loginLinkKey()));
  EXPECT_EQ(find::byType<SignupPage>().count(), 0u);
  ASSERT_EQ(find::byType<LoginPage>().count(), 1u);
  EXPECT_EQ(fieldText(LoginPage::emailFieldKey()), "other@korvel.test");
}

TEST_F(LoginPageTest, ForgotPasswordOpensTheResetScreenAndItsLinkComesBack) {
  show(LoginPage::create({}));
  tapAndSettle(find::byKey(LoginPage::forgotPasswordKey()));
  ASSERT_EQ(find::byType<ResetPasswordPage>().count(), 1u);
  tapAndSettle(find::byKey(ResetPasswordPage::loginLinkKey()));
  EXPECT_EQ(find::byType<ResetPasswordPage>().count(), 0u);
  EXPECT_EQ(find::byType<LoginPage>().count(), 1u);
}

TEST_F(LoginPageTest, TheQrTileOpensTheQrPageWhosePasswordButtonComesBack) {
  // The fake is in place before any page is built. No start answer is queued in it, so the QR
  // block stays in its waiting state for the whole case.
  testing::FakeDeviceLinks links;
  show(LoginPage::create({}));
  // The QR block's progress spins while its start waits: the transitions are pumped through.
  tester.tap(find::byKey(LoginPage::qrTileKey()));
  tester.pump();
  // The first pump starts the transition and this one moves the clock a second on, past its end.
  // pumpAndSettle would keep running frames for the spinner.
  tester.pump(std::chrono::seconds(1));
  ASSERT_EQ(find::byKey(LoginQrPage::contentKey()).count(), 1u);
  EXPECT_TRUE(logs.containsFragment("login_qr_tapped mode=show"));
  EXPECT_TRUE(logs.containsFragment("login_qr_shown"));
  tester.tap(find::byKey(LoginQrPage::passwordButtonKey()).first());
  tester.pump();
  tester.pump(std::chrono::seconds(1));
  EXPECT_EQ(find::byKey(LoginQrPage::contentKey()).count(), 0u);
  EXPECT_EQ(find::byType<LoginPage>().count(), 1u);
}

TEST_F(LoginPageTest, AsTheFirstScreenItHasNoBackButtonAndRecordsItsView) {
  show(LoginPage::create({}));
  // The back button is a PrimaryIconButton, and the screen has no other, so finding none of that
  // type is enough.
  EXPECT_EQ(find::byType<PrimaryIconButton>().count(), 0u);
  EXPECT_TRUE(logs.containsFragment("screen_view screen=login"));
}

}  // namespace
}  // namespace korvel::app
