// The home page from end to end: the page mounted in the toolkit's widget tester, whose
// executor is the one loop of the app and of the runner (as in the program, where both share
// the UI thread). Its power ring brings up the real tunnel: the app's Draxo driver enrols
// against the test backend over TLS, the runner's bridge in this process starts the real
// tunnel core, which dials the test node under sshd; the destination beyond the node then
// answers the machine through the tunnel, and a second press ends it. A tunnel the controller
// brings up beside the page shows on the ring as well. The account's services come from the
// backend through the page's own load. The world is testing/e2e/support's.
//
// Time: the tester's clock is virtual; the loop is pumped in small real-time steps (fds and
// posts from the bridge's and the core's threads), and virtual time is kept up with the
// real time that passed, so the app's timers and waits run at the pace the world works at.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/pages/home/home_page.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/protocols/windows/windows_vpn_protocol.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/widgets/home/power_ring.h"
#include "app/widgets/home/rotating_image.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/wintun/interface_names.h"
#include "testing/backend/draxo_enrollment_backend.h"
#include "testing/e2e/support/draxo_world_test.h"
#include "windows/vpn_bridge/routes/interface_lookup.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using namespace std::chrono_literals;
using korvel::testing::e2e::describeFailure;
using korvel::testing::e2e::ipShow;
using korvel::testing::e2e::kWorldDraxoService;
using toolkit::async::Future;

class HomeRingE2eTest : public korvel::testing::e2e::DraxoWorldTest {
 protected:
  static void SetUpTestSuite() { enterWorld("home-ring-e2e"); }
  static void TearDownTestSuite() { leaveWorld(); }

  void SetUp() override {
    // The app reads wall time from the loop's clock: the backend's tokens and profiles are
    // stamped with the machine's.
    tester.clock().setWallTime(time::SystemClock::instance().wallNow());
    _realStart = std::chrono::steady_clock::now();
    _virtualStart = tester.now();
    startWorld(tester.executor());
    if (IsSkipped() || HasFatalFailure()) return;
    // A fresh controller, its engine driver and hold as the app's service wiring hands them out.
    controller.emplace();
    WindowsVPNProtocol::configure({.messenger = appEnd.get(), .executor = &tester.executor()});
    ReconnectHold::configure({.messenger = appEnd.get(), .executor = &tester.executor()});
    tester.pumpWidget(ui::Navigator::create(
        {.routes = {{"/", [this](ui::BuildContext&) { return HomePage::create({.key = pageKey}); }}}}));
    worldStarted = true;
  }

  void TearDown() override {
    stopRecordingRingFrames();
    if (worldStarted) {
      if (bridge && bridge->draxoOperations.current) {
        Future<bool> stopped = MyVPN::disconnect({});
        pump(stopped, 90s);
      }
      // The page goes while the world it talks to still stands.
      tester.pumpWidget(ui::SizedBox::create({}));
      tester.idle();
      controller.reset();
      ReconnectHold::configure({});
      WindowsVPNProtocol::configure({});
    }
    stopWorld();
    EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
  }

  // The loop in small real-time steps; virtual time follows the real time that passed.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) override {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      tester.executor().pumpIo(5ms);
      keepPace();
    }
    return true;
  }
  void keepPace() {
    const auto real = std::chrono::steady_clock::now() - _realStart;
    const auto passed = tester.now() - _virtualStart;
    if (real > passed) tester.pump(std::chrono::duration_cast<time::Duration>(real - passed));
  }

  HomePageState& state() {
    auto* s = pageKey->currentState<HomePageState>();
    if (s == nullptr) throw std::logic_error("the home page is not mounted");
    return *s;
  }

  // The power ring pressed as a user presses it: on the ring as drawn (its turning border),
  // which sits at the top of its slot.
  void pressRing() {
    ASSERT_TRUE(tester.widget<PowerRing>(ui::find::byType<PowerRing>()).props.tappable) << "the ring takes no presses";
    const ui::Finder drawn = ui::find::descendant(ui::find::byType<PowerRing>(), ui::find::byType<RotatingImage>());
    tester.tap(drawn);
  }
  // The phase the ring draws.
  ConnectLabelPhase ringPhase() const { return tester.widget<PowerRing>(ui::find::byType<PowerRing>()).props.phase; }
  // From now on, the phase of the ring in every frame drawn. A step of the loop can draw many
  // frames (virtual time catches up with the real time the step took), so a phase that comes
  // and goes within one step shows here though never between the steps.
  void recordRingFrames() {
    drawnPhases.clear();
    _ringFrames = tester.binding().scheduler().addPersistentFrameCallback(
        [this](time::MonoTime) { drawnPhases.push_back(ringPhase()); });
  }
  void stopRecordingRingFrames() {
    if (_ringFrames) tester.binding().scheduler().removePersistentFrameCallback(*_ringFrames);
    _ringFrames.reset();
  }
  bool ringDrew(ConnectLabelPhase phase) const {
    return std::find(drawnPhases.begin(), drawnPhases.end(), phase) != drawnPhases.end();
  }
  // The page's connect state is `connect` and its ring draws `phase`.
  bool pageShows(ConnectState connect, ConnectLabelPhase phase) {
    return state().connectState() == connect && ringPhase() == phase;
  }
  // What the page shows now, for failure messages.
  std::string shown() {
    return "the page shows " + std::string(connectStateName(state().connectState())) + ", the ring " +
           std::string(connectLabelPhaseName(ringPhase()));
  }

  // The account's service `id` as the backend's services list gives it; null when absent.
  ActiveServicePtr accountService(const std::string& id) {
    Future<DataOrFailure<ActiveServiceList>> listed = getActiveServices({.includeFree = false}).future();
    EXPECT_TRUE(pump(listed)) << "the services list did not come";
    if (!listed.isReady() || listed.hasError()) return nullptr;
    const DataOrFailure<ActiveServiceList>& answer = listed.value();
    EXPECT_TRUE(answer.isSuccess()) << answer.message().value_or("");
    if (!answer.isSuccess()) return nullptr;
    for (const ActiveServicePtr& service : answer.data().value_or(ActiveServiceList{})) {
      if (service->id() == id) return service;
    }
    return nullptr;
  }

  ConnectionStatus tunnelStatus() {
    Future<ConnectionStatus> status = MyVPN::status();
    EXPECT_TRUE(pump(status));
    return status.isReady() && !status.hasError() ? status.value() : ConnectionStatus::unknown;
  }

  // Without the tunnel the machine has no way to the destination: the network forwards
  // nothing.
  void expectDestinationUnreachable(const std::string& when) {
    const auto answer = fetch(destinationUrl("/"), 3s);
    EXPECT_FALSE(answer.ok()) << when << ": the destination answered without the tunnel: " << answer.output;
  }

  // Through the tunnel the destination answers, and sees the node's side of the network for
  // the request.
  void expectTrafficThroughTheNode() {
    const std::size_t seenBefore = destinationPeers().size();
    const auto page = fetch(destinationUrl("/"));
    ASSERT_TRUE(page.ok()) << page.output << "\n" << bridgeLog();
    EXPECT_EQ(page.output, "korvel destination\n");
    const auto who = fetch(destinationUrl("/whoami"));
    ASSERT_TRUE(who.ok()) << who.output;
    EXPECT_EQ(who.output, addresses.destinationGateway + "\n") << "the request came from the node's network";
    const std::vector<std::string> peers = destinationPeers();
    ASSERT_EQ(peers.size(), seenBefore + 2);
    EXPECT_EQ(peers.back(), addresses.destinationGateway);
  }

  // The adapter, its routes and the filters of the tunnel are gone.
  void expectNothingOfTheTunnel() {
    EXPECT_EQ(ipShow({"link", "show", adapterLink}), "") << "the adapter is gone";
    const std::string routes = ipShow({"-4", "route", "show"});
    EXPECT_EQ(routes.find(adapterLink), std::string::npos) << routes;
    EXPECT_NE(routes.find("default via " + addresses.router + " dev " + addresses.physicalLink), std::string::npos)
        << routes;
    EXPECT_EQ(bridge->draxoOperations.current, nullptr);
  }

  // Declared so that the recorder outlives the tester and the tester the world's loop users;
  // a connection state outlives what the tester's loop drops at its end.
  testing::ScopedConnectionState loopController{testing::ScopedConnectionState::Companions::keep};
  std::vector<std::string> unhandled;
  toolkit::async::ScopedUnhandledErrorHandler recorder{
      [this](std::exception_ptr e, const std::string&) { unhandled.push_back(describeFailure(e)); }};
  ui::WidgetTester tester{ui::WidgetTesterOptions{.fonts = ui::text_testing::testFontRegistry()}};
  toolkit::async::Executor::Scope scope{tester.executor()};
  ui::GlobalKeyRef pageKey = ui::GlobalKey::make("home page");
  const std::string adapterLink = platform::wintun::linuxInterfaceName(runner::routes::kDraxoAdapterAlias);
  bool worldStarted = false;
  // The controller of a started world, from SetUp to TearDown.
  std::optional<testing::ScopedConnectionState> controller;
  std::vector<ConnectLabelPhase> drawnPhases;

 private:
  std::optional<ui::FrameScheduler::CallbackId> _ringFrames;
  std::chrono::steady_clock::time_point _realStart;
  time::MonoTime _virtualStart{};
};

// A tunnel the page did not start (the tray's or the command line's connect goes straight to
// the controller) shows on the ring once it is up, and its end too.
TEST_F(HomeRingE2eTest, AConnectMadeBesideThePageShowsOnTheRingAndTheDestinationAnswersThroughIt) {
  expectDestinationUnreachable("before the connect");
  const ActiveServicePtr service = accountService(kWorldDraxoService);
  ASSERT_NE(service, nullptr) << "the backend lists no " << kWorldDraxoService;

  Future<bool> up = MyVPN::connectService(service, std::nullopt, std::nullopt, /*userInitiated=*/true);
  ASSERT_TRUE(pump(up, 120s)) << "the connect did not end";
  ASSERT_FALSE(up.hasError()) << describeFailure(up.error());
  ASSERT_TRUE(up.value()) << MyVPN::state().lastConnectResult.value_or(ConnectResult{}) << "\n" << bridgeLog();
  EXPECT_EQ(MyVPN::state().activeServiceId, std::optional<std::string>(kWorldDraxoService));
  EXPECT_EQ(tunnelStatus(), ConnectionStatus::connected);
  EXPECT_EQ(server->draxoEnrollment().enrolledKeys(kWorldDraxoService), std::vector<std::string>{deviceKeyId});
  EXPECT_TRUE(pumpUntil([this] { return pageShows(ConnectState::connect, ConnectLabelPhase::on); }, 15s)) << shown();
  expectTrafficThroughTheNode();
  if (HasFatalFailure()) return;

  Future<bool> down = MyVPN::disconnect({});
  ASSERT_TRUE(pump(down, 90s)) << "the stop did not end";
  ASSERT_FALSE(down.hasError()) << describeFailure(down.error());
  EXPECT_TRUE(down.value());
  EXPECT_EQ(tunnelStatus(), ConnectionStatus::disconnected);
  EXPECT_TRUE(pumpUntil([this] { return pageShows(ConnectState::disconnect, ConnectLabelPhase::off); }, 15s))
      << shown();
  expectNothingOfTheTunnel();
  expectDestinationUnreachable("after the stop");
}

TEST_F(HomeRingE2eTest, ThePowerRingBringsUpTheTunnelThePageShowsConnectedAndASecondPressEndsIt) {
  expectDestinationUnreachable("before the press");
  // The page's own load lists the account's services from the backend and selects one.
  ASSERT_TRUE(
      pumpUntil([this] { return !state()._servicesList._servicesLoading && state()._selectedService != nullptr; }, 30s))
      << "the page selected no service";
  EXPECT_EQ(state()._selectedService->id(), kWorldDraxoService);
  ASSERT_TRUE(pageShows(ConnectState::disconnect, ConnectLabelPhase::off)) << shown();

  recordRingFrames();
  ASSERT_NO_FATAL_FAILURE(pressRing());
  ASSERT_TRUE(pumpUntil([this] { return pageShows(ConnectState::connect, ConnectLabelPhase::on); }, 120s))
      << shown() << "\n" << bridgeLog();
  stopRecordingRingFrames();
  EXPECT_TRUE(ringDrew(ConnectLabelPhase::connecting)) << "the ring showed no start under way";
  EXPECT_EQ(tunnelStatus(), ConnectionStatus::connected);
  EXPECT_EQ(MyVPN::state().activeServiceId, std::optional<std::string>(kWorldDraxoService));
  EXPECT_EQ(server->draxoEnrollment().enrolledKeys(kWorldDraxoService), std::vector<std::string>{deviceKeyId});
  expectTrafficThroughTheNode();
  if (HasFatalFailure()) return;

  ASSERT_NO_FATAL_FAILURE(pressRing());
  ASSERT_TRUE(pumpUntil([this] { return pageShows(ConnectState::disconnect, ConnectLabelPhase::off); }, 90s))
      << shown();
  EXPECT_EQ(tunnelStatus(), ConnectionStatus::disconnected);
  expectNothingOfTheTunnel();
  expectDestinationUnreachable("after the second press");
}

}  // namespace
}  // namespace korvel::app
