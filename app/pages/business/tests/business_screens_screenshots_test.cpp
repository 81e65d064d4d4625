// Screenshots of the accounts screen and the company invitation page as users see them, in
// English and Arabic, through the program's fonts, theme and shipped texts:
// test_output/screens/business_page_<look>.png (two saved accounts, two companies of the
// current one, a waiting invitation) and business_accept_page_<look>.png (the preview of an
// invitation link). Nothing may fall back or show as its key.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/services/business/business_links.h"
#include "app/services/business/business_state.h"
#include "app/localization/app_locale.h"
#include "app/pages/business/business_accept_page.h"
#include "app/pages/business/business_page.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/features/business/tests/company_screenshot_world.h"
#include "app/services/notifications/inbox/tests/inbox_test_backend.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/services/session/session_store.h"
#include "app/utils/memory_file_system.h"
#include "app/utils/testing/app_screenshots.h"
#include "lib/crypto/base64.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"
#include "testing/backend/service_api/business_notice_routes.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace http = toolkit::http;
using namespace screen_testing;
using namespace std::chrono_literals;
using json::Json;
using korvel::testing::backend::BusinessNoticeRoutes;

// Shared by the invitation in the backend's list and the argument of the accept page, so both
// pages show the same Initech invitation.
const std::string kToken = "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-AbCde";

// Puts the account into the middle part of a three-part token, as URL base64 without padding. The
// page takes the address it shows for the current account from there.
std::string token(const std::string& owner, const std::string& email) {
  const std::string body = Json{{"client_id", owner}, {"email", email}}.dump();
  return "h." +
         crypto::base64Encode(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()),
                              crypto::Base64Alphabet::Url, crypto::Base64Padding::Without) +
         ".s";
}

// Takes each picture on a screen of its own: enter() builds the signed-in world on that screen's
// executor and clock, push() opens the page, and leave() ends the world before the screen goes.
// The API, the business state and the locale are process-wide, so whatever one look leaves behind
// would show up in the next.
class BusinessScreensScreenshotsTest : public ::testing::Test, protected testing::CompanyScreenshotWorld {
 protected:
  void SetUp() override {
    KORVEL_REQUIRE_PROGRAM_FONTS();
    Preferences::setStorage(preferences);
  }
  // Runs also when a failed assertion leaves the test before leave(), so the session pointer is
  // cleared here once more. The locale returns to English because the looks include Arabic.
  void TearDown() override {
    MyAPI::hooks().session = nullptr;
    MyAPI::reset();
    BusinessState::instance().reset();
    BusinessLinks::instance().reset();
    ApiEndpoint::setContext({});
    AppLocale::update(toolkit::l10n::Locale("en"));
    Preferences::setStorage(nullptr);
  }

  // The screen of one look, signed in with a second account saved, the company API answered
  // in process.
  void enter(AppScreen& screen) {
    BusinessLinks::instance().reset();
    answerIn(screen);
    // Made anew for each screen, since the storage runs on that screen's executor and the file
    // system on its clock, and both end with the screen.
    storage = std::make_shared<plugins::FakeSecureStorage>(screen.tester().executor());
    files = std::make_shared<MemoryFileSystem>(screen.tester().clock());
    // Assigning the new store destroys the one of the previous look; leave() has already taken the
    // hook off that one.
    store = std::make_unique<SessionStore>(SessionStore::Options{
        .storage = storage, .files = files, .folder = [] { return std::string("/support"); }});
    MyAPI::hooks().session = store.get();
    MyAPI::_adoptTokens(token("u1", "anna.petrova@acme.example"), "r1");
    // The second account exists just as a saved session under its owner id, which makes the
    // accounts page list two accounts.
    const Json saved{{"u2", {{"email", "anna@mail.example"}, {"access", token("u2", "anna@mail.example")}, {"refresh", "r2"}}}};
    storage->seed(std::string(SessionStore::kSavedAccountSessions), saved.dump());
    // The lists are set in the backend and not in BusinessState, so the page has to fetch them and
    // the picture shows what came through the API.
    BusinessNoticeRoutes::setList(backend.state(), "organizations",
                                  Json::array({Json{{"id", "org-1"}, {"name", "Acme Industries"}, {"role", "admin"}},
                                               Json{{"id", "org-2"}, {"name", "Globex"}, {"role", "member"}}}));
    BusinessNoticeRoutes::setList(
        backend.state(), "invitations",
        Json::array({Json{{"id", "inv-1"}, {"token", kToken}, {"data", {{"company_name", "Initech"}}}}}));
  }
  // Hides the base function of the same name and calls it first, while the session hook still
  // points at a live store.
  static void leave(AppScreen& screen) {
    CompanyScreenshotWorld::leave(screen);
    MyAPI::hooks().session = nullptr;
  }
  // Pushes the page over an empty home, as the app opens it.
  static void push(AppScreen& screen, ui::WidgetPtr page) {
    // Filled in when the builder runs, which happens by the first pump at the latest. That pump
    // must therefore come before the navigator is looked up through it.
    ui::BuildContext* home = nullptr;
    screen.show(ui::Builder::create({.builder = [&home](ui::BuildContext& c) -> ui::WidgetPtr {
      home = &c;
      return ui::SizedBox::create({});
    }}));
    screen.tester().pump();
    ui::Navigator::of(*home).push(ui::PageRoute::make({.builder = [page](ui::BuildContext&) { return page; }})).ignore();
    // Gives replies and the page transition 2 s of virtual time first; pumpAndSettle() then runs
    // whatever frames are still due.
    for (int i = 0; i < 20; ++i) screen.tester().pump(100ms);
    screen.tester().pumpAndSettle();
  }

  // The one store kept for all looks; those below are rebuilt by enter().
  std::shared_ptr<MemoryPreferencesStorage> preferences = std::make_shared<MemoryPreferencesStorage>();
  std::shared_ptr<plugins::FakeSecureStorage> storage;
  std::shared_ptr<MemoryFileSystem> files;
  std::unique_ptr<SessionStore> store;
};

// The braces end the first screen before the second is made, so two screens never share the global
// state at the same time.
TEST_F(BusinessScreensScreenshotsTest, AccountsPageAndInvitationPage) {
  for (const ScreenLook& look : screenLooks()) {
    {
      AppScreen screen(look);
      enter(screen);
      push(screen, BusinessPage::create({}));
      // The three texts come from three sources: the access token, the organizations list and the
      // invitations list. Finding them all proves that the page has loaded before its picture is
      // taken.
      ASSERT_TRUE(ui::find::text("anna.petrova@acme.example").exists()) << look.name();
      ASSERT_TRUE(ui::find::text("Acme Industries").exists()) << look.name();
      ASSERT_TRUE(ui::find::text("Invitation to Initech").exists()) << look.name();
      // Images may arrive after the layout has settled, and a picture taken earlier would lack
      // them.
      screen.waitForImages();
      screen.screenshot("business_page");
      screen.expectCleanAssets();
      // Has to run while the screen still exists, so it stands before the closing brace.
      leave(screen);
    }
    {
      AppScreen screen(look);
      enter(screen);
      // The page gets nothing but the token, so the company name checked below has to come from
      // the backend's answer.
      push(screen, BusinessAcceptPage::create({.token = kToken}));
      ASSERT_TRUE(ui::find::text("Invitation to Initech").exists()) << look.name();
      ASSERT_TRUE(ui::find::text("Company invitation").exists()) << look.name();
      screen.waitForImages();
      screen.screenshot("business_accept_page");
      screen.expectCleanAssets();
      leave(screen);
    }
  }
}

}  // namespace
}  // namespace korvel::app
