#include "app/features/nopay/api/race/nopay_api_race.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
namespace http = toolkit::http;
using http::FakeReply;

const NopayBase kPrimary{NopayVia::primary, "https://api.nopay.test/api"};
const NopayBase kFallback{NopayVia::fallback, "https://api.nopay-fallback.test/api"};
const NopayBase kMirror{NopayVia::mirror, "https://ru.nopay-mirror.test/__api/api"};
const NopayBase kDoor{NopayVia::door, "https://door-a.nopay.test/api"};

std::string healthOf(const NopayBase& b) { return b.base + "/health"; }
FakeReply healthy() { return FakeReply::json(200, {{"status", "success"}}); }
FakeReply silent() { return healthy().after(10min); }

// The race over the real transport, whose two clients answer from scripts on virtual time;
// door hosts have pins and go over the pinned script.
class NopayApiRaceTest : public ::testing::Test {
 protected:
  std::shared_ptr<NopayHttpClient> makeTransport(NopayHttpClient::Gate gate = {}) {
    return std::make_shared<NopayHttpClient>(
        [](const std::string& host) -> std::optional<std::string> {
          if (host.rfind("door-", 0) == 0) return std::string("AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=");
          return std::nullopt;
        },
        http::HttpClient({}, plain), http::HttpClient({}, pinned), std::move(gate));
  }

  NopayRaceResult raceOf(std::vector<NopayBase> bases, NopayHttpClient::Gate gate = {}) {
    NopayApiRace race(makeTransport(std::move(gate)), nopayClock);
    started = clock.now();
    async::Future<NopayRaceResult> f = race.run(std::move(bases));
    executor.advanceUntil([&] { return f.isReady(); }, 1min);
    EXPECT_TRUE(f.isReady());
    if (!f.isReady()) return {};
    return f.value();
  }

  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  std::shared_ptr<http::FakeHttpAdapter> plain = http::FakeHttpAdapter::create(executor);
  std::shared_ptr<http::FakeHttpAdapter> pinned = http::FakeHttpAdapter::create(executor);
  std::shared_ptr<NopayClock> nopayClock = std::make_shared<NopayClock>(NopayClock::sourcesOf(clock));
  time::MonoTime started{};
};

TEST_F(NopayApiRaceTest, TheFirstHealthyProbeWinsAndLaterOnesAreNotRecorded) {
  plain->on("GET", healthOf(kPrimary), healthy().after(900ms));
  plain->on("GET", healthOf(kFallback), healthy().after(300ms));
  plain->on("GET", healthOf(kMirror), FakeReply::json(503, {{"status", "error"}}).after(100ms));

  const NopayRaceResult r = raceOf({kPrimary, kFallback, kMirror});
  ASSERT_TRUE(r.base.has_value());
  EXPECT_EQ(*r.base, kFallback);
  EXPECT_EQ(r.ms, 300);
  ASSERT_EQ(r.attempts.size(), 2u);
  EXPECT_EQ(r.attempts[0], (NopayRaceAttempt{NopayVia::mirror, false, 100, "http_5xx"}));
  EXPECT_EQ(r.attempts[1], (NopayRaceAttempt{NopayVia::fallback, true, 300, std::nullopt}));
  // Every probe went out at once with the health request's header.
  ASSERT_EQ(plain->requests().size(), 3u);
  for (const http::FakeRequest& request : plain->requests()) {
    EXPECT_EQ(request.sentAt, started);
    EXPECT_EQ(request.headers.value("Accept"), "application/json");
    EXPECT_EQ(request.options->receiveTimeout, NopayApiRace::kProbeTimeout);
  }
  // The primary's probe runs to its own end and changes nothing.
  executor.advance(2s);
  EXPECT_EQ(plain->inFlight(), 0u);
}

TEST_F(NopayApiRaceTest, WithoutAHealthyBaseTheRaceEndsWhenTheLastProbeDoes) {
  plain->on("GET", healthOf(kPrimary), silent());
  plain->on("GET", healthOf(kFallback), silent());
  pinned->on("GET", healthOf(kDoor), silent());
  const NopayRaceResult timedOut = raceOf({kPrimary, kFallback, kDoor});
  EXPECT_FALSE(timedOut.base.has_value());
  EXPECT_EQ(timedOut.ms, 5000);
  ASSERT_EQ(timedOut.attempts.size(), 3u);
  for (const NopayRaceAttempt& a : timedOut.attempts) EXPECT_EQ(a.errCode, "timeout");
  EXPECT_TRUE(timedOut.allTimedOut());
  EXPECT_EQ(timedOut.eventProps()["winner"], "none");

  plain->clearRequests();
  plain->on("GET", healthOf(kFallback),
            FakeReply::failure(http::FailureKind::connectionError, http::FailureCause::socket, "connect failed",
                               ECONNREFUSED)
                .after(20ms));
  const NopayRaceResult oneRefused = raceOf({kPrimary, kFallback});
  EXPECT_FALSE(oneRefused.base.has_value());
  ASSERT_EQ(oneRefused.attempts.size(), 2u);
  EXPECT_EQ(oneRefused.attempts[0], (NopayRaceAttempt{NopayVia::fallback, false, 20, "refused"}));
  EXPECT_EQ(oneRefused.attempts[1].errCode, "timeout");
  EXPECT_FALSE(oneRefused.allTimedOut());
}

TEST_F(NopayApiRaceTest, OnlyStatus200WithASuccessEnvelopeIsHealthy) {
  struct Case {
    const char* what;
    FakeReply reply;
    bool ok;
    std::optional<std::string> errCode;
  };
  const Case cases[] = {
      {"200 success", healthy(), true, std::nullopt},
      {"200 ok", FakeReply::json(200, {{"status", "ok"}}), false, "refused"},
      {"204 success", FakeReply::json(204, {{"status", "success"}}), false, "refused"},
      {"200 text", FakeReply::text(200, "fine"), false, "refused"},
      {"404", FakeReply::json(404, {{"status", "error"}}), false, "refused"},
      {"502", FakeReply::text(502, "Bad gateway"), false, "http_5xx"},
      {"host lookup", FakeReply::failure(http::FailureKind::connectionError, http::FailureCause::hostLookup), false,
       "dns"},
      {"bad certificate", FakeReply::failure(http::FailureKind::badCertificate, http::FailureCause::tlsHandshake),
       false, "tls"},
      {"reset", FakeReply::failure(http::FailureKind::other, http::FailureCause::socket, "Recv failure", ECONNRESET),
       false, "refused"},
  };
  for (const Case& c : cases) {
    plain->on("GET", healthOf(kPrimary), c.reply);
    const NopayRaceResult r = raceOf({kPrimary});
    EXPECT_EQ(r.base.has_value(), c.ok) << c.what;
    ASSERT_EQ(r.attempts.size(), 1u) << c.what;
    EXPECT_EQ(r.attempts[0].ok, c.ok) << c.what;
    EXPECT_EQ(r.attempts[0].errCode, c.errCode) << c.what;
  }
}

TEST_F(NopayApiRaceTest, ADoorWhoseKeyDoesNotMatchItsPinIsATlsAttempt) {
  pinned->on("GET", healthOf(kDoor), FakeReply::failure(http::FailureKind::badCertificate,
                                                        http::FailureCause::tlsHandshake, "public key does not match"));
  plain->on("GET", healthOf(kDoor), healthy());  // never asked: a pinned door has no other way in
  const NopayRaceResult r = raceOf({kDoor});
  EXPECT_FALSE(r.base.has_value());
  ASSERT_EQ(r.attempts.size(), 1u);
  EXPECT_EQ(r.attempts[0].errCode, "tls");
  EXPECT_TRUE(plain->requests().empty());
}

TEST_F(NopayApiRaceTest, TheHoldWaitCountsInTheProbesSixSecondBound) {
  plain->on("GET", healthOf(kPrimary), healthy());
  auto never = std::make_shared<async::Completer<void>>(executor);
  const NopayRaceResult r = raceOf({kPrimary}, [never](const std::string&) { return never->future(); });
  EXPECT_FALSE(r.base.has_value());
  ASSERT_EQ(r.attempts.size(), 1u);
  EXPECT_EQ(r.attempts[0], (NopayRaceAttempt{NopayVia::primary, false, 6000, "timeout"}));
  never->complete();
  executor.runUntilIdle();
}

TEST_F(NopayApiRaceTest, AnEmptyListAnswersAtOnce) {
  NopayApiRace race(makeTransport(), nopayClock);
  async::Future<NopayRaceResult> f = race.run({});
  ASSERT_TRUE(f.isReady());
  EXPECT_FALSE(f.value().base.has_value());
  EXPECT_TRUE(f.value().attempts.empty());
  EXPECT_EQ(f.value().ms, 0);
  EXPECT_FALSE(f.value().allTimedOut());
}

TEST(NopayRaceResultTest, EventPropertiesListTheFirstEightAttempts) {
  NopayRaceResult r;
  r.base = kDoor;
  r.ms = 812;
  for (int i = 0; i < 11; ++i) r.attempts.push_back({NopayVia::mirror, false, 100 + i, "timeout"});
  r.attempts[0] = {NopayVia::primary, true, 40, std::nullopt};
  const json::Json props = r.eventProps();
  EXPECT_EQ(props.dump(), json::Json::parse(R"({"winner":"door","ms":812,"tried":[)"
                                            R"({"via":"primary","ok":true,"ms":40},)"
                                            R"({"via":"mirror","ok":false,"ms":101,"err_code":"timeout"},)"
                                            R"({"via":"mirror","ok":false,"ms":102,"err_code":"timeout"},)"
                                            R"({"via":"mirror","ok":false,"ms":103,"err_code":"timeout"},)"
                                            R"({"via":"mirror","ok":false,"ms":104,"err_code":"timeout"},)"
                                            R"({"via":"mirror","ok":false,"ms":105,"err_code":"timeout"},)"
                                            R"({"via":"mirror","ok":false,"ms":106,"err_code":"timeout"},)"
                                            R"({"via":"mirror","ok":false,"ms":107,"err_code":"timeout"}]})")
                              .dump());
}

}  // namespace
}  // namespace korvel::app
