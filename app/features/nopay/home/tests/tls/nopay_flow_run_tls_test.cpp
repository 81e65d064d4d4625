// A test drive of each flow from the home page's tap to its ended page, as production wires
// it: the composition root builds the live engine against the local test backend over real
// TLS, the runner's Draxo channel is the fake runner's, the route picker's banner probe
// meets an SSH greeting on loopback and its site checks reach the backend's own check
// sites. The home hooks run on a page of the widget tester; the backend answers in real
// time while the app's timers run on the tester's virtual clock. The backend names the flow
// in its offer; the user taps the start row, the route is picked, connected and confirmed,
// the countdown runs, and when the backend ends the trial the flow's ended page shows.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/boot/nopay_boot.h"
#include "app/features/nopay/checks/nopay_check_targets.h"
#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/flow_b/quiz_page/nopay_quiz_page.h"
#include "app/features/nopay/flow_bc/ended/nopay_bc_ended_page.h"
#include "app/features/nopay/flow_c/checks/nopay_c_checks_page.h"
#include "app/features/nopay/home/items/nopay_home_rows.h"
#include "app/features/nopay/home/items/nopay_trial_card.h"
#include "app/features/nopay/home/nopay_home_hooks.h"
#include "app/features/nopay/root/nopay.h"
#include "app/features/nopay/root/nopay_runtime.h"
#include "app/features/nopay/screens/ended/nopay_ended_page.h"
#include "app/features/nopay/screens/picking/nopay_picking_page.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/services/api_base/api_bases.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/io/net/tcp_listener.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/element.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "testing/backend/nopay/nopay_backend.h"
#include "testing/backend/real_tls_test.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;
namespace ui = toolkit::ui;
namespace net = toolkit::io::net;
namespace find = ui::find;
namespace backend = korvel::testing::backend;
using namespace std::chrono_literals;

// The window the home page is drawn in.
constexpr ui::Size kScreen{400, 760};

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// An SSH service's greeting to every connection, on loopback: what the route picker's banner
// probe looks for before it spends a connect on a node.
class SshGreeter {
 public:
  SshGreeter(async::Executor& executor, const std::string& host)
      : _listener(net::TcpListener::bind(executor, {*net::IpAddress::parse(host), 0})) {
    _listener->start([this](std::shared_ptr<net::TcpStream> client) {
      _clients.push_back(client);
      std::weak_ptr<net::TcpStream> weak = client;
      client->listen([](std::span<const std::uint8_t>) {},
                     [weak](std::error_code) {
                       if (auto c = weak.lock()) c->close();
                     });
      client->write(std::string("SSH-2.0-KorvelTestNode\r\n"));
    });
  }
  int port() const { return _listener->localAddress().port; }

 private:
  std::unique_ptr<net::TcpListener> _listener;
  std::vector<std::shared_ptr<net::TcpStream>> _clients;
};

struct FlowCase {
  // The flow as the backend's settings and the client's view name it.
  const char* flow;
  NopayFlow variant;
  // The ended page the flow shows.
  const char* endedKey;
};

class NopayFlowRunTlsTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    screen = std::make_unique<screen_testing::AppScreen>(screen_testing::ScreenLook{"en", 1}, kScreen);
    async::VirtualExecutor& loop = screen->tester().executor();
    runner = std::make_unique<korvel::testing::fakes::FakeRunner>(loop);
    storage = std::make_shared<plugins::FakeSecureStorage>(loop);
    try {
      greeter = std::make_unique<SshGreeter>(loop, address);
    } catch (const std::exception& e) {
      KORVEL_PEER_UNAVAILABLE(std::string("SSH greeting on ") + address + ": " + e.what());
    }

    Preferences::setStorage(nullptr);
    DraxoIdentityStore::configure({.storage = storage});
    ApiEndpointContext endpoint = testing::backendEndpointContext(loop, *server, address);
    // The check sites are the backend's own, under the first built-in API host, which the
    // endpoint's transport already leads to the backend and whose authority it trusts.
    const std::string origin = "https://" + hostOf(BuiltInBases::from(endpoint.hosts).all().front());
    const auto site = [&origin](const std::string& name) { return backend::NopayBackend::checkTargetUrl(origin, name); };
    const toolkit::http::CurlAdapterSettings checkTransport = endpoint.curl;
    ApiEndpoint::setContext(std::move(endpoint));
    NopayBoot::setContext({.secureStorage = storage,
                           .configuredDoorHosts = [] { return std::vector<std::string>(); },
                           .accountKey = [] { return std::string(); },
                           .accountRevision = &revision});
    NopayRuntime::reset();
    Nopay::reset();
    NopayRuntime::setContext(
        {.executor = &loop,
         .messenger = &runner->appMessenger(),
         .packageInfo = [] { return async::makeReadyFuture(PackageInfo{.version = "3.4.0", .buildNumber = "512"}); },
         .osVersion = [] { return std::string("Windows 11 Pro"); },
         .binding = &screen->tester().binding(),
         .checkTargets = NopayCheckTargets{.foreign = {site("generate_204"), site("cdn"), site("encyclopedia")},
                                           .video = site("video"),
                                           .social = site("social"),
                                           .messenger = site("messenger"),
                                           .speed = site("speed") + "?bytes=300000",
                                           .localDirect = {{"RU", site("home")}}},
         .checkTransport = checkTransport});
    homeCheck = site("home");
    active = true;
  }

  void TearDown() override {
    if (screen) {
      if (hooks) hooks->detach();
      if (auto live = std::dynamic_pointer_cast<NopayLiveEngine>(Nopay::engine())) live->dispose();
      screen->tester().pumpWidget(ui::SizedBox::create({}));
      screen->tester().idle();
      hooks.reset();
    }
    NopayRuntime::reset();
    NopayRuntime::setContext({});
    Nopay::reset();
    NopayBoot::setContext({});
    ApiEndpoint::setContext({});
    DraxoIdentityStore::configure({});
    Preferences::setStorage(nullptr);
    greeter.reset();
    runner.reset();
    screen.reset();
  }

  // The backend's terms: every candidate on the loopback greeter, the flow named, no bonus
  // (a guest's end is the ended page, not the bonus sign-in), the home site a check site.
  void offer(const std::string& flow) {
    backend::NopaySettings settings =
        backend::NopaySettings::defaults(korvel::testing::backend::DraxoNodeEndpoint{.host = address, .port = greeter->port()});
    settings.flow = flow;
    settings.bonus = std::chrono::seconds(0);
    settings.checkUrl = homeCheck;
    server->nopay().configure(std::move(settings));
  }

  // The home page as far as the test drive is concerned: the guest's start row (or the trial
  // row) and the card, under a navigator the flows open their pages on; the hooks bound as
  // the home page binds them.
  void showHome() {
    hooks = std::make_unique<NopayHomeHooks>();
    ui::WidgetPtr homePage = ui::Builder::create({.builder = [this](ui::BuildContext& context) {
      page = static_cast<ui::Element&>(context).weak_from_this();
      ui::WidgetList children;
      if (ui::WidgetPtr row = hooks->guestRow(context)) children.push_back(std::move(row));
      if (ui::WidgetPtr card = hooks->card(context, std::nullopt)) children.push_back(std::move(card));
      return ui::Column::create({.children = std::move(children)});
    }});
    hooks->bind({.signedIn = [] { return false; },
                 .mounted = [this] { return home() != nullptr; },
                 .rebuild = [this] {
                   if (ui::Element* at = home()) at->markNeedsBuild();
                 },
                 .afterFrame = [this](std::function<void()> run) {
                   screen->tester().binding().addPostFrameCallback([run = std::move(run)](ui::MonoTime) { run(); });
                 },
                 .language = [] { return std::string("en"); },
                 .context = [this]() -> ui::BuildContext* { return home(); }});
    // As the home page does: attached when it starts, the test drive built after its first frame.
    hooks->attach();
    screen->showBare(ui::Navigator::create({.routes = {{"/", [homePage](ui::BuildContext&) { return homePage; }}}}));
  }

  // The home page's element while it is mounted.
  ui::Element* home() const {
    const std::shared_ptr<ui::Element> at = page.lock();
    return at && at->mounted() ? at.get() : nullptr;
  }

  // Runs the app until done: frames and the network's answers while virtual time stands
  // still, and virtual time on by `step` whenever nothing arrived for a moment (the app
  // waits on a timer). The limit is a safety bound in real time, not a timing.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds step = 250ms,
                std::chrono::seconds limit = 90s) {
    ui::WidgetTester& tester = screen->tester();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
      tester.idle();
      tester.pump();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      if (!tester.executor().pumpIo(20ms)) tester.pump(step);
    }
  }

  bool shows(const std::string& name) const { return find::byKey(key(name)).exists(); }
  void tapKey(const std::string& name) {
    // A page that was just pushed slides in: the tap waits until its target is on screen,
    // where a user's finger can reach it.
    ASSERT_TRUE(runUntil([&] {
      if (!shows(name)) return false;
      const ui::Offset at = screen->tester().getCenter(find::byKey(key(name)));
      return at.dx >= 0 && at.dx < kScreen.width && at.dy >= 0 && at.dy < kScreen.height;
    })) << name;
    screen->tester().tap(find::byKey(key(name)));
  }
  NopayHomeView view() const { return hooks->view(); }
  std::size_t received(const std::string& method, const std::string& route) const {
    return server->requestCount(method, route);
  }
  // What the backend received and what the page shows, for a failure's message.
  std::string seen() const {
    std::string text;
    for (const backend::ReceivedRequest& r : server->requests()) text += r.method + " " + r.route + "\n";
    text += "stage " + std::string(nameOf(view().stage)) + ", built " + std::to_string(NopayRuntime::memoHeld()) +
            ", live " + std::to_string(std::dynamic_pointer_cast<NopayLiveEngine>(Nopay::engine()) != nullptr) + "\n";
    for (const std::string& line : screen->logs().formatted()) text += line + "\n";

    return text;
  }

  // The whole drive: the start row's tap, the flow's own step while the route is picked, the
  // running trial with its countdown, the backend's end and the ended page.
  void drive(const FlowCase& c) {
    offer(c.flow);
    showHome();
    ASSERT_TRUE(runUntil([this] { return shows(NopayStartRow::kKey); })) << "the guest's offer row\n" << seen();
    ASSERT_TRUE(std::dynamic_pointer_cast<NopayLiveEngine>(Nopay::engine())) << "the root built the live engine";
    EXPECT_EQ(view().flow, c.variant) << "the offer's flow: " << wireName(view().flow);

    tapKey(NopayStartRow::kKey);
    if (std::string(c.flow) == "B") {
      // Flow B asks its quiz while the route is picked; the user skips it.
      ASSERT_TRUE(runUntil([this] { return shows(NopayQuizPage::kSkipKey); })) << "the quiz\n" << seen();
      tapKey(NopayQuizPage::kSkipKey);
    } else {
      ASSERT_TRUE(runUntil([this] { return shows(NopayPickingPage::kPageKey) || view().stage == NopayHomeStage::running; }))
          << "the picking page\n" << seen();
    }
    ASSERT_TRUE(runUntil([this] { return view().stage == NopayHomeStage::running; })) << seen();

    // The backend granted the trial, handed out a profile for the route, and the tunnel the
    // runner brought up was confirmed.
    const std::optional<backend::NopayTrial> trial = server->nopay().latestTrial();
    ASSERT_TRUE(trial) << seen();
    EXPECT_EQ(received("POST", "/nopay/start"), 1u);
    EXPECT_GE(received("POST", "/nopay/connect"), 1u);
    EXPECT_EQ(received("POST", "/nopay/confirm"), 1u) << seen();
    EXPECT_EQ(trial->state, "active");
    ASSERT_NE(runner->draxo.current(), nullptr) << "the runner holds the test drive's tunnel";
    EXPECT_TRUE(runner->draxo.current()->published);
    EXPECT_GE(received("HEAD", "/nopay-checks/generate_204"), 1u) << "the picker's checks reached the check site";
    // The start ends just after the trial runs (the offer it used is forgotten first); the
    // picking page goes with it.
    EXPECT_TRUE(runUntil([this] { return !shows(NopayPickingPage::kPageKey); })) << "the picking page closed with the start";
    if (std::string(c.flow) == "C") {
      EXPECT_TRUE(runUntil([this] { return shows(NopayCChecksPage::kKey); })) << "flow C's test drive page";
    }

    // The countdown runs on the card.
    ASSERT_TRUE(view().remainingSeconds);
    const std::int64_t first = *view().remainingSeconds;
    ASSERT_TRUE(runUntil([&] { return view().remainingSeconds && *view().remainingSeconds <= first - 30; })) << seen();
    const std::int64_t left = *view().remainingSeconds;
    EXPECT_TRUE(find::text(npCountdown(left), true).exists() || find::text(npCountdown(left + 1), true).exists())
        << "the card shows " << npCountdown(left);
    EXPECT_TRUE(shows(NopayTrialCard::kKey));

    // The backend ends it; the app learns it at its next status refresh and shows the end.
    server->nopay().endTrial(trial->id, "expired");
    ASSERT_TRUE(runUntil([&] { return shows(c.endedKey); }, 250ms, 120s)) << "the ended page\n" << seen();
    EXPECT_NE(view().stage, NopayHomeStage::running) << nameOf(view().stage);
    EXPECT_FALSE(shows(NopayCChecksPage::kKey));
    EXPECT_TRUE(runUntil([this] { return runner->draxo.current() == nullptr; })) << "the tunnel went with the trial";
  }

  std::unique_ptr<screen_testing::AppScreen> screen;
  std::unique_ptr<korvel::testing::fakes::FakeRunner> runner;
  std::shared_ptr<plugins::FakeSecureStorage> storage;
  std::unique_ptr<SshGreeter> greeter;
  async::ChangeNotifier revision;
  std::unique_ptr<NopayHomeHooks> hooks;
  std::weak_ptr<ui::Element> page;
  std::string homeCheck;
  bool active = false;
};

TEST_F(NopayFlowRunTlsTest, FlowARunsFromTheTapToItsEndedPage) { drive({"A", NopayFlow::a, NopayEndedPage::kKey}); }

TEST_F(NopayFlowRunTlsTest, FlowBRunsFromTheTapThroughItsQuizToItsEndedPage) {
  drive({"B", NopayFlow::b, NopayBcEndedPage::kFlowBKey});
}

TEST_F(NopayFlowRunTlsTest, FlowCRunsFromTheTapThroughItsDrivePageToItsEndedPage) {
  drive({"C", NopayFlow::c, NopayBcEndedPage::kFlowCKey});
}

}  // namespace
}  // namespace korvel::app
