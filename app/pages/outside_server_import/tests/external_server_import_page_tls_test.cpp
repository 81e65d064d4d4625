// The outside-server import page against the local backend over real TLS, in the program's
// look (English and Arabic): a link's server is claimed only when the user presses the add
// button on the page that shows its address, a tampered link is refused with its text and
// claims nothing, a page that is left unconfirmed sends nothing, and a signed-out user signs
// in first. The backend answers in real time; the page's own timers run on the tester's
// virtual clock. Screenshots go to test_output/screens.

#include "app/pages/outside_server_import/external_server_import_page.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/sign_in/login_page.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/caches/service_configuration_cache.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/outside_servers/external_server_links.h"
#include "app/services/outside_servers/tests/connect_link_fixture.h"
#include "app/utils/memory_file_system.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/buttons.h"
#include "lib/json/reader.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/services/clipboard.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "testing/backend/service_api/outside_server_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
namespace ui = toolkit::ui;
namespace find = ui::find;
using Page = ExternalServerImportPage;
using json::Json;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

constexpr const char* kClaim = "/external-servers/claim";
const std::string kConfiguration = "[Interface]\nPrivateKey = home-box\nAddress = 10.8.0.2/32\n";
const std::string kHost = "203.0.113.7";

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

// The provider's link for the home box, and the same link with the digest of another
// configuration in it.
std::string goodPayload() { return testing::payloadOf(testing::serverMembers(kHost, kConfiguration)); }
std::string tamperedPayload() {
  Json members = testing::serverMembers(kHost, kConfiguration);
  members["sha256"] = testing::sha256Of(kConfiguration + "Endpoint = 198.51.100.66:51820\n");
  return testing::payloadOf(members);
}

class ExternalServerImportPageTlsTest : public testing::RefreshingTlsTest {
 protected:
  void SetUp() override {
    RefreshingTlsTest::SetUp();
    if (!active) return;
    ServiceConfigurationCache::instance().configure({.memoryOnly = true});
  }
  void TearDown() override {
    if (active) {
      server->clearFaults();
      close();
      ExternalServerLinks::instance().reset();
      ActiveServicesCacheService::instance().configure({});
      ServiceConfigurationCache::instance().configure({});
      while (!retired.empty()) retired.pop_back();
    }
    RefreshingTlsTest::TearDown();
  }

  backend::OutsideServerRoutes& routes() { return server->serviceApi().module<backend::OutsideServerRoutes>(); }

  // A screen in `look` with the stores the page reaches, and a first route to push onto.
  void show(const ScreenLook& look) {
    close();
    screen = std::make_unique<AppScreen>(look, ui::Size{400, 900});
    // The API's texts in the screen's language, as the app gives them.
    MyAPI::hooks().translate = [texts = screen->texts()](std::string_view k) { return texts->tr(std::string(k)); };
    secure = std::make_shared<plugins::FakeSecureStorage>(tester().executor());
    ExternalServerLinks::instance().reset();
    ExternalServerLinks::instance().configure(secure);
    ActiveServicesCacheService::instance().configure({.files = std::make_shared<MemoryFileSystem>(tester().clock()),
                                                      .storage = secure,
                                                      .folder = [] { return std::string("/support"); },
                                                      .memoryOnly = true,
                                                      .session = &MyApiAccountClient::instance()});
    screen->showBare(ui::Navigator::create(
        {.key = navigatorKey, .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}}));
  }
  // The page pushed as the shell pushes it for a pending link, or as the settings push it.
  void open(std::optional<std::string> payload) {
    closed = navigator().push(MyNavigator::rightRoute(payload ? Page::kLinkRouteName : Page::kRouteName,
                                                      Page::create({.payload = std::move(payload)})));
    settle([] { return true; });
  }
  void close() {
    if (!screen) return;
    tester().pumpWidget(ui::SizedBox::create({}));
    tester().idle();
    // Work the old screen started may still answer to its loop while the network is pumped.
    retired.push_back(std::move(screen));
  }

  // Runs the page's loop and the network together until done (a safety bound, not a timing),
  // then lets the frames settle.
  bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const bool reached = pumpUntil(done, limit, [&] {
      tester().pump();
      tester().idle();
    });
    for (int i = 0; i < 6; ++i) tester().pump(std::chrono::milliseconds(50));
    return reached;
  }
  // Lets the page's timers run for a while of virtual time, then waits until a request the
  // app sends now has been answered: a claim sent before it would be on record by then.
  void drain() {
    for (int i = 0; i < 40; ++i) {
      tester().pump(std::chrono::milliseconds(250));
      tester().idle();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    toolkit::async::Future<DataOrFailure<ActiveServiceList>> later = getActiveServices({.includeFree = false}).future();
    ASSERT_TRUE(settle([&] { return later.isReady(); }));
    EXPECT_TRUE(later.value().isSuccess()) << later.value().message().value_or("");
  }

  ui::WidgetTester& tester() { return screen->tester(); }
  ui::NavigatorState& navigator() { return *navigatorKey->currentState<ui::NavigatorState>(); }
  std::string topRoute() { return navigator().currentRoute()->settings().name; }
  std::string tr(const char* k) { return screen->texts()->tr(k); }
  bool shows(const char* k) { return find::byKey(key(k)).exists(); }
  void tap(const char* k) {
    ASSERT_EQ(find::byKey(key(k)).count(), 1u) << k;
    tester().tap(find::byKey(key(k)));
    tester().pump();
  }
  void typeInto(const ui::Finder& field, const std::string& text) {
    tester().enterText(find::descendant(field, find::byType<ui::EditableText>()), text);
    tester().pump();
  }
  bool errorBoxSays(const std::string& text) {
    return find::descendant(find::byKey(key(Page::kErrorBoxKey)), find::text(text)).exists();
  }
  // The outside servers on the account.
  int outsideServers() {
    backend::ServiceApiState& state = server->serviceApi().state();
    auto lock = backend::lockState(state);
    int count = 0;
    for (const Json& s : state.services(lock)) count += s.value("access", std::string()) == "external" ? 1 : 0;
    return count;
  }
  std::optional<Json> lastClaimBody() {
    const std::vector<backend::ReceivedRequest> seen = server->requests();
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
      if (it->method == "POST" && it->route == kClaim) return json::readBounded(it->body, 4096);
    }
    return std::nullopt;
  }
  std::optional<bool> closedWith() { return ui::routeResultAs<bool>(closed.value()); }
  void shot(const std::string& name) {
    screen->waitForImages();
    screen->screenshot(name);
  }

  std::unique_ptr<AppScreen> screen;
  std::vector<std::unique_ptr<AppScreen>> retired;
  std::shared_ptr<plugins::FakeSecureStorage> secure;
  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make("navigator");
  toolkit::async::Future<std::any> closed;
};

TEST_F(ExternalServerImportPageTlsTest, AGoodLinkIsClaimedOnlyAfterThePress) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  routes().issueBootstrap(goodPayload(), "Home box");
  show({"en", 1});
  // The link arrives as the link router hands it over, and the shell opens its page.
  toolkit::async::Future<bool> considered =
      ExternalServerLinks::instance().consider(testing::siteLink(goodPayload()));
  ASSERT_TRUE(settle([&] { return considered.isReady(); }));
  ASSERT_TRUE(considered.value());
  toolkit::async::Future<std::optional<std::string>> pending = ExternalServerLinks::instance().pending();
  ASSERT_TRUE(settle([&] { return pending.isReady(); }));
  open(pending.value());
  ASSERT_TRUE(shows(Page::kConfirmCardKey));
  EXPECT_TRUE(shows(Page::kConnectButtonKey));
  EXPECT_FALSE(shows(Page::kBusyKey)) << "nothing runs before the press";

  drain();
  EXPECT_EQ(server->requestCount("POST", kClaim), 0u) << "shown, not confirmed: nothing is sent";
  EXPECT_EQ(routes().claims(), 0);

  const std::int64_t refreshes = ActiveServicesCacheService::instance().refreshRequests().value();
  tap(Page::kConnectButtonKey);
  EXPECT_TRUE(shows(Page::kBusyKey)) << "busy while the claim runs";
  EXPECT_FALSE(shows(Page::kConnectButtonKey));
  EXPECT_FALSE(tester().widget<ui::TextButton>(find::byKey(key(Page::kChangeLinkKey))).enabled());
  ASSERT_TRUE(settle([&] { return closed.isReady(); }));
  EXPECT_EQ(closedWith(), std::optional<bool>(true));
  EXPECT_EQ(routes().claims(), 1);
  EXPECT_EQ(outsideServers(), 1);
  EXPECT_EQ(lastClaimBody(), (Json{{"bootstrap", goodPayload()}})) << "the payload as the link carried it";
  EXPECT_EQ(server->requestCount("POST", kClaim), 1u);
  EXPECT_EQ(ExternalServerLinks::instance().pendingPayload.value(), std::nullopt);
  EXPECT_EQ(secure->stored(ExternalServerLinks::kStorageKey), std::nullopt) << "the claimed link is not shown again";
  EXPECT_GT(ActiveServicesCacheService::instance().refreshRequests().value(), refreshes) << "the new server is fetched";
}

TEST_F(ExternalServerImportPageTlsTest, ATamperedLinkIsRefusedWithItsTextAndNotClaimed) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // The backend knows the home box by the link it issued, digest included.
  routes().issueBootstrap(goodPayload(), "Home box");
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    show(look);
    open(tamperedPayload());
    ASSERT_TRUE(shows(Page::kConfirmCardKey)) << "the address reads the same";
    tap(Page::kConnectButtonKey);
    ASSERT_TRUE(settle([&] { return shows(Page::kErrorBoxKey); }));
    EXPECT_TRUE(errorBoxSays(tr("external_server_unavailable"))) << "the claim's one text for every refusal";
    EXPECT_FALSE(closed.isReady()) << "the page stays for another try";
    EXPECT_TRUE(shows(Page::kConnectButtonKey)) << "no longer busy";
    EXPECT_EQ(topRoute(), Page::kLinkRouteName);
    EXPECT_EQ(routes().claims(), 0);
    EXPECT_EQ(outsideServers(), 0);
    shot("external_server_import_refused");
  }
  // The link the provider issued still adds the server.
  navigator().pop();
  ASSERT_TRUE(settle([&] { return closed.isReady(); }));
  open(goodPayload());
  tap(Page::kConnectButtonKey);
  ASSERT_TRUE(settle([&] { return closed.isReady(); }));
  EXPECT_EQ(closedWith(), std::optional<bool>(true));
  EXPECT_EQ(routes().claims(), 1);
}

TEST_F(ExternalServerImportPageTlsTest, ALinkStoredAtStartUpOpensItsPageAndClaimsNothingUnconfirmed) {
  routes().issueBootstrap(goodPayload());
  show({"en", 1});
  // Kept by an earlier run; this run has announced nothing.
  secure->seed(ExternalServerLinks::kStorageKey, goodPayload());
  toolkit::async::Future<std::optional<std::string>> pending = ExternalServerLinks::instance().pending();
  ASSERT_TRUE(settle([&] { return pending.isReady(); }));
  ASSERT_EQ(pending.value(), goodPayload());
  open(pending.value());
  ASSERT_TRUE(shows(Page::kConfirmCardKey));
  EXPECT_FALSE(shows(Page::kBusyKey));
  drain();
  tester().tap(find::byType<PrimaryIconButton>());
  ASSERT_TRUE(settle([&] { return closed.isReady(); }));
  EXPECT_FALSE(closedWith().has_value()) << "left without adding";
  drain();
  EXPECT_EQ(server->requestCount("POST", kClaim), 0u);
  EXPECT_EQ(routes().claims(), 0);
  EXPECT_EQ(outsideServers(), 0);
}

TEST_F(ExternalServerImportPageTlsTest, SignedOutTheSignInComesFirstAndTheClaimFollowsIt) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  routes().issueBootstrap(goodPayload());
  MyAPI::_clearTokensForAccountChange();
  show({"en", 1});
  open(goodPayload());

  tap(Page::kConnectButtonKey);
  ASSERT_TRUE(settle([&] { return topRoute() == LoginPage::kRouteName; }));
  EXPECT_EQ(server->requestCount("POST", kClaim), 0u) << "nothing is claimed before a sign-in";

  // Leaving the sign-in screen ends the attempt without a message.
  navigator().pop();
  ASSERT_TRUE(settle([&] { return topRoute() == Page::kLinkRouteName; }));
  EXPECT_TRUE(shows(Page::kConnectButtonKey));
  EXPECT_FALSE(shows(Page::kErrorBoxKey));
  EXPECT_FALSE(closed.isReady());
  EXPECT_EQ(server->requestCount("POST", kClaim), 0u);

  tap(Page::kConnectButtonKey);
  ASSERT_TRUE(settle([&] { return topRoute() == LoginPage::kRouteName; }));
  typeInto(find::byKey(LoginPage::emailFieldKey()), server->settings().testAccountEmail);
  typeInto(find::byKey(LoginPage::passwordFieldKey()), server->settings().testAccountPassword);
  tester().tap(find::byKey(LoginPage::signInButtonKey()));
  ASSERT_TRUE(settle([&] { return closed.isReady(); }));
  EXPECT_TRUE(MyAPI::hasAccessToken());
  EXPECT_EQ(closedWith(), std::optional<bool>(true));
  EXPECT_EQ(routes().claims(), 1);
  EXPECT_EQ(outsideServers(), 1);
}

TEST_F(ExternalServerImportPageTlsTest, WhileAClaimRunsThePastedLinkCannotChange) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  routes().issueBootstrap(goodPayload());
  show({"en", 1});
  open(std::nullopt);
  ui::clipboardOf(tester().binding()).setText(testing::siteLink(goodPayload()));
  tap(Page::kPasteKey);
  ASSERT_TRUE(shows(Page::kConfirmCardKey));

  tap(Page::kConnectButtonKey);
  EXPECT_TRUE(shows(Page::kBusyKey));
  EXPECT_FALSE(static_cast<bool>(tester().widget<ui::IconButton>(find::byKey(key(Page::kPasteKey))).props.onPressed))
      << "the paste button is inert";
  typeInto(find::byKey(key(Page::kLinkFieldKey)), "no link");
  EXPECT_FALSE(shows(Page::kFieldErrorKey)) << "the text is not read while busy";
  EXPECT_TRUE(shows(Page::kConfirmCardKey));
  ASSERT_TRUE(settle([&] { return closed.isReady(); }));
  EXPECT_EQ(closedWith(), std::optional<bool>(true));
  EXPECT_EQ(lastClaimBody(), (Json{{"bootstrap", goodPayload()}}));
  EXPECT_EQ(routes().claims(), 1);
}

}  // namespace
}  // namespace korvel::app
