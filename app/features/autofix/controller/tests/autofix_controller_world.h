#pragma once

// The world of the controller's tests, on virtual time: the API client signed in, its
// requests answered in process by the test backend's own routes (the trouble-shooter's
// scripted sessions, the entry options, the catalogue), the analytics journal of the test's
// own, and an owner whose operations are small recording functions: each answers what the
// case set (or stays pending until the case completes it) and notes how it was called.
//
//   class MyTest : public AutofixControllerWorld {};
//   TEST_F(MyTest, ...) {
//     backendScript(kService, script);
//     AutofixControllerPtr c = make(kService);
//     settle(c->start());
//     EXPECT_EQ(c->phase(), AutofixPhase::ready);
//   }

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/autofix/autofix_events.h"
#include "app/features/autofix/controller/autofix_controller.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/locations/full_package_list.h"
#include "app/services/quality/tests/recorded_events.h"
#include "app/services/renewal/pair_entry_watch.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/in_process_backend.h"
#include "app/utils/testing/test_sign_in.h"
#include "lib/json/reader.h"
#include "lib/text/percent_encoding.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "testing/backend/service_api/autofix_routes.h"
#include "testing/backend/service_api/entry_city_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::testing {

class AutofixControllerWorld : public AppLoopTest {
 protected:
  static inline const std::string kBase = "https://api.korvelvpn.test/api";
  static inline const std::string kOwner = "client-7";
  // A service of the backend's fixtures.
  static inline const std::string kService = "1002";

  using AutofixScript = korvel::testing::backend::AutofixScript;
  using AutofixPoll = korvel::testing::backend::AutofixPoll;
  using AutofixApplyAnswer = korvel::testing::backend::AutofixApplyAnswer;

  // One call of an owner's reconnect operation.
  struct ReconnectCall {
    std::string operation;  // "connect", "reconnect" or "reconnectWithProtocol"
    std::string protocol;
    AutofixReconnectRequest request;
  };

  AutofixControllerWorld() {
    MyAPI::reset();
    AutofixEvents::resetForTesting();
    AutofixTrigger::resetRecords();
    PairEntryWatch::instance().reset();
    forgetCachedFullPackageListForTesting();
    ApiEndpoint::setContext(fakeEndpointContext(executor, fake));
    fake->setHandler([this](const toolkit::http::FakeRequest& r) { return answer(r); });
    signInForTest(kOwner);
  }
  ~AutofixControllerWorld() override {
    executor.runUntilIdle();
    for (const AutofixControllerPtr& made : controllers) made->dispose();
    executor.runUntilIdle();
    PairEntryWatch::instance().reset();
    AutofixTrigger::resetRecords();
    AutofixEvents::resetForTesting();
    forgetCachedFullPackageListForTesting();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  // The backend's routes answer in process; the health checks succeed.
  toolkit::http::FakeReply answer(const toolkit::http::FakeRequest& r) {
    if (r.url.ends_with("/health")) return toolkit::http::FakeReply::json(200, json::Json{{"status", "success"}});
    std::optional<korvel::testing::backend::ReceivedRequest> received = app::testing::backendRequestOf(r, kBase);
    if (!received) return toolkit::http::FakeReply::json(404, json::Json::object());
    korvel::testing::backend::ReceivedRequest& in = *received;
    requests.push_back(r.method + " " + in.route);
    // Analytics stay in the journal for the test to read: their delivery is not acknowledged.
    if (in.route == "/events") return toolkit::http::FakeReply::json(503, json::Json::object());
    std::optional<korvel::testing::backend::BackendAnswer> a = backend.answer(in);
    if (!a) return toolkit::http::FakeReply::json(404, json::Json::object());
    return toolkit::http::FakeReply::json(a->status, a->body);
  }

  korvel::testing::backend::AutofixRoutes& autofix() {
    return backend.module<korvel::testing::backend::AutofixRoutes>();
  }
  korvel::testing::backend::EntryCityRoutes& entries() {
    return backend.module<korvel::testing::backend::EntryCityRoutes>();
  }
  // The backend's record of the service's latest fix.
  json::Json latestFix(const std::string& serviceId = kService) {
    const std::string id = autofix().latestFixId(backend.state(), serviceId);
    return id.empty() ? json::Json() : autofix().fix(backend.state(), id);
  }
  // A copy of a fixture service under another (numeric) id, so the paired-entry watch can
  // keep its options.
  void addServiceAs(const std::string& id, const std::string& from = kService) {
    korvel::testing::backend::ServiceApiState::Lock lock(backend.state().mutex());
    json::Json copy = *backend.state().service(lock, from);
    copy["id"] = id;
    backend.state().services(lock).push_back(copy);
  }
  std::size_t requestCount(const std::string& line) const {
    return static_cast<std::size_t>(std::count(requests.begin(), requests.end(), line));
  }

  // A session of a few running polls, then `last` (a state's fields).
  static AutofixScript sessionEndingWith(json::Json last, int running = 2) {
    AutofixScript script;
    script.polls.push_back({.state = {{"status", "running"}, {"steps", json::Json::array({{{"key", "node"}, {"state", "running"}}})}},
                            .times = running});
    script.polls.push_back({.state = std::move(last)});
    return script;
  }
  // "ready" with a main solution and alternatives (each a solution's JSON).
  static json::Json ready(json::Json solution, json::Json alternatives = json::Json::array()) {
    return {{"status", "ready"}, {"solution", std::move(solution)}, {"alternatives", std::move(alternatives)}};
  }

  // The facts a healthy measurement gives: the tunnel was up and dead, the API answers directly.
  static AutofixNetworkFacts deadTunnel() {
    return {.wasConnected = true, .tunnel = false, .direct = true, .api = true, .link = true};
  }

  // The controller with the owner's recording operations.
  AutofixControllerPtr make(const std::string& serviceId = kService, bool paidEligible = false) {
    toolkit::async::Executor::Scope current(executor);
    AutofixControllerOptions options{
        .serviceId = serviceId,
        .paidRussianEntryEligible = paidEligible,
        .measureNetwork =
            [this] {
              ++measures;
              if (measurePending) return pendingMeasures.emplace_back(executor).future();
              if (measureFailure) return toolkit::async::makeFailedFuture<AutofixNetworkFacts>(measureFailure);
              return toolkit::async::makeReadyFuture(facts);
            },
        .collectReport =
            [this] {
              return toolkit::async::makeReadyFuture(std::optional<AutofixDeviceReport>(
                  AutofixDeviceReport{.appVersion = "1.4.0", .networkType = "wifi", .deviceId = "dev-1"}));
            },
        .aliveNow = [this] { return toolkit::async::makeReadyFuture(alive); },
        .connect = [this](AutofixReconnectRequest r) { return reconnectCall("connect", "", std::move(r)); },
        .reconnect = [this](AutofixReconnectRequest r) { return reconnectCall("reconnect", "", std::move(r)); },
        .reconnectWithProtocol =
            [this](std::string protocol, AutofixReconnectRequest r) {
              return reconnectCall("reconnectWithProtocol", std::move(protocol), std::move(r));
            },
        .checkout =
            [this](AutofixPurchase purchase) {
              purchases.push_back(purchase);
              return toolkit::async::makeReadyFuture();
            },
        .forceStop =
            [this] {
              ++forceStops;
              if (forceStopPending) return pendingForceStops.emplace_back(executor).future();
              return toolkit::async::makeReadyFuture(forceStopAnswer);
            },
        .restore =
            [this] {
              ++restores;
              return toolkit::async::makeReadyFuture();
            },
        .checkWindowOpen = [this] { return windowOpen; },
        .onAllOk = [this] { ++allOks; },
    };
    AutofixControllerPtr made = AutofixController::create(std::move(options));
    controllers.push_back(made);
    phases.emplace_back();
    std::vector<AutofixPhase>* seen = &phases.back();
    std::weak_ptr<AutofixController> weak = made;
    made->addListener([seen, weak] {
      if (auto c = weak.lock(); c && (seen->empty() || seen->back() != c->phase())) seen->push_back(c->phase());
    });
    return made;
  }
  // The phases the last controller went through, in order, without repeats.
  const std::vector<AutofixPhase>& seenPhases() const { return phases.back(); }

  toolkit::async::Future<AutofixVerdict> reconnectCall(std::string operation, std::string protocol,
                                                       AutofixReconnectRequest request) {
    reconnects.push_back({std::move(operation), std::move(protocol), std::move(request)});
    if (!reconnectNote.empty()) reconnects.back().request.noteUnknownReason(reconnectNote);
    if (reconnectPending) {
      if (pendingReconnect) abandonedReconnects.push_back(*pendingReconnect);
      pendingReconnect.emplace(executor);
      return pendingReconnect->future();
    }
    return toolkit::async::makeReadyFuture(verdict);
  }

  // Runs a controller operation to its end (virtual time moves).
  void run(toolkit::async::Future<void> operation, time::Duration limit = std::chrono::minutes(30)) {
    settle(std::move(operation), limit);
  }
  void advance(time::Duration d) { executor.advance(d); }

  // The events of that name in the account's queue, once everything sent before is written.
  std::vector<json::Json> written(const std::string& name) {
    executor.runUntilIdle();
    settle(TrialOfferAnalytics::recordEvent("flush_marker", json::Json::object()));
    return recorded.named("account_" + kOwner, name);
  }
  // The reasons of the controller's app actions, in order.
  std::vector<std::string> operationReasons() {
    std::vector<std::string> reasons;
    for (const json::Json& e : written("ui_action")) {
      if (e["props"].value("action", "") == "autofix_operation") reasons.push_back(e["props"].value("reason", ""));
    }
    return reasons;
  }

  toolkit::async::Executor::Scope scope{executor};
  RecordedEvents recorded;
  korvel::testing::backend::ServiceApi backend{korvel::testing::backend::BackendSettings{}};
  std::shared_ptr<toolkit::http::FakeHttpAdapter> fake = toolkit::http::FakeHttpAdapter::create(executor);
  std::vector<std::string> requests;

  // What the owner's operations answer.
  AutofixNetworkFacts facts = deadTunnel();
  bool measurePending = false;
  std::exception_ptr measureFailure;
  bool alive = false;
  AutofixVerdict verdict = true;
  bool reconnectPending = false;
  std::string reconnectNote;
  bool forceStopAnswer = true;
  bool forceStopPending = false;
  bool windowOpen = false;

  // What they were asked.
  int measures = 0;
  int forceStops = 0;
  int restores = 0;
  int allOks = 0;
  std::vector<ReconnectCall> reconnects;
  std::vector<AutofixPurchase> purchases;
  std::optional<toolkit::async::Completer<AutofixVerdict>> pendingReconnect;
  // Operations left pending stay so (a dropped completer would fail them).
  std::deque<toolkit::async::Completer<AutofixNetworkFacts>> pendingMeasures;
  std::deque<toolkit::async::Completer<bool>> pendingForceStops;
  std::vector<toolkit::async::Completer<AutofixVerdict>> abandonedReconnects;

  std::vector<AutofixControllerPtr> controllers;
  std::deque<std::vector<AutofixPhase>> phases;
};

}  // namespace korvel::app::testing
