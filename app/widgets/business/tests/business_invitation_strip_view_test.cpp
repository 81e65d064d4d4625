// The company invitation strip: what it says, and when it shows.

#include "app/widgets/business/business_invitation_strip_view.h"

#include <gtest/gtest.h>

#include <string>

#include "app/services/business/business_state.h"
#include "app/services/account/business_invitation_strip.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

// Mounts the strip in a widget tester with the server switch on and no invitations. The switch and
// the business state outlive a single test, so both are reset before and after it.
class InvitationStripViewTest : public ::testing::Test {
 protected:
  InvitationStripViewTest() {
    BusinessInvitationStrip::serverEnabled().setValue(true);
    BusinessState::instance().reset();
  }
  ~InvitationStripViewTest() override {
    // Replaces the strip with an empty box first, so that it is disposed before the shared values
    // change below.
    tester.pumpWidget(ui::SizedBox::create({}));
    BusinessInvitationStrip::serverEnabled().setValue(true);
    BusinessState::instance().reset();
  }
  void show() {
    // Supplies a single text, so the expected strings in the test depend on this template and not
    // on the shipped translations.
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = widget_testing::texts({{"business_invitation_strip_text", "Invitation to {company}"}}),
         .child = BusinessInvitationStripView::create({})}));
    tester.pump();
  }
  bool shows(const std::string& text) { return !tester.elements(find::text(text, true)).empty(); }

  ui::WidgetTester tester;
  // Declared after the tester because it is built from the tester's executor. Members are
  // destroyed in reverse order, so the scope ends first.
  toolkit::async::Executor::Scope scope{tester.executor()};
};

TEST_F(InvitationStripViewTest, NamesTheFirstCompanyAndFollowsTheSwitch) {
  show();
  EXPECT_FALSE(shows("Invitation"));
  // Two invitations show that the first one is named and not the last.
  BusinessState::instance().setPendingInvitations({json::Json{{"data", {{"company_name", "Acme"}}}},
                                                   json::Json{{"data", {{"company_name", "Other"}}}}});
  // The listener only asks for a rebuild; this pump is what carries it out before the check.
  tester.pump();
  EXPECT_TRUE(shows("Invitation to Acme"));
  // The invitations are still pending here, so the strip can vanish only because of the switch.
  BusinessInvitationStrip::serverEnabled().setValue(false);
  tester.pump();
  EXPECT_FALSE(shows("Invitation"));
}

// The strip's text in the shipped texts of each language.
TEST(InvitationStripTextTest, TheTextIsTheLanguagesWithTheCompanyOfTheInvitation) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // With no company name the text keeps the template's trailing space, which the expected string
  // includes.
  EXPECT_EQ(BusinessInvitationStripView::textFor(json::Json{{"data", json::Json::object()}},
                                                 *screen_testing::shippedTexts("en")),
            "Invitation to ");
  EXPECT_EQ(BusinessInvitationStripView::textFor(json::Json{{"data", {{"company_name", "Акме"}}}},
                                                 *screen_testing::shippedTexts("ru")),
            "Приглашение в Акме");
  EXPECT_EQ(BusinessInvitationStripView::textFor(json::Json{{"data", {{"company_name", "Acme"}}}},
                                                 *screen_testing::shippedTexts("de")),
            "Einladung zu Acme");
}

}  // namespace
}  // namespace korvel::app
