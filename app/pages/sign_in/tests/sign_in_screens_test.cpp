// The sign-in flow's screens as people see them, in every look (English and Arabic, plain and
// dense displays), through the app's theme, fonts, artwork and shipped texts: the sign-in
// screen (as the first screen, and with an error), the QR sign-in page, sign-up, password
// reset and the confirmation overlay over it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/pages/confirmation_overlay/blur_page.h"
#include "app/pages/password_reset/reset_password_page.h"
#include "app/pages/qr_sign_in/login_qr_page.h"
#include "app/pages/sign_in/login_page.h"
#include "app/pages/sign_up/signup_page.h"
#include "app/services/api/my_api.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/tv_qr/tests/fake_device_links.h"
#include "app/widgets/tv_qr/tv_qr_sign_in.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

// Each test starts and ends with MyAPI's static state reset, so the screens are built as for a
// signed-out user whatever ran before.
class SignInScreensTest : public ::testing::Test {
 protected:
  SignInScreensTest() { MyAPI::reset(); }
  ~SignInScreensTest() override { MyAPI::reset(); }

  // Shows `page`, lets its artwork arrive, takes the screenshot and checks that nothing was
  // missing; the screen is then taken down while its loop still runs.
  template <class Check>
  void take(const screen_testing::ScreenLook& look, const std::string& name, ui::WidgetPtr page, Check check) {
    // A new AppScreen for each picture keeps the screens apart: nothing typed, pushed or shown in
    // one call to take() is there in the next.
    screen_testing::AppScreen screen(look);
    screen.show(std::move(page));
    screen.tester().pump();
    // The check runs before the images are awaited and the screenshot is taken, so it is also the
    // place to bring the screen into the wanted state. What it taps or pushes is what the picture
    // shows.
    check(screen);
    screen.waitForImages();
    screen.screenshot(name);
    screen.expectCleanAssets();
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    screen.tester().idle();
  }
};

TEST_F(SignInScreensTest, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    // The same picture names are used for every look, so the trace is what tells which look a
    // failure belongs to.
    SCOPED_TRACE(look.name());
    take(look, "sign_in_page", LoginPage::create({}), [](screen_testing::AppScreen& screen) {
      EXPECT_EQ(find::byKey(LoginPage::signInButtonKey()).count(), 1u);
      EXPECT_EQ(find::byKey(LoginPage::qrTileKey()).count(), 1u);
      EXPECT_EQ(find::byKey(LoginPage::approvalTileKey()).count(), 1u);
      EXPECT_EQ(find::byKey(LoginPage::googleButtonKey()).count(), 1u);
      // Texts are looked up through the look's own translations, so the same check holds in
      // English and in Arabic.
      EXPECT_EQ(find::text(screen.texts()->tr("forgot_password")).count(), 1u);
    });
    // With an address but no password, the sign-in button answers "please_enter_data". The
    // approval tile then refuses the address, which has no dot after the "@", and its message
    // replaces the first one, so the picture has the approval's error under the tiles.
    take(look, "sign_in_page_error", LoginPage::create({.initialEmail = "tester@korvel"}),
         [](screen_testing::AppScreen& screen) {
           screen.tester().tap(find::byKey(LoginPage::signInButtonKey()));
           screen.tester().pump();
           EXPECT_EQ(find::text(screen.texts()->tr("please_enter_data")).count(), 1u);
           screen.tester().tap(find::byKey(LoginPage::approvalTileKey()));
           screen.tester().pump();
           EXPECT_EQ(find::text(screen.texts()->tr("login_approval_email_required")).count(), 1u);
         });
    {
      // The fake must be there before the page starts its link and must outlive the page; the
      // block ends it before the next screen is shown.
      testing::FakeDeviceLinks links;
      // Queued before the page is built, so its start finds an answer waiting and the picture has
      // a code instead of the progress.
      links.startAnswers.push_back(testing::sampleLink("link-1", "K7Q-4MZ", 300s));
      take(look, "qr_sign_in_page", LoginQrPage::create({}), [](screen_testing::AppScreen& screen) {
        // idle() lets the queued answer reach the QR block, and the frame after it builds the code
        // and the text "K7Q-4MZ" that are checked below.
        screen.tester().idle();
        screen.tester().pump();
        EXPECT_EQ(find::byKey(TvQrSignIn::qrCodeKey()).count(), 1u);
        EXPECT_EQ(find::text("K7Q-4MZ").count(), 1u);
        EXPECT_TRUE(find::byKey(LoginQrPage::passwordButtonKey()).exists());
      });
    }
    take(look, "sign_up_page", SignupPage::create({.standalone = false}), [](screen_testing::AppScreen& screen) {
      EXPECT_EQ(find::byKey(SignupPage::confirmationFieldKey()).count(), 1u);
      EXPECT_EQ(find::text(screen.texts()->tr("already_have_an_account")).count(), 1u);
    });
    take(look, "reset_password_page", ResetPasswordPage::create({}), [](screen_testing::AppScreen& screen) {
      EXPECT_EQ(find::byKey(ResetPasswordPage::resetButtonKey()).count(), 1u);
      EXPECT_EQ(find::text(screen.texts()->tr("remember_your_password")).count(), 1u);
    });
    take(look, "confirmation_overlay", ResetPasswordPage::create({}), [](screen_testing::AppScreen& screen) {
      // The push needs a context below the navigator, which the mounted reset page gives; the
      // overlay then lies over that page.
      ui::BuildContext& context = screen.tester().element(find::byType<ResetPasswordPage>());
      const std::string title = screen.texts()->tr("password_reset_email_sent");
      // The overlay's result is not waited for: the overlay is still open when the picture is
      // taken and goes with the rest of the screen.
      MyNavigator::pushToOpacity(context, ResetPasswordPage::kSuccessRouteName,
                                 BlurPage::create({.child = confirmationMessage(context, title)}))
          .ignore();
      screen.tester().pump();
      // The frame before this one starts the overlay's transition; moving the clock 400 ms on lets
      // it come in before the title is looked for and the picture is taken.
      screen.tester().pump(400ms);
      EXPECT_EQ(find::text(title).count(), 1u);
    });
  }
}

}  // namespace
}  // namespace korvel::app
