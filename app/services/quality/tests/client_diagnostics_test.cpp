// The request records, their events (through the real recorder into the journal, read back
// from its files), the roll-ups, failure series and interaction counts, on virtual time.

#include "app/services/quality/diagnostics/client_diagnostics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/api/api_client_steps.h"
#include "app/services/polling/api_backoff.h"
#include "app/services/quality/tests/written_events.h"
#include "lib/crypto/uuid.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace http = toolkit::http;
using json::Json;
using namespace std::chrono_literals;

class ClientDiagnosticsTest : public ::testing::Test {
 protected:
  ClientDiagnosticsTest() { ApiBackoff::instance().reset("test"); }
  ~ClientDiagnosticsTest() override { ApiBackoff::instance().reset("test"); }

  static http::RequestOptionsPtr request(const std::string& path = "/api/health") {
    auto options = std::make_shared<http::RequestOptions>();
    options->path = "https://api.korvelvpn.test" + path;
    return options;
  }
  static http::RequestOptionsPtr background(const std::string& path = "/api/health") {
    http::RequestOptionsPtr options = request(path);
    options->extra[ClientDiagnostics::kBackgroundMark] = true;
    return options;
  }
  static std::exception_ptr refused(const http::RequestOptionsPtr& options) {
    return std::make_exception_ptr(http::HttpException::transport(
        http::FailureKind::connectionError, options, {.cause = http::FailureCause::socket, .osError = 111}));
  }
  static http::Response answer(const http::RequestOptionsPtr& options, int status = 200, Json data = Json::object()) {
    http::Response response;
    response.request = options;
    response.statusCode = status;
    response.data = std::move(data);
    response.decodedAsJson = true;
    return response;
  }
  // A request that takes `elapsed` of virtual time and is answered.
  void run(const http::RequestOptionsPtr& options, time::Duration elapsed, int status = 200,
           Json data = Json::object()) {
    ClientDiagnostics::requestStarted(options);
    virt.advance(elapsed);
    ClientDiagnostics::requestFinished(options, answer(options, status, std::move(data)), nullptr);
  }

  std::vector<Json> events() { return recorded.events(); }
  std::vector<Json> events(const std::string& name) { return recorded.events(name); }

  time::VirtualClock clock;
  toolkit::async::VirtualExecutor virt{clock};
  toolkit::async::Executor::Scope scope{virt};
  testing::WrittenEvents recorded{virt};
};

TEST_F(ClientDiagnosticsTest, ARequestGetsOneIdThatItsReplayKeeps) {
  const http::RequestOptionsPtr options = request();
  ClientDiagnostics::requestStarted(options);
  const std::optional<std::string> id = options->headers.value(ClientDiagnostics::kRequestIdHeader);
  ASSERT_TRUE(id.has_value());
  EXPECT_TRUE(crypto::isUuidV4Text(*id));
  EXPECT_FALSE(options->headers.contains(ClientDiagnostics::kAttemptIdHeader)) << "no diagnostic attempt runs";
  EXPECT_EQ(ClientDiagnostics::requestsInFlight(), 1u);

  ClientDiagnostics::requestStarted(options);  // the same options again: a replay
  EXPECT_EQ(options->headers.value(ClientDiagnostics::kRequestIdHeader), id);
  EXPECT_EQ(ClientDiagnostics::requestsInFlight(), 1u);

  const http::RequestOptionsPtr other = request();
  ClientDiagnostics::requestStarted(other);
  EXPECT_NE(other->headers.value(ClientDiagnostics::kRequestIdHeader), id);
}

TEST_F(ClientDiagnosticsTest, AFinishedRequestTellsTheBackoffUnlessTheReconnectHoldKeptItBack) {
  struct Case {
    const char* name;
    bool held;
    bool answered;
    bool pausedAfter;
  };
  const Case cases[] = {
      {"refused", false, false, true},
      {"refused under a reconnect hold", true, false, false},
      {"answered", false, true, false},
  };
  for (const Case& c : cases) {
    ApiBackoff::instance().reset("test");
    const http::RequestOptionsPtr options = request();
    if (c.held) options->extra[kReconnectHoldHeldMark] = true;
    ClientDiagnostics::requestStarted(options);
    if (c.answered) {
      http::Response response;
      response.statusCode = 200;
      ClientDiagnostics::requestFinished(options, response, nullptr);
    } else {
      ClientDiagnostics::requestFinished(options, std::nullopt, refused(options));
    }
    EXPECT_EQ(!ApiBackoff::instance().allow(), c.pausedAfter) << c.name;
    const RequestDiagnosticContextPtr record = ClientDiagnostics::contextOf(*options);
    ASSERT_NE(record, nullptr) << c.name;
    EXPECT_TRUE(record->closed) << c.name;
    EXPECT_EQ(record->ok, c.answered) << c.name;
    EXPECT_EQ(ClientDiagnostics::requestsInFlight(), 0u) << c.name;
  }
}

TEST_F(ClientDiagnosticsTest, TheRecordKeepsTheFailoverAndTheErrorClass) {
  const http::RequestOptionsPtr options = request();
  ClientDiagnostics::requestStarted(options);
  const http::HttpException failure = http::HttpException::transport(http::FailureKind::connectionError, options, {});
  ClientDiagnostics::attemptFailed(options, failure, "primary");
  ClientDiagnostics::requestFinished(options, std::nullopt, refused(options));
  const RequestDiagnosticContextPtr record = ClientDiagnostics::contextOf(*options);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->failover, "switched");
  EXPECT_EQ(record->failedOrigin, "primary");
  EXPECT_EQ(record->failureKind, "connection_error");
  EXPECT_EQ(record->errorCode, "refused");
}

TEST_F(ClientDiagnosticsTest, ARequestRetriedAfterARefreshLeavesTheRequestsInFlightOpen) {
  const http::RequestOptionsPtr options = request();
  ClientDiagnostics::requestStarted(options);
  ClientDiagnostics::deferAuthRetry(options);
  EXPECT_EQ(ClientDiagnostics::requestsInFlight(), 0u);
  EXPECT_FALSE(ClientDiagnostics::contextOf(*options)->closed);
}

TEST_F(ClientDiagnosticsTest, AtMostTheNewest256RequestsAreInFlight) {
  const http::RequestOptionsPtr first = request();
  ClientDiagnostics::requestStarted(first);
  for (std::size_t i = 0; i < ClientDiagnostics::kMaxInFlight; ++i) ClientDiagnostics::requestStarted(request());
  EXPECT_EQ(ClientDiagnostics::requestsInFlight(), ClientDiagnostics::kMaxInFlight);
}

TEST_F(ClientDiagnosticsTest, ANetworkFailureCountsAsReportedOnlyOnceItsRecordIsClosed) {
  struct Case {
    const char* name;
    http::FailureKind kind;
    http::FailureCause cause;
    bool closed;
    bool reported;
  };
  const Case cases[] = {
      {"refused, closed", http::FailureKind::connectionError, http::FailureCause::socket, true, true},
      {"refused, open", http::FailureKind::connectionError, http::FailureCause::socket, false, false},
      {"connect time-out", http::FailureKind::connectTimeout, http::FailureCause::none, true, true},
      {"reset", http::FailureKind::other, http::FailureCause::socket, true, true},
      {"broken HTTP", http::FailureKind::other, http::FailureCause::httpProtocol, true, false},
      {"receive time-out", http::FailureKind::receiveTimeout, http::FailureCause::none, true, false},
  };
  for (const Case& c : cases) {
    const http::RequestOptionsPtr options = request();
    ClientDiagnostics::requestStarted(options);
    const std::exception_ptr failure =
        std::make_exception_ptr(http::HttpException::transport(c.kind, options, {.cause = c.cause}));
    if (c.closed) ClientDiagnostics::requestFinished(options, std::nullopt, failure);
    EXPECT_EQ(ClientDiagnostics::networkFailureReported(failure), c.reported) << c.name;
  }
}

TEST_F(ClientDiagnosticsTest, TheOperationHidesEverySegmentThatIsNotAnApiWord) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://api.korvelvpn.test/api/services/123/autofix", "/api/services/:param/autofix"},
      {"https://api.korvelvpn.test/api/zel/threads/7", "/api/zel/:param/:param"},
      {"https://api.korvelvpn.test/api/measurement-requests?since=5", "/api/measurement-requests"},
      {"/api/vpn/configs/a%20b/", "/api/vpn/configs/:param"},
      {"https://api.korvelvpn.test", "/"},
  };
  for (const auto& [uri, expected] : cases) EXPECT_EQ(ClientDiagnostics::endpoint(uri), expected) << uri;
}

TEST_F(ClientDiagnosticsTest, AForegroundRequestWritesItsOwnEventWithTheIdItSent) {
  const http::RequestOptionsPtr options = request("/api/services/42");
  options->method = "POST";
  run(options, 200ms);
  const std::vector<Json> finished = events("api_request_finished");
  ASSERT_EQ(finished.size(), 1u);
  const Json& props = finished[0]["props"];
  EXPECT_EQ(props["request_id"], *options->headers.value(ClientDiagnostics::kRequestIdHeader));
  EXPECT_EQ(props["operation"], "/api/services/:param");
  EXPECT_EQ(props["method"], "POST");
  EXPECT_EQ(props["ok"], true);
  EXPECT_EQ(props["http_status"], 200);
  EXPECT_EQ(props["elapsed_ms"], 200);
  EXPECT_EQ(props["api_failover"], "none");
  EXPECT_FALSE(props.contains("attempt_id")) << "outside an attempt";
  EXPECT_TRUE(props.contains("session_id")) << "the diagnostic context is merged in";
  EXPECT_EQ(ClientDiagnostics::requestsInFlight(), 0u);
}

TEST_F(ClientDiagnosticsTest, ARequestInsideAnAttemptCarriesBothHeadersAndTheAttemptId) {
  const http::RequestOptionsPtr options = request();
  const std::string attempt = crypto::uuidV4();
  ClientDiagnostics::attempt(attempt, [&] { ClientDiagnostics::requestStarted(options); });
  EXPECT_EQ(options->headers.value(ClientDiagnostics::kAttemptIdHeader), attempt);
  ClientDiagnostics::requestFinished(options, answer(options), nullptr);
  const std::vector<Json> finished = events("api_request_finished");
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0]["props"]["attempt_id"], attempt);
}

TEST_F(ClientDiagnosticsTest, WhatFailedOrWasSlowOrResentIsReportedAloneAndTheRestIsRolledUp) {
  struct Case {
    const char* name;
    bool background;
    time::Duration elapsed;
    bool failover;
    int status;
    Json data;
    const char* event;                   // its own event, or null: rolled up
    std::optional<std::string> errorCode;
  };
  const Case cases[] = {
      {"quick background success", true, 300ms, false, 200, Json::object(), nullptr, std::nullopt},
      {"slow background success", true, 3001ms, false, 200, Json::object(), "api_request_finished", std::nullopt},
      {"background success after a failover", true, 100ms, true, 200, Json::object(), "api_request_finished",
       std::nullopt},
      {"error body with a code", true, 100ms, false, 200, Json{{"status", "error"}, {"code", "rate_limited"}},
       "api_request_failed", "rate_limited"},
      {"error body with a code that is no code", true, 100ms, false, 200,
       Json{{"status", "error"}, {"code", "rate limited"}}, "api_request_failed", std::nullopt},
      {"server error", true, 100ms, false, 503, Json::object(), "api_request_failed", std::nullopt},
  };
  for (const Case& c : cases) {
    const http::RequestOptionsPtr options = c.background ? background() : request();
    ClientDiagnostics::requestStarted(options);
    if (c.failover) {
      ClientDiagnostics::attemptFailed(options, http::HttpException::transport(http::FailureKind::connectionError, options, {}),
                                       "primary");
    }
    virt.advance(c.elapsed);
    ClientDiagnostics::requestFinished(options, answer(options, c.status, c.data), nullptr);
    const std::vector<Json> all = events();
    std::vector<Json> own;
    for (const Json& e : all) {
      if (e["props"].value("request_id", "") == *options->headers.value(ClientDiagnostics::kRequestIdHeader)) {
        own.push_back(e);
      }
    }
    if (c.event == nullptr) {
      EXPECT_TRUE(own.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(own.size(), 1u) << c.name;
    EXPECT_EQ(own[0]["name"], c.event) << c.name;
    EXPECT_EQ(own[0]["props"].contains("error_code"), c.errorCode.has_value()) << c.name;
    if (c.errorCode) {
      EXPECT_EQ(own[0]["props"]["error_code"], *c.errorCode) << c.name;
    }
    if (c.failover) {
      EXPECT_EQ(own[0]["props"]["api_failover"], "switched") << c.name;
      EXPECT_EQ(own[0]["props"]["api_failed_origin"], "primary") << c.name;
    }
  }
}

TEST_F(ClientDiagnosticsTest, TenMinutesOfQuickBackgroundRequestsBecomeOneRollUp) {
  run(background("/api/services/1/active"), 300ms);
  run(background("/api/services/2/active"), 100ms);
  ClientDiagnostics::background([&] {
    const http::RequestOptionsPtr options = request("/api/services/3/active");  // marked by the task context
    run(options, 200ms);
  });
  EXPECT_TRUE(events("api_request_finished").empty()) << "no event of their own";

  virt.advance(10min);
  run(request("/api/health"), 50ms);  // the first start after ten minutes flushes the window
  std::vector<Json> rolled;
  for (const Json& e : events("api_request_finished")) {
    if (e["props"].value("aggregated", false)) rolled.push_back(e);
  }
  ASSERT_EQ(rolled.size(), 1u);
  const Json& props = rolled[0]["props"];
  EXPECT_EQ(props["operation"], "/api/services/:param/active");
  EXPECT_EQ(props["method"], "GET");
  EXPECT_EQ(props["occurrence_count"], 3);
  EXPECT_EQ(props["elapsed_p50_ms"], 200);
  EXPECT_EQ(props["elapsed_ms"], 200);
  EXPECT_EQ(props["elapsed_max_ms"], 300);
  EXPECT_GE(props["window_ms"].get<std::int64_t>(), 600'000);
  EXPECT_TRUE(props["first_seen_at"].get<std::string>().ends_with("Z"));
}

TEST_F(ClientDiagnosticsTest, ARequestStillRunningAfterTenSecondsIsReportedOnceAndThenAlone) {
  const http::RequestOptionsPtr slow = background();
  ClientDiagnostics::requestStarted(slow);
  virt.advance(12s);
  ClientDiagnostics::requestStarted(request());  // a sweep at the next start
  ClientDiagnostics::requestStarted(request());  // and no second report
  const std::vector<Json> started = events("api_request_started");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0]["props"]["state"], "in_flight");
  EXPECT_EQ(started[0]["props"]["elapsed_ms"], 12'000);
  ClientDiagnostics::requestFinished(slow, answer(slow), nullptr);
  const std::vector<Json> finished = events("api_request_finished");
  ASSERT_EQ(finished.size(), 1u) << "reported in flight: never rolled up";
  EXPECT_EQ(finished[0]["props"]["request_id"], started[0]["props"]["request_id"]);
}

TEST_F(ClientDiagnosticsTest, RepeatedBackgroundNetworkFailuresFoldIntoOneSeries) {
  for (int i = 0; i < 3; ++i) {
    const http::RequestOptionsPtr options = background(i == 2 ? "/api/locations" : "/api/services/9/active");
    ClientDiagnostics::requestStarted(options);
    ClientDiagnostics::requestFinished(options, std::nullopt, refused(options));
  }
  std::vector<Json> failed = events("api_request_failed");
  ASSERT_EQ(failed.size(), 1u) << "the first one alone; the next two are folded in";
  EXPECT_EQ(failed[0]["props"]["reason"], "connectionError");
  EXPECT_EQ(failed[0]["props"]["error_code"], "refused");

  virt.advance(5s);
  run(background(), 100ms);  // any answer ends the series
  failed = events("api_request_failed");
  ASSERT_EQ(failed.size(), 2u);
  const Json& series = failed[1]["props"];
  EXPECT_EQ(series["source"], "network_series");
  EXPECT_EQ(series["occurrence_count"], 2);
  EXPECT_EQ(series["operation"], "/api/services/:param/active") << "the most frequent";
  EXPECT_EQ(series["error_code"], "refused");
  EXPECT_EQ(series["reason"], "connectionError");
  EXPECT_EQ(series["aggregated"], true);
  EXPECT_EQ(series["ok"], false);
}

TEST_F(ClientDiagnosticsTest, UploadsAndSkippedRequestsStayUntrackedButStillTellTheBackoff) {
  for (const bool skip : {false, true}) {
    ApiBackoff::instance().reset("test");
    const http::RequestOptionsPtr options = request(skip ? "/api/health" : "/api/events");
    if (skip) options->extra[ClientDiagnostics::kSkipMark] = true;
    ClientDiagnostics::requestStarted(options);
    EXPECT_FALSE(options->headers.contains(ClientDiagnostics::kRequestIdHeader)) << skip;
    EXPECT_EQ(ClientDiagnostics::contextOf(*options), nullptr) << skip;
    ClientDiagnostics::requestFinished(options, std::nullopt, refused(options));
    EXPECT_FALSE(ApiBackoff::instance().allow()) << "the back-off heard of it: " << skip;
  }
  EXPECT_TRUE(events("api_request_failed").empty());
}

TEST_F(ClientDiagnosticsTest, AFailureTurnedIntoAnErrorEventIsFinishedOnceAndCarriesTheRequest) {
  const http::RequestOptionsPtr options = request("/api/orders/create");
  ClientDiagnostics::requestStarted(options);
  virt.advance(700ms);
  const std::exception_ptr failure = refused(options);
  const RequestDiagnosticContextPtr record = ClientDiagnostics::forFailure(failure);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(ClientDiagnostics::requestsInFlight(), 0u);
  EXPECT_TRUE(ClientDiagnostics::networkFailureReported(failure));
  ClientDiagnostics::record("app_error", Json{{"code", "network"}}, record).ignore();
  ClientDiagnostics::requestFinished(options, std::nullopt, failure);  // already finished: no event
  const std::vector<Json> all = events();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]["name"], "app_error");
  EXPECT_EQ(all[0]["props"]["operation"], "/api/orders/create");
  EXPECT_EQ(all[0]["props"]["elapsed_ms"], 700);
}

TEST_F(ClientDiagnosticsTest, TwentyInteractionsASecondAreRecordedAndTheRestCountedPerScreen) {
  ClientDiagnostics::screen("HomePage");
  for (int i = 0; i < 21; ++i) {
    ClientDiagnostics::recordInteraction(Json{{"kind", "mouse"}, {"action", "tap"}, {"control", "button"}});
  }
  ClientDiagnostics::countInteraction("mouse", "pointer_down");
  ClientDiagnostics::screen("HomePage");  // the same screen: nothing is flushed
  EXPECT_EQ(events("ui_interaction").size(), 20u);

  ClientDiagnostics::screen("SettingsPage");  // leaving the screen flushes its counts under its name
  std::vector<Json> counted;
  for (const Json& e : events("ui_interaction")) {
    if (e["props"].value("aggregated", false)) counted.push_back(e["props"]);
  }
  ASSERT_EQ(counted.size(), 2u);
  EXPECT_EQ(counted[0]["action"], "tap");
  EXPECT_EQ(counted[0]["kind"], "mouse");
  EXPECT_EQ(counted[0]["occurrence_count"], 1);
  EXPECT_EQ(counted[0]["screen"], "HomePage");
  EXPECT_EQ(counted[1]["action"], "pointer_down");

  virt.advance(1s);  // a new second: single events again
  ClientDiagnostics::recordInteraction(Json{{"kind", "touch"}, {"action", "tap"}, {"control", "toggle"}});
  EXPECT_EQ(events("ui_interaction").size(), 23u);
}

TEST_F(ClientDiagnosticsTest, TheHandOverBeforeExitWritesWhatIsPendingAndEndsInBoundedTime) {
  run(background(), 100ms);
  ClientDiagnostics::requestStarted(request("/api/support/tickets"));  // still running
  ClientDiagnostics::countInteraction("keyboard", "navigation");
  toolkit::async::Future<void> handed = ClientDiagnostics::handOverBeforeExit();
  // Nobody answers the delivery here: the hand-over gives up after its bound.
  for (int step = 0; step < 100 && !handed.isReady(); ++step) {
    virt.advance(100ms);
    virt.pumpIo(10ms);
  }
  EXPECT_TRUE(handed.isReady()) << "bounded by its 2 s";
  std::vector<std::string> names;
  for (const Json& e : events()) names.push_back(e["name"].get<std::string>());
  EXPECT_EQ(names, (std::vector<std::string>{"api_request_started", "api_request_finished", "ui_interaction"}));
}

// The lifecycle as the app's binding reports it: a request that ran while the app was hidden
// says so, and hiding the app writes out what was pending.
TEST(ClientDiagnosticsLifecycleTest, HidingTheAppFlushesAndMarksTheRequestsItInterrupted) {
  toolkit::ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  toolkit::ui::WidgetsBinding::CurrentScope current(tester.binding());
  testing::WrittenEvents recorded{tester.executor()};
  tester.pumpWidget(toolkit::ui::SizedBox::create({}));

  const auto options = std::make_shared<http::RequestOptions>();
  options->path = "https://api.korvelvpn.test/api/health";
  options->extra[ClientDiagnostics::kBackgroundMark] = true;
  ClientDiagnostics::requestStarted(options);  // follows the binding from here on
  ClientDiagnostics::countInteraction("touch", "pointer_down");
  tester.binding().handleAppLifecycleStateChanged(toolkit::ui::AppLifecycleState::hidden);
  std::vector<std::string> names;
  for (const Json& e : recorded.events()) names.push_back(e["name"].get<std::string>());
  EXPECT_EQ(names, (std::vector<std::string>{"api_request_started", "ui_interaction"})) << "flushed at the hide";

  tester.binding().handleAppLifecycleStateChanged(toolkit::ui::AppLifecycleState::resumed);
  http::Response response;
  response.request = options;
  response.statusCode = 200;
  ClientDiagnostics::requestFinished(options, response, nullptr);
  const std::vector<Json> finished = recorded.events("api_request_finished");
  ASSERT_EQ(finished.size(), 1u) << "reported in flight: its own event";
  EXPECT_EQ(finished[0]["props"]["background_span"], "observed");
  EXPECT_EQ(finished[0]["props"]["lifecycle_at_start"], "resumed");
  EXPECT_EQ(finished[0]["props"]["lifecycle_at_finish"], "resumed");
}

}  // namespace
}  // namespace korvel::app
