// The connection telemetry's events on virtual time, through the real recorder into the
// journal and read back from its files: connect attempts with their engine journal excerpt,
// the session a success opens and the disconnect that closes it, reconnect de-duplication,
// bounded waits, and app errors with their occurrence registry.

#include "app/services/quality/events/connection_events.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <fstream>
#include <string>
#include <vector>

#include "app/services/analytics/diagnostic_event_journal.h"
#include "app/services/analytics/journal/analytics_queue_writer.h"
#include "app/services/analytics/journal/tests/journal_folder.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/quality/diagnostics/diagnostic_context.h"
#include "app/services/quality/events/tunnel_quality_monitor.h"
#include "app/utils/testing/access_token_of.h"
#include "lib/json/reader.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

using json::Json;
using namespace std::chrono_literals;
namespace async = toolkit::async;

constexpr const char* kOwner = "owner-1";

class ConnectionEventsTest : public ::testing::Test {
 protected:
  ConnectionEventsTest() {
    MyAPI::reset();  // signed out: app errors go to the anonymous queue
    DiagnosticEventJournal::setSupportFolder([this] { return files.support; });
    AnalyticsQueueWriter::resetForTesting();
    TrialOfferAnalytics::reset();
    resetDiagnosticContextForTest();
    ConnectionEvents::resetForTesting();
    // The quality monitor has its own tests; here it stays idle.
    TunnelQualityMonitor::enabled = false;
    ConnectionEventsSources& sources = ConnectionEvents::sources();
    sources.now = [this] { return clock.wallNow(); };
    sources.utcOffset = [](time::WallTime) { return std::chrono::seconds(0); };
    sources.networkType = [] { return async::makeReadyFuture(std::string("wifi")); };
    sources.readJournal = [this] { return async::makeReadyFuture(journal); };
  }
  ~ConnectionEventsTest() override {
    ConnectionEvents::resetForTesting();
    TunnelQualityMonitor::enabled = true;
    AnalyticsQueueWriter::resetForTesting();
    TrialOfferAnalytics::reset();
    resetDiagnosticContextForTest();
    DiagnosticEventJournal::setSupportFolder({});
  }

  // The engine journal's stamp of a time `ago` before now ("MM-DD HH:MM:SS ").
  std::string stampedAgo(time::Duration ago, const std::string& text) const {
    const std::time_t at = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(clock.wallNow() - ago));
    std::tm parts{};
    gmtime_r(&at, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%m-%d %H:%M:%S ", &parts);
    return stamp + text;
  }

  ConnectAttemptEvent attempt(bool success, const std::string& reason) const {
    ConnectAttemptEvent e;
    e.attemptId = "5b0f6a52-9a4e-4f7c-8a51-2f7d0c1e9b33";
    e.analyticsOwner = kOwner;
    e.protocol = "korvel-draxo";
    e.serviceId = "svc-1";
    e.port = 22;
    e.reason = reason;
    e.success = success;
    e.startedAt = clock.wallNow() - 30s;
    e.facts = {{"native_ms", 812}};
    e.portChoice = "22";
    if (!success) {
      e.detail = "DRAXO_RETRY_NETWORK:dns lookup of the entry failed";
      e.errorCode = "carrier_dns";
    }
    return e;
  }

  void run(async::Future<void> work) {
    EXPECT_TRUE(virt.pumpUntil([&] { return work.isReady(); }, 10s));
  }

  // Every event of a queue once everything recorded before is written (a marker event goes
  // through the same serial writer and is waited for).
  std::vector<Json> events(const std::string& queue = std::string("account_") + kOwner) {
    virt.runUntilIdle();  // what was recorded without a wait is handed on first
    const std::string marker = "marker_" + std::to_string(++markers);
    if (queue == "anonymous") {
      TrialOfferAnalytics::recordAnywhere(marker, Json::object()).ignore();
    } else {
      TrialOfferAnalytics::recordEventForOwner(kOwner, marker, Json::object()).ignore();
    }
    std::vector<Json> found;
    const bool written = virt.pumpUntil(
        [&] {
          found = readQueue(queue);
          return !found.empty() && found.back()["name"] == marker;
        },
        5000ms);
    EXPECT_TRUE(written) << "the marker event reached the journal";
    std::vector<Json> out;
    for (const Json& e : found) {
      if (e["name"].get<std::string>().rfind("marker_", 0) != 0) out.push_back(e);
    }
    return out;
  }
  std::vector<Json> named(const std::string& name, const std::string& queue = std::string("account_") + kOwner) {
    std::vector<Json> out;
    for (const Json& e : events(queue)) {
      if (e["name"] == name) out.push_back(e);
    }
    return out;
  }
  std::vector<Json> readQueue(const std::string& queue) const {
    std::vector<Json> out;
    std::ifstream in(files.file(queue + ".jsonl"));
    std::string line;
    while (std::getline(in, line)) {
      if (std::optional<Json> event = json::readBounded(line, 1 << 20)) out.push_back(*event);
    }
    return out;
  }

  testing::JournalFolder files;
  time::VirtualClock clock;
  async::VirtualExecutor virt{clock};
  async::Executor::Scope scope{virt};
  std::vector<std::string> journal;
  int markers = 0;
};

TEST_F(ConnectionEventsTest, AFailedDraxoAttemptCarriesOnlyAHarmlessExcerptOfTheEngineJournal) {
  journal = {
      stampedAgo(5min, "carrier ready, protocol DRAXO/2"),  // before the attempt: not part of it
      stampedAgo(20s, "ERROR: DRAXO start failed: dial tcp 203.0.113.45:22: connection refused"),
      stampedAgo(19s, "DRAXO: original owned renewal refused: Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.e30.c2ln"),
      stampedAgo(18s, "wintun: PrivateKey = yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk="),
      stampedAgo(17s, "no physical protector: open /home/mallory/.config/korvel failed for mallory@example.com"),
      stampedAgo(16s, "carriers 0 pool DRAXO/2 retry, dropped 2"),
  };
  run(ConnectionEvents::connectAttempt(attempt(false, "timeout")));
  const std::vector<Json> failed = named("connect_failed");
  ASSERT_EQ(failed.size(), 1u);
  const Json& props = failed[0]["props"];
  EXPECT_EQ(props["service_id"], "svc-1");
  EXPECT_EQ(props["attempt_id"], "5b0f6a52-9a4e-4f7c-8a51-2f7d0c1e9b33");
  EXPECT_EQ(props["protocol"], "korvel-draxo");
  EXPECT_EQ(props["port"], 22);
  EXPECT_EQ(props["reason"], "timeout");
  EXPECT_EQ(props["native_ms"], 812);
  EXPECT_EQ(props["detail"], "DRAXO_RETRY_NETWORK:dns lookup of the entry failed");
  EXPECT_EQ(props["port_choice"], "22");
  EXPECT_EQ(props["error_code"], "carrier_dns");
  EXPECT_EQ(props["network"], "wifi");
  ASSERT_TRUE(props.contains("journal")) << props.dump();
  const std::string excerpt = props["journal"].get<std::string>();
  EXPECT_NE(excerpt.find("carriers 0 pool DRAXO/2 retry, dropped 2"), std::string::npos) << excerpt;
  EXPECT_EQ(excerpt.find("carrier ready"), std::string::npos) << "older than the attempt: " << excerpt;
  for (const char* secret : {"203.0.113.45", "eyJhbGciOiJIUzI1NiJ9", "yAnz5TF", "mallory"}) {
    EXPECT_EQ(failed[0].dump().find(secret), std::string::npos) << secret << " left in " << failed[0].dump();
  }
}

TEST_F(ConnectionEventsTest, ASupersededFailureCarriesNoJournalButItsErrorCode) {
  journal = {stampedAgo(10s, "carriers 0 pool DRAXO/2 retry, dropped 2")};
  run(ConnectionEvents::connectAttempt(attempt(false, "superseded")));
  const std::vector<Json> failed = named("connect_failed");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_FALSE(failed[0]["props"].contains("journal"));
  EXPECT_TRUE(failed[0]["props"].contains("error_code"));
}

TEST_F(ConnectionEventsTest, AnAttemptThatIsNoLongerCurrentRecordsNothing) {
  ConnectAttemptEvent e = attempt(true, "success");
  e.isCurrent = [] { return false; };
  run(ConnectionEvents::connectAttempt(e));
  EXPECT_TRUE(events().empty());
  EXPECT_FALSE(ConnectionEvents::sessionOpen());
}

TEST_F(ConnectionEventsTest, ASuccessOpensTheSessionThatTheSystemStopClosesOnce) {
  ConnectAttemptEvent e = attempt(true, "success");
  e.company = CorporateConnectionBinding{"svc-1", "org-7", "node-3", kOwner};
  run(ConnectionEvents::connectAttempt(e));
  ASSERT_TRUE(ConnectionEvents::sessionOpen());
  const std::vector<Json> connected = named("connected");
  ASSERT_EQ(connected.size(), 1u);
  EXPECT_EQ(connected[0]["props"]["corporate_organization_id"], "org-7");
  EXPECT_EQ(connected[0]["props"]["source"], "app");
  EXPECT_FALSE(connected[0]["props"].contains("detail"));

  virt.advance(125s);
  journal = {stampedAgo(3s, "carrier down, cause network: read: connection reset, first cause eof"),
             stampedAgo(2s, "stopping: carrier retry closed, memory 40 MiB")};
  ConnectionEvents::disconnected("korvel-draxo", std::string("svc-1"), "system", false);
  ASSERT_FALSE(ConnectionEvents::sessionOpen()) << "closed before the first wait";
  std::vector<Json> stops = named("disconnected");
  ASSERT_EQ(stops.size(), 1u);
  const Json& props = stops[0]["props"];
  EXPECT_EQ(props["source"], "system");
  EXPECT_EQ(props["service_id"], "svc-1");
  EXPECT_EQ(props["session_sec"], 125);
  EXPECT_EQ(props["attempt_id"], "5b0f6a52-9a4e-4f7c-8a51-2f7d0c1e9b33") << "the session's attempt, from the context";
  EXPECT_EQ(props["reason"], "carrier retry closed");
  EXPECT_EQ(props["corporate_node_device_id"], "node-3");
  EXPECT_EQ(props["network"], "wifi");
  EXPECT_EQ(props["last_error_code"], "network");
  EXPECT_NE(props["journal"].get<std::string>().find("stopping: carrier retry closed"), std::string::npos);

  // The same stop reported again without a session is dropped once; a third report counts
  // (without a session the events are the signed-in account's).
  MyAPI::accessToken = testing::accessTokenOf(kOwner);
  ConnectionEvents::disconnected("korvel-draxo", std::string("svc-1"), "system", false);
  EXPECT_EQ(named("disconnected").size(), 1u);
  ConnectionEvents::disconnected("korvel-draxo", std::string("svc-1"), "system", false);
  EXPECT_EQ(named("disconnected").size(), 2u);
  // Without a session, a service or a split flag there is nothing to report.
  ConnectionEvents::disconnected("korvel-draxo", std::nullopt, "user", false);
  EXPECT_EQ(named("disconnected").size(), 2u);
}

TEST_F(ConnectionEventsTest, ReconnectsAreReportedOncePerTwoMinutesAndRestoredOnlyAfterOne) {
  // A corporate session: its events go to the company's analytics owner.
  ConnectAttemptEvent e = attempt(true, "success");
  e.company = CorporateConnectionBinding{"svc-1", "org-7", "node-3", kOwner};
  run(ConnectionEvents::connectAttempt(e));

  ConnectionEvents::tunnelReconnecting("korvel-draxo", "svc-1");
  virt.advance(60s);
  ConnectionEvents::tunnelReconnecting("korvel-draxo", "svc-1");
  ConnectionEvents::tunnelRestored("korvel-draxo", "svc-1");
  EXPECT_EQ(named("tunnel_reconnecting").size(), 1u) << "the repeat within 120 s is dropped";
  EXPECT_TRUE(named("tunnel_restored").empty()) << "the dropped repeat remembered no reconnect start";

  virt.advance(61s);
  ConnectionEvents::tunnelReconnecting("korvel-draxo", "svc-1");
  virt.advance(7s);
  ConnectionEvents::tunnelRestored("korvel-draxo", "svc-1");
  const std::vector<Json> reconnecting = named("tunnel_reconnecting");
  ASSERT_EQ(reconnecting.size(), 2u);
  EXPECT_EQ(reconnecting[1]["props"]["source"], "system");
  EXPECT_EQ(reconnecting[1]["props"]["corporate_organization_id"], "org-7");
  const std::vector<Json> restored = named("tunnel_restored");
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(restored[0]["props"]["gap_sec"], 7);
}

TEST_F(ConnectionEventsTest, AHangingNetworkLabelDelaysAnEventByTwoSecondsAtMost) {
  async::Completer<std::string> never;
  ConnectionEvents::sources().networkType = [&never] { return never.future(); };
  async::Future<void> recording = ConnectionEvents::connectAttempt(attempt(false, "timeout"));
  virt.advance(1900ms);
  EXPECT_FALSE(recording.isReady()) << "still waiting for the label";
  virt.advance(200ms);
  run(recording);
  const std::vector<Json> failed = named("connect_failed");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_FALSE(failed[0]["props"].contains("network"));
  EXPECT_TRUE(failed[0]["props"].contains("journal") || journal.empty());
}

TEST_F(ConnectionEventsTest, AppErrorsAreNumberedPerPlaceAndTextWithTheStackOnlyFirst) {
  for (int i = 0; i < 3; ++i) {
    ConnectionEvents::appError("profile of mallory@example.com failed", "startup_boot", "configuration_failed",
                               std::string("frame 1\nframe 2"));
    virt.advance(1s);
  }
  ConnectionEvents::appError("other failure", "startup_boot");
  const std::vector<Json> errors = named("app_error", "anonymous");
  ASSERT_EQ(errors.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    const Json& props = errors[static_cast<std::size_t>(i)]["props"];
    EXPECT_EQ(props["occurrence_index"], i + 1);
    EXPECT_EQ(props["occurrence_count"], 1);
    EXPECT_EQ(props["repeated"], i > 0);
    EXPECT_EQ(props["first_seen_at"], errors[0]["props"]["first_seen_at"]);
    EXPECT_EQ(props.contains("stack"), i == 0);
    EXPECT_EQ(props["code"], "configuration_failed");
    EXPECT_EQ(props["error"].get<std::string>().find("mallory"), std::string::npos) << props.dump();
  }
  EXPECT_NE(errors[2]["props"]["last_seen_at"], errors[0]["props"]["last_seen_at"]);
  EXPECT_EQ(errors[3]["props"]["occurrence_index"], 1);
  EXPECT_EQ(errors[3]["props"]["code"], "unknown");
}

TEST_F(ConnectionEventsTest, ErrorHooksReportEachUnhandledErrorOnceHoweverOftenInstalled) {
  // The hooks are process-wide: the handler before them comes back after this test (and
  // the fixture's reset forgets that they were installed).
  async::ScopedUnhandledErrorHandler restore{nullptr};
  ConnectionEvents::installErrorHooks();
  ConnectionEvents::installErrorHooks();
  async::reportUnhandledError(std::make_exception_ptr(std::runtime_error("boom")), "build of HomePage");
  async::reportUnhandledError(std::make_exception_ptr(std::runtime_error("late")), "unawaited task or future");
  const std::vector<Json> errors = named("app_error", "anonymous");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0]["props"]["where"], "ui_toolkit");
  EXPECT_EQ(errors[0]["props"]["code"], "ui_toolkit_error");
  EXPECT_EQ(errors[1]["props"]["where"], "platform");
  EXPECT_EQ(errors[1]["props"]["code"], "unhandled_platform_error");
}

}  // namespace
}  // namespace korvel::app
