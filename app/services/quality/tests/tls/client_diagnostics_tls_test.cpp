// Request diagnostics against the local backend over real TLS, on virtual time: every API
// request carries its request id (and, inside an attempt, its attempt id) to the backend,
// and the events about it reach the backend's "/events" under the signed-in account with the
// same ids; quick background requests arrive as one roll-up.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/services/analytics/diagnostic_event_journal.h"
#include "app/services/analytics/journal/analytics_queue_writer.h"
#include "app/services/analytics/journal/tests/journal_folder.h"
#include "app/services/analytics/telemetry_caps.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/polling/api_backoff.h"
#include "app/services/polling/client_poll_policy.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/quality/diagnostics/diagnostic_context.h"
#include "lib/crypto/uuid.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "testing/backend/service_api/analytics_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using json::Json;
using korvel::testing::backend::AnalyticsRoutes;
using toolkit::async::Future;
using namespace std::chrono_literals;

// The diagnostics as the app wires them into the API client's interceptors, recording into a
// journal of the test's own; all undone at the end.
class WiredDiagnostics {
 public:
  // The settings reset here are process-wide and would otherwise carry over from an earlier test.
  // The hooks come last, so what they pass on is recorded from a reset state.
  explicit WiredDiagnostics(const std::filesystem::path& support) {
    // The path is captured by value, so the callback does not depend on the caller's argument
    // staying alive.
    DiagnosticEventJournal::setSupportFolder([support] { return support; });
    ClientPollPolicy::applyServerValue(std::nullopt);
    TelemetryCaps::restoreDefaults();
    AnalyticsQueueWriter::resetForTesting();
    TrialOfferAnalytics::reset();
    resetDiagnosticContextForTest();
    ClientDiagnostics::reset();
    ApiBackoff::instance().reset("test");
    MyApiHooks& hooks = MyAPI::hooks();
    hooks.requestStarted = [](const toolkit::http::RequestOptionsPtr& o) { ClientDiagnostics::requestStarted(o); };
    hooks.requestFinished = [](const toolkit::http::RequestOptionsPtr& o, const std::optional<toolkit::http::Response>& r,
                               const std::exception_ptr& f) { ClientDiagnostics::requestFinished(o, r, f); };
    hooks.deferAuthRetry = [](const toolkit::http::RequestOptionsPtr& o) { ClientDiagnostics::deferAuthRetry(o); };
    hooks.attemptFailed = [](const toolkit::http::RequestOptionsPtr& o, const toolkit::http::HttpException& e,
                             const std::string& origin) { ClientDiagnostics::attemptFailed(o, e, origin); };
  }
  // The hooks go first, so no request can reach the diagnostics while they are being reset, and
  // the journal's folder is taken away only after the writer has been reset.
  ~WiredDiagnostics() {
    MyApiHooks& hooks = MyAPI::hooks();
    hooks.requestStarted = nullptr;
    hooks.requestFinished = nullptr;
    hooks.deferAuthRetry = nullptr;
    hooks.attemptFailed = nullptr;
    ClientDiagnostics::reset();
    AnalyticsQueueWriter::resetForTesting();
    TrialOfferAnalytics::reset();
    TelemetryCaps::restoreDefaults();
    DiagnosticEventJournal::setSupportFolder({});
    ApiBackoff::instance().reset("test");
  }
  // A copy would undo the process-wide wiring a second time, while the first object still relies
  // on it.
  WiredDiagnostics(const WiredDiagnostics&) = delete;
  WiredDiagnostics& operator=(const WiredDiagnostics&) = delete;
};

// The events keep the order in which the backend lists them, which lets the tests below match them
// to requests by index.
std::vector<Json> receivedNamed(AnalyticsRoutes& routes, const std::string& name) {
  std::vector<Json> out;
  for (const Json& e : routes.received()) {
    if (e["name"] == name) out.push_back(e);
  }
  return out;
}

class ClientDiagnosticsTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // When the base fixture is not active, `scope` and `wired` stay empty, and resetting them in
    // `TearDown` does nothing.
    if (!active) return;
    // The scope is in force before the endpoint context and the diagnostics are set up, so work
    // they start finds the virtual executor as the current one.
    scope.emplace(virt);
    ApiEndpoint::setContext(testing::backendEndpointContext(virt, *server, address));
    wired.emplace(files.support);
  }
  void TearDown() override {
    // The hooks come off while the server and the executor still exist. The scope outlasts the
    // base's teardown, so that still runs with the virtual executor current.
    wired.reset();
    SignedInTlsTest::TearDown();
    scope.reset();
  }

  AnalyticsRoutes& routes() { return server->serviceApi().module<AnalyticsRoutes>(); }
  bool until(const std::function<bool()>& done) { return virt.pumpUntil(done, 20s); }

  void health() {
    Future<DataOrFailure<>> answer = MyAPI::healthCheck();
    // An ASSERT in a helper leaves only the helper and the test carries on. A failed request
    // therefore also shows up in the counts the tests check afterwards.
    ASSERT_TRUE(until([&] { return answer.isReady(); }));
    ASSERT_TRUE(answer.value().isSuccess()) << answer.value().message().value_or("");
  }
  // The request ids the backend saw on the API client's own "/health" requests.
  std::vector<std::string> healthRequestIds() const {
    std::vector<std::string> ids;
    for (const auto& r : server->requests()) {
      // A "/health" request without the id header did not go through the wired hooks, so it must
      // not shift the indexes.
      if (r.route == "/health" && !r.header(ClientDiagnostics::kRequestIdHeader).empty()) {
        ids.push_back(r.header(ClientDiagnostics::kRequestIdHeader));
      }
    }
    return ids;
  }
  // Hands everything over as before an account change and waits until it is delivered.
  void handOver() {
    Future<void> handed = ClientDiagnostics::handOverBeforeAccountChange(2s);
    ASSERT_TRUE(until([&] { return handed.isReady(); }));
  }
  std::vector<Json> received(const std::string& name) { return receivedNamed(routes(), name); }

  // Declared before `wired`, so the journal's folder is removed only after the wiring has been
  // undone.
  testing::JournalFolder files;
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor virt{clock};
  std::optional<toolkit::async::Executor::Scope> scope;
  std::optional<WiredDiagnostics> wired;
};

TEST_F(ClientDiagnosticsTlsTest, ARequestsIdsReachTheBackendInItsHeadersAndInItsEvent) {
  const std::string attempt = crypto::uuidV4();
  // `health` waits for its answer inside the callback, so the whole request, from start to end,
  // runs within the attempt. The second call runs outside any attempt.
  ClientDiagnostics::attempt(attempt, [&] { health(); });
  health();
  const std::vector<std::string> ids = healthRequestIds();
  // Two requests give exactly two ids; the indexing below relies on it.
  ASSERT_EQ(ids.size(), 2u);
  for (const std::string& id : ids) EXPECT_TRUE(crypto::isUuidV4Text(id)) << id;
  EXPECT_NE(ids[0], ids[1]);
  std::vector<std::string> attempts;
  for (const auto& r : server->requests()) {
    if (r.route == "/health" && !r.header(ClientDiagnostics::kRequestIdHeader).empty()) {
      attempts.push_back(r.header(ClientDiagnostics::kAttemptIdHeader));
    }
  }
  // A request without the attempt header reads as an empty text, so the list shows both its
  // absence and the order of the two requests.
  EXPECT_EQ(attempts, (std::vector<std::string>{attempt, ""})) << "only the request inside the attempt names it";

  handOver();
  const std::vector<Json> finished = received("api_request_finished");
  ASSERT_EQ(finished.size(), 2u);
  EXPECT_EQ(finished[0]["props"]["request_id"], ids[0]);
  EXPECT_EQ(finished[0]["props"]["attempt_id"], attempt);
  EXPECT_EQ(finished[1]["props"]["request_id"], ids[1]);
  // Outside an attempt the key is left out of the event, not sent empty, unlike the header's
  // reading above.
  EXPECT_FALSE(finished[1]["props"].contains("attempt_id"));
  for (const Json& e : finished) {
    // The path segment is replaced by a placeholder, so the event names a pattern and not the path
    // that was requested.
    EXPECT_EQ(e["props"]["operation"], "/api/:param") << "\"health\" is no operation word";
    EXPECT_EQ(e["props"]["method"], "GET");
    EXPECT_EQ(e["props"]["http_status"], 200);
    EXPECT_EQ(e["props"]["ok"], true);
    EXPECT_EQ(e["props"]["api_failover"], "none");
  }
  EXPECT_EQ(ClientDiagnostics::requestsInFlight(), 0u);
  // Both requests had ended before the hand-over, so there was no start left to tell the backend
  // about.
  EXPECT_EQ(routes().counted()["api_request_started"], 0) << "nothing was left in flight";
}

TEST_F(ClientDiagnosticsTlsTest, QuickBackgroundRequestsReachTheBackendAsOneRollUp) {
  // Each call waits for its answer before the next begins, so the three requests run one after
  // another.
  for (int i = 0; i < 3; ++i) ClientDiagnostics::background([&] { health(); });
  handOver();  // forces the roll-up out before the account changes
  const std::vector<Json> finished = received("api_request_finished");
  // The three requests become a single event whose `occurrence_count` is 3, under the same name a
  // single request would have.
  ASSERT_EQ(finished.size(), 1u) << "no event of their own";
  const Json& props = finished[0]["props"];
  EXPECT_EQ(props["aggregated"], true);
  EXPECT_EQ(props["occurrence_count"], 3);
  EXPECT_EQ(props["operation"], "/api/:param");
  EXPECT_EQ(props["method"], "GET");
  // The durations themselves are not fixed by the test, so only their relation is checked: the
  // median can equal the maximum but not exceed it.
  EXPECT_LE(props["elapsed_p50_ms"].get<std::int64_t>(), props["elapsed_max_ms"].get<std::int64_t>());
}

// A request the backend refused with 401 is repeated after a token refresh as the same
// request: its repeat carries the same request id, and only its end is reported.
class ClientDiagnosticsReplayTlsTest : public testing::RefreshingTlsTest {
 protected:
  void SetUp() override {
    RefreshingTlsTest::SetUp();
    // The wiring starts after the base has signed in, so requests made during that setup do not
    // pass through these hooks.
    if (active) wired.emplace(files.support);
  }
  void TearDown() override {
    wired.reset();
    RefreshingTlsTest::TearDown();
  }

  testing::JournalFolder files;
  std::optional<WiredDiagnostics> wired;
};

TEST_F(ClientDiagnosticsReplayTlsTest, ARepeatAfterARefreshKeepsItsRequestId) {
  constexpr const char* kRoute = "/services/active";
  // The fault applies once: the first GET is refused with 401 and the repeat gets the real answer.
  // A lasting fault would leave the list call without a success.
  server->setFault("GET", kRoute, korvel::testing::backend::RouteFault{.status = 401, .times = 1});
  DataOrFailure<ActiveServiceList> list = wait(getActiveServices());
  ASSERT_TRUE(list.isSuccess()) << list.message().value_or("");
  std::vector<std::string> ids;
  for (const auto& r : server->requests()) {
    if (r.route == kRoute) ids.push_back(r.header(ClientDiagnostics::kRequestIdHeader));
  }
  // The refused request and its repeat both reach the backend, so the route is seen twice.
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_TRUE(crypto::isUuidV4Text(ids[0])) << ids[0];
  EXPECT_EQ(ids[1], ids[0]) << "the repeat is the same request";
  EXPECT_EQ(ClientDiagnostics::requestsInFlight(), 0u);

  Future<void> handed = ClientDiagnostics::handOverBeforeAccountChange(2s);
  ASSERT_TRUE(pump(handed));
  std::vector<Json> ofRequest;
  // Both names are searched, so a failure event for the 401 would be found here beside the
  // finished one and break the count of one.
  for (const std::string name : {"api_request_finished", "api_request_failed"}) {
    for (const Json& e : receivedNamed(server->serviceApi().module<AnalyticsRoutes>(), name)) {
      // The default covers events that carry no request id, and comparing with the first id leaves
      // out the events of other requests.
      if (e["props"].value("request_id", "") == ids[0]) ofRequest.push_back(e);
    }
  }
  ASSERT_EQ(ofRequest.size(), 1u) << "one event for the request, not one per attempt";
  EXPECT_EQ(ofRequest[0]["name"], "api_request_finished");
  // The status is that of the repeat; the 401 before it does not appear.
  EXPECT_EQ(ofRequest[0]["props"]["http_status"], 200);
  std::string path;
  for (const auto& r : server->requests()) {
    if (r.route == kRoute) path = r.path;
  }
  // The expected name is derived from the path the backend received, so the test does not repeat
  // the naming rule.
  EXPECT_EQ(ofRequest[0]["props"]["operation"], ClientDiagnostics::endpoint(path)) << path;
}

}  // namespace
}  // namespace korvel::app
