// The sign-up screen's checks before anything is sent: where the focus goes and what it
// says. What is sent, and a registered address, are tested against the backend
// (tests/tls/signup_page_tls_test.cpp).

#include "app/pages/sign_up/signup_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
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

// The fixture's member order matters: the log capture comes before the tester, and the scope comes
// last because it is built from the tester's executor. They are destroyed in the reverse order.
class SignupPageTest : public ::testing::Test {
 protected:
  SignupPageTest() { MyAPI::reset(); }
  ~SignupPageTest() override {
    // Unmounts the page and lets pending work run out while the tester and its executor still
    // exist; only then is the API state reset for the next test.
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
    MyAPI::reset();
  }
  void show() {
    ui::WidgetPtr page = SignupPage::create({.standalone = false});
    // The table has no translations, so a lookup gives back its key. That is why the cases below
    // expect keys such as "please_enter_data" and not sentences.
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = std::make_shared<const toolkit::l10n::Localizations>(toolkit::l10n::Localizations::empty(toolkit::l10n::Locale("en"))),
         .child = ui::Navigator::create({.routes = {{"/", [page](ui::BuildContext&) { return page; }}}})}));
    tester.pump();
  }
  // The page's key sits on the whole field widget, while typing and focus need the editable text
  // inside it.
  ui::Finder field(const ui::KeyRef& key) { return find::descendant(find::byKey(key), find::byType<ui::EditableText>()); }
  void type(const ui::KeyRef& key, const std::string& text) { tester.enterText(field(key), text); }
  bool focused(const ui::KeyRef& key) { return tester.widget<ui::EditableText>(field(key)).props.focusNode->hasPrimaryFocus(); }

  log::ScopedLogCapture logs;
  ui::WidgetTester tester{ui::WidgetTesterOptions{.fonts = ui::text_testing::testFontRegistry()}};
  toolkit::async::Executor::Scope scope{tester.executor()};
};

TEST_F(SignupPageTest, TheChecksRefuseWithTheirFocusAndMessageAndSendNothing) {
  struct Case {
    std::string email, password, confirmation;
    ui::KeyRef focus;
    std::string message, reason;
  };
  // Each row passes every check before the one it tests. "12345" has five characters, one too few,
  // and is repeated so that a mismatch can't be the cause; "secret-1" and "secret-2" are both long
  // enough and differ only in the last character.
  const std::vector<Case> cases = {
      {"", "", "", SignupPage::emailFieldKey(), "please_enter_data", "empty_fields"},
      {"new@korvel.test", "", "", SignupPage::passwordFieldKey(), "please_enter_data", "empty_fields"},
      {"new@korvel.test", "secret-1", "", SignupPage::confirmationFieldKey(), "please_enter_data", "empty_fields"},
      {"new@korvel", "secret-1", "secret-1", SignupPage::emailFieldKey(), "incorrect_email", "invalid_email"},
      {"new@korvel.test", "12345", "12345", SignupPage::passwordFieldKey(),
       "password_must_be_at_least_6_characters_long", "short_password"},
      {"new@korvel.test", "secret-1", "secret-2", SignupPage::confirmationFieldKey(), "the_passwords_do_not_match",
       "password_mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.email + " / " + c.password + " / " + c.confirmation);
    show();
    if (!c.email.empty()) type(SignupPage::emailFieldKey(), c.email);
    if (!c.password.empty()) type(SignupPage::passwordFieldKey(), c.password);
    if (!c.confirmation.empty()) type(SignupPage::confirmationFieldKey(), c.confirmation);
    tester.tap(find::byKey(SignupPage::signUpButtonKey()));
    tester.pump();
    EXPECT_EQ(find::descendant(find::byKey(SignupPage::errorKey()), find::text(c.message)).count(), 1u);
    EXPECT_TRUE(focused(c.focus));
    // The indicator appears only while the page is busy, and busy is set just before the request
    // starts, so none here means the checks stopped it.
    EXPECT_EQ(find::byKey(SignupPage::progressKey()).count(), 0u) << "nothing was sent";
    EXPECT_TRUE(logs.containsFragment("signup_failed method=email reason=" + c.reason))
        << ::testing::PrintToString(logs.formatted());
    // The first three rows share the reason "empty_fields"; without clearing, a later row could
    // pass on an earlier row's record.
    logs.clear();
    // Removes the page so that the next show() starts with a new state and empty fields, which the
    // rows with empty strings depend on.
    tester.pumpWidget(ui::SizedBox::create({}));
  }
}

TEST_F(SignupPageTest, OpeningItRecordsTheRegistrationView) {
  show();
  EXPECT_TRUE(logs.containsFragment("screen_view screen=registration"));
  // A newly opened page has had no reply about its address, so the extra sign-in button must be
  // absent.
  EXPECT_EQ(find::byKey(SignupPage::signInWithThisEmailKey()).count(), 0u);
}

}  // namespace
}  // namespace korvel::app
