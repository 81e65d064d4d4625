// The trouble-shooter against the real client in the world: korvel_vpn connects the test
// account's Draxo service and carries traffic; the node fails (the world's session of a
// broken node, as SIGUSR1 makes it for a person trying the client), so the tunnel carries
// nothing and a new connect fails. Then the app's AutofixController runs on a thread inside
// the client namespace against the world's backend over TLS, signed in with the test
// account's tokens as the program is, its owner's operations driving the program through
// korvel_control: it measures, checks and offers the redeploy; applying it makes the backend
// start the node again, the reconnect connects the program, traffic flows, and the backend
// hears "alive".

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/features/autofix/autofix_events.h"
#include "app/features/autofix/controller/autofix_controller.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/preferences/preferences.h"
#include "app/services/quality/tests/recorded_events.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/core/json_input.h"
#include "testing/backend/service_api/autofix_routes.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/live/tests/live_tunnel_test.h"
#include "testing/world/world_autofix.h"

namespace korvel::testing::live {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
using app::AutofixController;
using app::AutofixControllerPtr;
using app::AutofixNetworkFacts;
using app::AutofixPhase;
using app::AutofixReconnectRequest;
using app::AutofixVerdict;

// What one visit of the trouble-shooter saw and left.
struct Visit {
  std::vector<std::string> phases;  // each phase's name, as they came
  std::optional<app::AutofixState> ready;  // the state when solutions were shown
  std::optional<app::AutofixSolution> main;
  AutofixPhase last = AutofixPhase::idle;
  std::optional<std::string> error;
  std::optional<std::string> attemptId;
  std::string fixId;
  bool feedbackArrived = false;
};

class AutofixLiveTest : public LiveTunnelTest {
 protected:
  // One datagram through the tunnel to the destination's UDP echo and its echo.
  bool trafficFlows(int waitMs = 2000) const {
    return udpRoundTrip(w->network().client(), settings.destinationAddress, w->udpEchoPort(), "autofix", waitMs) ==
           "autofix";
  }
  // Traffic flows within `limit`, tried again until then.
  bool trafficWithin(std::chrono::seconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      if (trafficFlows()) return true;
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  // Within `limit` a datagram gets no echo.
  bool trafficStopsWithin(std::chrono::seconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      if (udpRoundTrip(w->network().client(), settings.destinationAddress, w->udpEchoPort(), "gone", 500).empty()) {
        return true;
      }
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  // The backend's health answers the client namespace over TLS.
  bool backendAnswers() const {
    return client->curl({"--max-time", "5", "https://" + w->backendAddress() + "/api/health"}, 15s).ok();
  }

  // The program connects the service (on `protocol` when given) and traffic flows within
  // 30 s: the verdict of an owner's reconnect.
  AutofixVerdict connectAndVerify(const std::string& protocol) const {
    std::string request = std::string(R"(connect {"service":")") + kLiveService + "\"";
    if (!protocol.empty()) request += R"(,"protocol":")" + protocol + "\"";
    const ControlAnswer answer = client->control({request + R"(,"wait":true})"});
    if (!answer.ok()) return false;
    return trafficWithin(30s);
  }

  // A job of the owner's that blocks (korvel_control, a datagram's echo) on a thread of its
  // own, made here and so inside the client namespace; its answer goes back to the executor.
  template <class T>
  async::Future<T> offThread(std::function<T()> job) {
    async::Completer<T> done(*executor);
    async::VirtualExecutor* home = executor;
    workers.emplace_back([home, done, job = std::move(job)] {
      try {
        T value = job();
        home->post([done, value] { done.complete(value); });
      } catch (...) {
        std::exception_ptr failure = std::current_exception();
        home->post([done, failure] { done.completeError(failure); });
      }
    });
    return done.future();
  }

  // The operations the home screen would hand the controller, on the real program.
  app::AutofixControllerOptions ownerOptions() {
    app::AutofixControllerOptions o;
    o.serviceId = kLiveService;
    o.measureNetwork = [this] {
      return offThread<AutofixNetworkFacts>([this] {
        // The world has no internet but through the node: the direct path is never open.
        AutofixNetworkFacts facts{.link = true};
        facts.wasConnected = client->state() == "connected";
        if (facts.wasConnected) facts.tunnel = trafficFlows();
        facts.api = backendAnswers();
        return facts;
      });
    };
    o.collectReport = [] {
      return AutofixController::collectDevice(kLiveService, "korvel-draxo")
          .then([](const app::AutofixDeviceReport& r) { return std::optional<app::AutofixDeviceReport>(r); });
    };
    o.aliveNow = [this] {
      return offThread<bool>([this] { return client->state() == "connected" && trafficFlows(); });
    };
    o.connect = [this](AutofixReconnectRequest r) { return reconnect(std::move(r), "", false); };
    o.reconnect = [this](AutofixReconnectRequest r) { return reconnect(std::move(r), "", true); };
    o.reconnectWithProtocol = [this](std::string protocol, AutofixReconnectRequest r) {
      return reconnect(std::move(r), std::move(protocol), true);
    };
    o.checkout = [](app::AutofixPurchase) { return async::makeReadyFuture(); };
    o.forceStop = [this] {
      return offThread<bool>([this] {
        client->disconnect();
        const std::string state = client->state();
        return state != "connected" && state != "connecting" && !state.empty();
      });
    };
    o.restore = [] { return async::makeReadyFuture(); };
    o.checkWindowOpen = [] { return false; };
    return o;
  }
  async::Future<AutofixVerdict> reconnect(AutofixReconnectRequest request, std::string protocol, bool stopFirst) {
    ++reconnects;
    if (!request.wanted()) return async::makeReadyFuture(AutofixVerdict());
    return offThread<AutofixVerdict>([this, protocol, stopFirst] {
      if (stopFirst) client->disconnect();
      return connectAndVerify(protocol);
    });
  }

  // One visit: the controller made, started and (once ready) its main solution applied, on
  // an executor that follows real time inside the client namespace, until it ends and the
  // backend has its verdict.
  Visit troubleShoot() {
    Visit visit;
    const json::Json tokens =
        backend::readJsonFile(std::filesystem::path(w->backend().settings().fixturesDir) / "refresh_token.json");
    const json::Json& data = tokens.is_object() && tokens.contains("data") ? tokens["data"] : tokens;
    const std::string access = data.value("access_token", std::string());
    const std::string refresh = data.value("refresh_token", std::string());
    EXPECT_FALSE(access.empty()) << "no test account tokens in the backend's fixtures";
    backend::AutofixRoutes& routes = w->backend().serviceApi().module<backend::AutofixRoutes>();
    const runtime::Error entered = w->network().client().runInside([&] {
      time::VirtualClock clock;
      async::VirtualExecutor loop(clock);
      async::Executor::Scope scope(loop);
      executor = &loop;
      app::testing::RecordedEvents recorded;
      app::MyAPI::reset();
      app::ApiEndpoint::setContext(app::testing::backendEndpointContext(loop, w->backend(), settings.backendAddress));
      app::Preferences::setStorage(nullptr);
      app::MyAPI::_adoptTokens(access, refresh);

      auto last = std::chrono::steady_clock::now();
      const auto drive = [&](const std::function<bool()>& done, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < end) {
          loop.pumpIo(20ms);
          const auto now = std::chrono::steady_clock::now();
          loop.advance(std::chrono::duration_cast<time::Duration>(now - last));
          last = now;
        }
        return done();
      };
      const auto phaseIn = [](AutofixPhase phase, std::initializer_list<AutofixPhase> among) {
        return std::find(among.begin(), among.end(), phase) != among.end();
      };

      AutofixControllerPtr controller = AutofixController::create(ownerOptions());
      std::vector<std::string>* phases = &visit.phases;
      std::weak_ptr<AutofixController> weak = controller;
      controller->addListener([phases, weak] {
        auto c = weak.lock();
        if (!c) return;
        const std::string now(name(c->phase()));
        if (phases->empty() || phases->back() != now) phases->push_back(now);
      });
      controller->start().ignore();
      const bool checked = drive(
          [&] {
            return phaseIn(controller->phase(), {AutofixPhase::ready, AutofixPhase::noSolution, AutofixPhase::failed,
                                                 AutofixPhase::noInternet, AutofixPhase::tunnelStuck});
          },
          150s);
      EXPECT_TRUE(checked) << "the check did not end; phase " << name(controller->phase());
      if (controller->phase() == AutofixPhase::ready) {
        visit.ready = controller->state();
        visit.main = controller->option(0);
        controller->apply(0).ignore();
        const bool verified = drive(
            [&] {
              return phaseIn(controller->phase(), {AutofixPhase::done, AutofixPhase::notHelped, AutofixPhase::unconfirmed,
                                                   AutofixPhase::failed, AutofixPhase::checkout});
            },
            330s);
        EXPECT_TRUE(verified) << "the fix did not end; phase " << name(controller->phase());
        visit.fixId = controller->state() ? controller->state()->fixId : std::string();
        // The verdict goes to the backend unawaited, on this loop.
        visit.feedbackArrived = drive(
            [&] {
              const json::Json fix = routes.fix(w->backend().serviceApi().state(), visit.fixId);
              return fix.is_object() && fix.contains("feedback") && !fix["feedback"].empty();
            },
            30s);
      }
      visit.last = controller->phase();
      visit.error = controller->error();
      visit.attemptId = controller->attemptId();
      controller->dispose();
      controller.reset();
      for (std::thread& worker : workers) worker.join();
      workers.clear();
      loop.runUntilIdle();
      app::MyAPI::_http().close(true);
      app::MyAPI::reset();
      app::ApiEndpoint::setContext({});
      app::Preferences::setStorage(nullptr);
      app::AutofixTrigger::resetRecords();
      app::AutofixEvents::resetForTesting();
      executor = nullptr;
    });
    EXPECT_FALSE(entered) << entered.message();
    return visit;
  }

  // The loop of the visit under way (the owner's jobs post their answers to it).
  async::VirtualExecutor* executor = nullptr;
  // The owner's jobs; joined before the loop goes.
  std::vector<std::thread> workers;
  int reconnects = 0;
};

TEST_F(AutofixLiveTest, TheRedeployTheCheckOffersForAFailedNodeBringsTrafficBack) {
  connect();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(trafficWithin(30s)) << "the tunnel carries no traffic";

  world::failNodeUntilFixed(*w);
  ASSERT_FALSE(w->nodeRunning());
  EXPECT_TRUE(trafficStopsWithin(30s)) << "the tunnel still carries traffic with the node gone";
  client->disconnect();
  const ControlAnswer again = client->connect();
  EXPECT_FALSE(again.ok()) << "a connect came up with the node gone: " << again.output;
  EXPECT_NE(client->state(), "connected");
  EXPECT_FALSE(trafficFlows(500));

  const Visit visit = troubleShoot();
  EXPECT_EQ(visit.phases, (std::vector<std::string>{"preparing", "starting", "checking", "ready", "applying",
                                                     "reconnecting", "done"}))
      << "error " << visit.error.value_or("none");
  ASSERT_TRUE(visit.ready.has_value()) << "no solutions were shown";
  ASSERT_TRUE(visit.ready->step(app::AutofixStepKey::node).has_value());
  EXPECT_EQ(visit.ready->step(app::AutofixStepKey::node)->state, app::AutofixStepState::fail);
  ASSERT_TRUE(visit.main.has_value());
  EXPECT_EQ(visit.main->kind, app::AutofixKind::redeploy);
  EXPECT_EQ(visit.main->reason, app::AutofixReason::nodeBroken);
  EXPECT_TRUE(visit.main->recommended);
  ASSERT_EQ(visit.ready->alternatives.size(), 1u);
  EXPECT_EQ(visit.ready->alternatives[0].kind, app::AutofixKind::changeLocation);
  EXPECT_EQ(reconnects, 1) << "one reconnect for the applied fix";

  // The backend's effect started the node; the reconnect connected the program over it.
  EXPECT_TRUE(w->nodeRunning());
  EXPECT_EQ(client->state(), "connected");
  EXPECT_TRUE(trafficFlows()) << "no traffic after the fix";
  EXPECT_TRUE(visit.feedbackArrived) << "the verdict did not reach the backend";
  backend::AutofixRoutes& routes = w->backend().serviceApi().module<backend::AutofixRoutes>();
  ASSERT_FALSE(visit.fixId.empty());
  const json::Json kept = routes.fix(w->backend().serviceApi().state(), visit.fixId);
  EXPECT_EQ(kept["applied"], json::Json::array({0}));
  EXPECT_EQ(kept["feedback"], json::Json::array({"alive"}));
  ASSERT_TRUE(visit.attemptId.has_value());
  const json::Json attempts = kept.value("attempt_ids", json::Json::array());
  EXPECT_NE(std::find(attempts.begin(), attempts.end(), json::Json(*visit.attemptId)), attempts.end())
      << "the visit's attempt id is kept with the fix: " << kept.dump();
}

}  // namespace
}  // namespace korvel::testing::live
