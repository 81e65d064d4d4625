// The engine journal facts the connection events carry: excerpts, stop reasons and carrier
// causes. Lines in the forms the tunnel core and the runner really write, with planted
// addresses, tokens, keys, e-mail addresses and home folders: none of them ever leaves.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/services/quality/events/connection_events.h"
#include "lib/time/civil_time.h"
#include "lib/time/micro_time.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;

time::WallTime utc(int year, int month, int day, int hour, int minute, int second) {
  const std::optional<time::MicroTime> at =
      time::fromCivil({.year = year, .month = month, .day = day, .hour = hour, .minute = minute, .second = second});
  return *time::toWallTime(*at);
}

class JournalFactsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConnectionEvents::resetForTesting();
    clock.setWallTime(utc(2026, 12, 29, 18, 0, 0));
    // The engine stamps in the zone of the process; these tests pin it to UTC.
    ConnectionEvents::sources().utcOffset = [](time::WallTime) { return std::chrono::seconds(0); };
    ConnectionEvents::sources().now = [this] { return clock.wallNow(); };
  }
  void TearDown() override { ConnectionEvents::resetForTesting(); }

  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
};

struct PlantedSecret {
  const char* name;
  std::string line;    // as the core or the runner writes it
  std::string secret;  // what must never leave
};

// Stamped as the core's journal stamps ("MM-DD HH:MM:SS ").
std::string stamped(const std::string& text) { return "12-29 17:59:30 " + text; }

std::vector<PlantedSecret> plantedSecrets() {
  return {
      {"NodeAddressInRunnerStartFailure",
       stamped("ERROR: DRAXO start failed: dial tcp 203.0.113.45:22: connect: connection refused"), "203.0.113.45"},
      {"NodeAddressInCarrierPool", stamped("carriers 0 pool DRAXO/2 dialing 198.51.100.7:443, dropped 3"),
       "198.51.100.7"},
      {"IPv6NodeAddress", stamped("carrier down, cause network: dial [2001:db8::17]:22: no route, first cause eof"),
       "2001:db8::17"},
      {"ExceptionRouteAddress", stamped("KorvelVPN DRAXO 203.0.113.45/32 via 10.0.2.1 metric 5"), "203.0.113.45"},
      {"BearerTokenInRenewal",
       stamped("DRAXO: original owned renewal refused: Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOjF9.c2ln"),
       "eyJhbGciOiJIUzI1NiJ9"},
      {"TokenAssignment", stamped("app routes: ERR enroll token=Qm9vdFRva2VuMTIzNDU2Nzg5MDEyMzQ1Ng"),
       "Qm9vdFRva2VuMTIzNDU2Nzg5MDEyMzQ1Ng"},
      {"WireGuardStyleKey", stamped("wintun: adapter up, PrivateKey = yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk="),
       "yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk="},
      {"BareKeyLikeRun", stamped("carrier ready, protocol DRAXO/2 host key AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UO"),
       "AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UO"},
      {"PemArmour", stamped("-----BEGIN OPENSSH PRIVATE KEY-----"), "OPENSSH PRIVATE KEY"},
      {"Cookie", stamped("DRAXO app routes: ERR fetch failed, Cookie: sid=31d4d96e407aad42"), "31d4d96e407aad42"},
      {"UrlWithCredentials", stamped("app routes: ERR GET https://svc:hunter2@node.example/enroll failed"), "hunter2"},
      {"PasswordWord", stamped("battery saver: unparking (passwd changed for alice)"), "alice"},
      {"EmailAddress", stamped("DRAXO feature grant expired for alice.smith@example.com, kept offline"),
       "alice.smith@example.com"},
      {"HomeFolderPath", stamped("no physical protector: open /home/mallory/.config/korvel/policy.json failed"),
       "mallory"},
      {"WindowsProfilePath", stamped("wintun: load C:\\Users\\mallory\\AppData\\Local\\korvel\\wintun.dll failed"),
       "mallory"},
      {"UnstampedContinuationLine", "  seed: 4f1c2b9a8e7d6c5b4a39281706f5e4d3c2b1a0f9", "4f1c2b9a8e7d6c5b4a3928"},
  };
}

TEST_F(JournalFactsTest, NoPlantedSecretLeavesThroughAnyJournalFact) {
  const std::vector<std::string> harmless = {stamped("carrier ready, protocol DRAXO/2"),
                                             stamped("carriers 2 pool DRAXO/2 up 2/2, dropped 0")};
  const time::WallTime since = clock.wallNow() - 60s;
  for (const PlantedSecret& c : plantedSecrets()) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = harmless;
    lines.push_back(c.line);
    const std::string withSince = ConnectionEvents::journalExcerpt(lines, since);
    const std::string withoutSince = ConnectionEvents::journalExcerpt(lines, std::nullopt);
    EXPECT_EQ(withSince.find(c.secret), std::string::npos) << withSince;
    EXPECT_EQ(withoutSince.find(c.secret), std::string::npos) << withoutSince;
    EXPECT_NE(withoutSince.find("carrier ready, protocol DRAXO/2"), std::string::npos) << "harmless lines stay";
    const std::optional<std::string> reason = ConnectionEvents::stopReason(lines);
    if (reason) {
      EXPECT_EQ(reason->find(c.secret), std::string::npos) << *reason;
    }
    const std::optional<std::string> cause = ConnectionEvents::carrierCause(lines, since);
    if (cause) {
      EXPECT_EQ(cause->find(c.secret), std::string::npos) << *cause;
    }
  }
}

TEST_F(JournalFactsTest, LinesThatLookSecretAreDroppedWholeAndOthersAreRedactedInPlace) {
  const std::vector<std::string> lines = {
      stamped("DRAXO app routes: ERR Cookie: sid=1"),
      stamped("carrier down, cause network: dial 203.0.113.45:22 refused"),
      stamped("https://node.example/"),
  };
  const std::string excerpt = ConnectionEvents::journalExcerpt(lines, std::nullopt);
  EXPECT_EQ(excerpt.find("sid"), std::string::npos);
  EXPECT_EQ(excerpt.find("node.example"), std::string::npos);
  // The stamp stays readable; the address inside the line does not.
  EXPECT_EQ(excerpt.rfind("12-29 17:59:30 carrier down, cause network: dial ", 0), 0u) << excerpt;
  EXPECT_EQ(excerpt.find("203.0.113.45"), std::string::npos) << excerpt;
}

TEST_F(JournalFactsTest, ExcerptWindowAndBudget) {
  // Since given but nothing stamped: the last 30 lines.
  std::vector<std::string> unstamped;
  for (int i = 0; i < 40; ++i) unstamped.push_back("pool step " + std::to_string(i));
  const std::string last30 = ConnectionEvents::journalExcerpt(unstamped, clock.wallNow());
  EXPECT_EQ(last30.rfind("pool step 10\n", 0), 0u) << last30;
  EXPECT_NE(last30.find("pool step 39"), std::string::npos);

  // Since given with stamped lines: the unstamped and older ones are left out; 2 s slack.
  const std::vector<std::string> mixed = {"12-29 17:58:00 carriers 1 pool old, dropped 0",
                                          "12-29 17:59:08 carrier ready, protocol DRAXO/1", "no stamp here",
                                          "12-29 17:59:20 carriers 2 pool DRAXO/1, dropped 0"};
  EXPECT_EQ(ConnectionEvents::journalExcerpt(mixed, clock.wallNow() - 49s),
            "12-29 17:59:20 carriers 2 pool DRAXO/1, dropped 0");
  EXPECT_EQ(ConnectionEvents::journalExcerpt(mixed, clock.wallNow() - 54s),
            "12-29 17:59:08 carrier ready, protocol DRAXO/1\n12-29 17:59:20 carriers 2 pool DRAXO/1, dropped 0");

  // Lines are cut to 400 characters, and the budget keeps the newest whole lines.
  const std::string longLine(500, 'x');
  const std::string cut = ConnectionEvents::journalExcerpt({"x " + longLine}, std::nullopt);
  EXPECT_EQ(cut.size(), 400u);
  const std::string budget = ConnectionEvents::journalExcerpt({"aaaa", "bbbb", "cccc"}, std::nullopt, 9);
  EXPECT_EQ(budget, "bbbb\ncccc");
  EXPECT_EQ(ConnectionEvents::journalExcerpt({"aaaa", "bbbb"}, std::nullopt, 8), "bbbb");
  EXPECT_EQ(ConnectionEvents::journalExcerpt({"  ", ""}, std::nullopt), "");
}

TEST_F(JournalFactsTest, AStampFromLateDecemberReadInEarlyJanuaryIsLastYear) {
  clock.setWallTime(utc(2027, 1, 1, 0, 0, 5));
  const std::optional<time::WallTime> at = ConnectionEvents::_lineTime("12-31 23:59:50 carrier ready", clock.wallNow());
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(*at, utc(2026, 12, 31, 23, 59, 50));
  EXPECT_FALSE(ConnectionEvents::_lineTime("12-31 23:59:50", clock.wallNow()).has_value()) << "no text after it";
  EXPECT_FALSE(ConnectionEvents::_lineTime("1-31 23:59:50 x", clock.wallNow()).has_value());
}

TEST_F(JournalFactsTest, StopReasonAndCarrierCause) {
  const std::vector<std::string> lines = {
      stamped("carrier down, cause network: read: connection reset, first cause eof"),
      stamped("stopping: node revoked the device, memory 41 MiB"),
      stamped("carrier ready, protocol DRAXO/2"),
  };
  EXPECT_EQ(ConnectionEvents::stopReason(lines), "node revoked the device");
  EXPECT_EQ(ConnectionEvents::carrierCause(lines, clock.wallNow() - 60s), "network: read: connection reset");
  EXPECT_EQ(ConnectionEvents::stopReason({stamped("carrier down, cause auth")}), "carrier down, cause auth");
  EXPECT_EQ(ConnectionEvents::stopReason({stamped("carriers 2 pool up, dropped 0")}), std::nullopt);
  // A line that looks secret is never a reason.
  EXPECT_EQ(ConnectionEvents::stopReason({stamped("stopping: token expired")}), std::nullopt);
  // A carrier drop older than the session says nothing about it.
  EXPECT_EQ(ConnectionEvents::carrierCause(lines, clock.wallNow() + 60s), std::nullopt);
  EXPECT_EQ(ConnectionEvents::stopReason({stamped("stopping: " + std::string(300, 'r'))})->size(), 160u);
}

TEST_F(JournalFactsTest, RestartRequestedReadsTheLastFiveMinutes) {
  const std::string closed = "carrier retry closed: profile exchange kept failing temporarily";
  std::vector<std::string> journal;
  ConnectionEvents::sources().readJournal = [&journal] { return async::makeReadyFuture(journal); };
  const auto ask = [this] {
    async::Future<bool> f = ConnectionEvents::draxoRestartRequested();
    executor.advanceUntil([&] { return f.isReady(); }, 10s);
    return f.isReady() && f.value();
  };
  journal = {"12-29 17:58:00 carrier ready, protocol DRAXO/2", "12-29 17:59:00 " + closed};
  EXPECT_TRUE(ask());
  journal = {"12-29 17:58:00 " + closed, "12-29 17:59:00 carrier ready, protocol DRAXO/2"};
  EXPECT_FALSE(ask());
  journal = {"12-29 17:50:00 " + closed};
  EXPECT_FALSE(ask()) << "older than five minutes";
  async::Completer<std::vector<std::string>> never;
  ConnectionEvents::sources().readJournal = [&never] { return never.future(); };
  EXPECT_FALSE(ask()) << "a journal that never answers is no request, after its 3 s bound";
}

}  // namespace
}  // namespace korvel::app
