#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api_base/api_bases.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using toolkit::async::Future;

const std::string kPrimary = "https://api.korvelvpn.test/api";
const std::string kFallback = "https://api.korvel-backup.test/api";
const std::string kMirror = "https://korvel-mirror.test/__api/api";
const std::string kRu = "https://ru.korvel-mirror.test/__api/api";
const std::string kDoor = "https://door7.korvel-mirror.test/__api/api";

http::FakeReply healthy(time::Duration after) {
  return http::FakeReply::json(200, json::Json{{"status", "success"}}).after(after);
}
http::FakeReply refused(time::Duration after) {
  return http::FakeReply::failure(http::FailureKind::connectionError, http::FailureCause::socket).after(after);
}

class ApiEndpointTest : public testing::AppLoopTest {
 protected:
  ApiEndpointTest() { newWorld(); }
  ~ApiEndpointTest() override { ApiEndpoint::setContext({}); }

  void newWorld(DoorProvider regularDoors = nullptr, DoorProvider allDoors = nullptr) {
    ApiEndpointContext c;
    c.executor = &executor;
    c.makeTransport = [this](toolkit::async::Executor&) -> TransportPtr {
      return fake->transport();
    };
    c.regularDoors = std::move(regularDoors);
    c.allDoors = std::move(allDoors);
    ApiEndpoint::setContext(std::move(c));
  }

  void answer(const std::string& base, http::FakeReply reply) { fake->on("GET", base + "/health", std::move(reply)); }
  std::size_t probesOf(const std::string& base) const { return fake->requestCount("GET", base + "/health"); }

  std::optional<std::string> stored() {
    std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
    return prefs->getString(ApiEndpoint::kPreferenceKey);
  }
  void store(const std::string& value) {
    std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
    await(prefs->setString(std::string(ApiEndpoint::kPreferenceKey), value));
  }

  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
};

TEST_F(ApiEndpointTest, BuiltInCandidatesComeInTableOrder) {
  const std::vector<std::string> expected = {
      kPrimary,
      kFallback,
      kMirror,
      "https://ru.korvel-mirror.test/__api/api",
      "https://ru.korvel-backup.test/api",
      "https://ru1.korvel-mirror.test/__api/api",
      "https://ru1.korvel-backup.test/api",
      "https://ru2.korvel-mirror.test/__api/api",
      "https://ru2.korvel-backup.test/api",
      "https://ru3.korvel-mirror.test/__api/api",
      "https://ru3.korvel-backup.test/api",
  };
  EXPECT_EQ(ApiEndpoint::candidates(), expected);
  EXPECT_EQ(ApiEndpoint::current(), kPrimary);
  EXPECT_EQ(ApiEndpoint::hosts()[1], "api.korvel-backup.test");
}

TEST_F(ApiEndpointTest, MatchesRewritesAndClassifiesUrlsUnderKnownBases) {
  newWorld([] { return std::vector<std::string>{kDoor + "/"}; });
  struct Case {
    std::string url;
    std::optional<std::string> base;
    std::string origin;
  };
  const std::vector<Case> cases = {
      {kPrimary, kPrimary, "primary"},
      {kPrimary + "/account/info?x=1", kPrimary, "primary"},
      {"https://API.korvelvpn.test:443/api/health", kPrimary, "primary"},
      {kPrimary + "x/health", std::nullopt, "other"},
      {"https://user@api.korvelvpn.test/api/health", std::nullopt, "other"},
      {"https://api.korvelvpn.test:8443/api/health", std::nullopt, "other"},
      {"http://api.korvelvpn.test/api/health", std::nullopt, "other"},
      {kFallback + "/health", kFallback, "fallback"},
      {kMirror + "/health", kMirror, "mirror"},
      {kRu + "/health", kRu, "ru_mirror"},
      {kDoor + "/health", kDoor, "door"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApiEndpoint::matchingBase(c.url), c.base) << c.url;
    EXPECT_EQ(ApiEndpoint::originClass(c.url), c.origin) << c.url;
  }
  EXPECT_EQ(ApiEndpoint::replaceBase(kPrimary + "/account/info?a=1#f", kPrimary, kMirror),
            kMirror + "/account/info?a=1#f");
  EXPECT_EQ(ApiEndpoint::replaceBase(kMirror + "/health", kMirror, "https://127.0.0.1:8443/api"),
            "https://127.0.0.1:8443/api/health");
}

// A domain configuration that announces bases and marks some hosts blocked.
class FakeDomainConfig final : public DomainConfigBases {
 public:
  FakeDomainConfig(std::vector<std::string> bases, std::vector<std::string> blockedHosts)
      : _bases(std::move(bases)), _blocked(std::move(blockedHosts)) {}
  std::vector<std::string> apiBases() const override { return _bases; }
  std::vector<std::string> demoteBlocked(std::vector<std::string> bases) const override {
    std::stable_partition(bases.begin(), bases.end(), [this](const std::string& b) {
      return std::find(_blocked.begin(), _blocked.end(), hostOf(b)) == _blocked.end();
    });
    return bases;
  }

 private:
  std::vector<std::string> _bases;
  std::vector<std::string> _blocked;
};

TEST_F(ApiEndpointTest, AnnouncedBasesAndDoorsJoinTheCandidatesAndBlockedHostsGoLast) {
  const std::string announced = "https://edge.korvel-cdn.test/api";
  const std::string blocked = "https://blocked.korvel-cdn.test/api";
  const std::string allDoor = "https://door9.korvel-backup.test/__api/api";
  ApiEndpointContext c;
  c.executor = &executor;
  c.domainConfig = std::make_shared<FakeDomainConfig>(
      std::vector<std::string>{blocked + "//", announced, kPrimary}, std::vector<std::string>{"blocked.korvel-cdn.test",
                                                                                              "api.korvelvpn.test"});
  c.regularDoors = [] { return std::vector<std::string>{kDoor, kDoor}; };
  c.allDoors = [&] { return std::vector<std::string>{kDoor, allDoor}; };
  ApiEndpoint::setContext(std::move(c));

  const std::vector<std::string> list = ApiEndpoint::candidates();
  ASSERT_EQ(list.size(), 14u);
  EXPECT_EQ(list[0], kFallback);
  EXPECT_EQ(list[10], announced);
  EXPECT_EQ(list[11], kDoor);
  EXPECT_EQ(list[12], kPrimary);
  EXPECT_EQ(list[13], blocked);
  EXPECT_EQ(ApiEndpoint::emergencyDoors(), (std::vector<std::string>{kDoor, allDoor}));
  EXPECT_EQ(ApiEndpoint::knownBases().back(), allDoor);
  EXPECT_EQ(ApiEndpoint::originClass(announced + "/health"), "door");
  EXPECT_EQ(ApiEndpoint::allKnownHosts().back(), "door9.korvel-backup.test");
}

TEST_F(ApiEndpointTest, AProbeIsHealthyOnlyForStatus200WithASuccessObject) {
  struct Case {
    const char* name;
    http::FakeReply reply;
    bool healthy;
  };
  std::vector<Case> cases;
  cases.push_back({"success", healthy(1ms), true});
  cases.push_back({"error status in the body", http::FakeReply::json(200, json::Json{{"status", "error"}}), false});
  cases.push_back({"status not a text", http::FakeReply::json(200, json::Json{{"status", true}}), false});
  cases.push_back({"a JSON list", http::FakeReply::json(200, json::Json::array({"success"})), false});
  cases.push_back({"plain text", http::FakeReply::text(200, "success"), false});
  cases.push_back({"another 2xx", http::FakeReply::json(204, json::Json{{"status", "success"}}), false});
  cases.push_back({"server error", http::FakeReply::json(503, json::Json{{"status", "success"}}), false});
  cases.push_back({"redirect", http::FakeReply::text(302, "", {{"location", kFallback + "/health"}}), false});
  cases.push_back({"connect time-out", http::FakeReply::failure(http::FailureKind::connectTimeout), false});
  cases.push_back({"bad certificate", http::FakeReply::failure(http::FailureKind::badCertificate), false});
  for (Case& c : cases) {
    fake->on("GET", kPrimary + "/health", std::move(c.reply));
    EXPECT_EQ(await(ApiEndpoint::currentEndpointReachable()), c.healthy) << c.name;
  }
  const http::FakeRequest& probe = fake->requests().back();
  EXPECT_FALSE(probe.options->followRedirects);
  EXPECT_EQ(probe.options->connectTimeout, 5s);
  EXPECT_EQ(probe.options->sendTimeout, 5s);
  EXPECT_EQ(probe.options->receiveTimeout, 5s);
  EXPECT_EQ(probe.options->totalTimeout, 5s);
}

struct RaceCase {
  const char* name;
  std::map<std::string, time::Duration> healthyAfter;
  std::map<std::string, time::Duration> refusedAfter;
  std::string winner;
  time::Duration decidedAt;
};

TEST_F(ApiEndpointTest, TheRaceWaitsForHigherPriorityBasesForTheWindow) {
  const std::vector<RaceCase> cases = {
      {"primary within the window beats a faster fallback", {{kPrimary, 200ms}, {kFallback, 20ms}}, {}, kPrimary, 200ms},
      {"primary too slow: fallback once the window closes", {{kPrimary, 400ms}, {kFallback, 20ms}}, {}, kFallback, 250ms},
      {"primary failed: fallback at once", {{kFallback, 20ms}}, {{kPrimary, 10ms}}, kFallback, 20ms},
      {"primary and fallback failed: mirror", {{kMirror, 30ms}, {kRu, 5ms}}, {{kPrimary, 10ms}, {kFallback, 10ms}},
       kMirror, 30ms},
      {"after the window the first in order that answered wins", {{kPrimary, 900ms}, {kMirror, 100ms}, {kRu, 50ms}},
       {}, kMirror, 250ms},
      {"nothing healthy: the current base stays", {}, {{kPrimary, 10ms}}, kPrimary, 10ms},
  };
  for (const RaceCase& c : cases) {
    fake = http::FakeHttpAdapter::create(executor);
    Preferences::setStorage(nullptr);  // no base remembered from the case before
    // Every base not named answers 404 at once: unhealthy.
    for (const auto& [base, after] : c.healthyAfter) answer(base, healthy(after));
    for (const auto& [base, after] : c.refusedAfter) answer(base, refused(after));
    newWorld();
    await(ApiEndpoint::restore());
    const time::MonoTime start = clock.now();
    EXPECT_EQ(await(ApiEndpoint::select()), c.winner) << c.name;
    EXPECT_EQ(clock.now() - start, c.decidedAt) << c.name;
    EXPECT_TRUE(ApiEndpoint::selected()) << c.name;
    executor.advanceUntil([] { return false; }, 10s);
    if (c.winner != kPrimary) {
      EXPECT_EQ(stored(), c.winner) << c.name;
    }
  }
}

TEST_F(ApiEndpointTest, WithNoHealthyCandidateTheDoorsAreRaced) {
  fake->setHandler([](const http::FakeRequest&) { return http::FakeReply::text(503, "down"); });
  answer(kDoor, healthy(10ms));
  newWorld(nullptr, [] { return std::vector<std::string>{kDoor}; });
  EXPECT_EQ(await(ApiEndpoint::select()), kDoor);
  EXPECT_EQ(ApiEndpoint::originClass(kDoor + "/health"), "door");
}

TEST_F(ApiEndpointTest, ARememberedBaseIsTrustedWhenItsOneProbeAnswers) {
  answer(kPrimary, healthy(10ms));
  answer(kMirror, healthy(10ms));
  store(kMirror + "/");
  newWorld();
  await(ApiEndpoint::restore());
  EXPECT_EQ(ApiEndpoint::current(), kMirror);
  Future<std::string> first = ApiEndpoint::ready();
  Future<std::string> second = ApiEndpoint::ready();
  EXPECT_EQ(await(first), kMirror);
  EXPECT_EQ(await(second), kMirror);
  EXPECT_TRUE(ApiEndpoint::selected());
  EXPECT_EQ(probesOf(kMirror), 1u);
  EXPECT_EQ(probesOf(kPrimary), 0u);
  await(ApiEndpoint::warmUp());
  EXPECT_EQ(probesOf(kMirror), 1u);
}

TEST_F(ApiEndpointTest, AnUnknownRememberedBaseIsIgnored) {
  store("https://elsewhere.test/api");
  newWorld();
  await(ApiEndpoint::restore());
  EXPECT_EQ(ApiEndpoint::current(), kPrimary);
}

TEST_F(ApiEndpointTest, ARememberedBaseThatStoppedAnsweringGivesWayToTheRace) {
  answer(kPrimary, healthy(30ms));
  answer(kMirror, refused(5ms));
  store(kMirror);
  newWorld();
  EXPECT_EQ(await(ApiEndpoint::ready()), kPrimary);
  executor.advanceUntil([] { return false; }, 1s);
  EXPECT_EQ(stored(), kPrimary);
}

TEST_F(ApiEndpointTest, FailoverMovesToAHealthyBaseRemembersItAndBlocksTheFailedOne) {
  answer(kPrimary, healthy(10ms));
  answer(kFallback, healthy(10ms));
  EXPECT_EQ(await(ApiEndpoint::select()), kPrimary);

  fake->on("GET", kPrimary + "/health", refused(5ms));
  Future<std::optional<std::string>> a = ApiEndpoint::switchAfterFailure(kPrimary);
  Future<std::optional<std::string>> b = ApiEndpoint::switchAfterFailure(kPrimary);
  EXPECT_TRUE(a == b);
  EXPECT_EQ(await(a), kFallback);
  EXPECT_EQ(ApiEndpoint::current(), kFallback);
  ASSERT_TRUE(ApiEndpoint::failedUntil(kPrimary));
  EXPECT_EQ(*ApiEndpoint::failedUntil(kPrimary) - clock.wallNow(), 900s - 10ms);
  executor.advanceUntil([] { return false; }, 1s);
  EXPECT_EQ(stored(), kFallback);

  // A second failure report of the old base, no longer current: no probing.
  fake->clearRequests();
  EXPECT_EQ(await(ApiEndpoint::switchAfterFailure(kPrimary)), kFallback);
  EXPECT_TRUE(fake->requests().empty());
  // A URL under no known base is not failed over.
  EXPECT_EQ(await(ApiEndpoint::switchAfterFailure("https://elsewhere.test/api")), std::nullopt);

  // The next process starts on the remembered base.
  newWorld();
  EXPECT_EQ(await(ApiEndpoint::ready()), kFallback);
}

TEST_F(ApiEndpointTest, LostFailoverRacesBackOffUpTo300Seconds) {
  // Nothing answers healthy: every race is lost.
  fake->setHandler([](const http::FakeRequest&) { return http::FakeReply::text(502, "bad gateway"); });
  EXPECT_EQ(await(ApiEndpoint::select()), kPrimary);
  for (time::Duration block : {60s, 120s, 240s, 300s, 300s}) {
    EXPECT_EQ(await(ApiEndpoint::switchAfterFailure(kPrimary)), std::nullopt);
    EXPECT_TRUE(ApiEndpoint::raceBlocked());
    fake->clearRequests();
    // While blocked, a failover gives up without probing.
    EXPECT_EQ(await(ApiEndpoint::switchAfterFailure(kPrimary)), std::nullopt);
    EXPECT_TRUE(fake->requests().empty());
    clock.advance(block - 1ms);
    EXPECT_TRUE(ApiEndpoint::raceBlocked()) << block.count();
    clock.advance(1ms);
    EXPECT_FALSE(ApiEndpoint::raceBlocked()) << block.count();
  }
  EXPECT_EQ(ApiEndpoint::raceFailures(), 5);

  EXPECT_EQ(await(ApiEndpoint::switchAfterFailure(kPrimary)), std::nullopt);
  ApiEndpoint::clearRaceBackoff();
  EXPECT_EQ(ApiEndpoint::raceFailures(), 0);
  EXPECT_FALSE(ApiEndpoint::raceBlocked());

  // A won race clears the back-off too.
  EXPECT_EQ(await(ApiEndpoint::switchAfterFailure(kPrimary)), std::nullopt);
  answer(kMirror, healthy(10ms));
  clock.advance(60s);
  EXPECT_EQ(await(ApiEndpoint::switchAfterFailure(kPrimary)), kMirror);
  EXPECT_EQ(ApiEndpoint::raceFailures(), 0);
}

TEST_F(ApiEndpointTest, RequestsWaitForOneSharedSelectionThenGetTheBaseAtOnce) {
  answer(kPrimary, refused(5ms));
  answer(kFallback, healthy(40ms));
  Future<void> warm = ApiEndpoint::warmUp();
  Future<std::string> a = ApiEndpoint::ready();
  Future<std::string> b = ApiEndpoint::ready();
  EXPECT_EQ(await(a), kFallback);
  EXPECT_EQ(await(b), kFallback);
  settle(warm);
  EXPECT_EQ(probesOf(kFallback), 1u);
  EXPECT_EQ(probesOf(kPrimary), 1u);
  Future<std::string> later = ApiEndpoint::ready();
  EXPECT_TRUE(later.isReady());
  EXPECT_EQ(later.value(), kFallback);
  EXPECT_EQ(probesOf(kFallback), 1u);
}

TEST_F(ApiEndpointTest, WhenEveryCandidateIsDownFailoverTriesTheDoorsWithoutCountingThatRace) {
  fake->setHandler([](const http::FakeRequest&) { return http::FakeReply::text(503, "down"); });
  newWorld(nullptr, [] { return std::vector<std::string>{kDoor}; });
  EXPECT_EQ(await(ApiEndpoint::select()), kPrimary);
  answer(kDoor, healthy(10ms));
  EXPECT_EQ(await(ApiEndpoint::switchAfterFailure(kPrimary)), kDoor);
  EXPECT_EQ(ApiEndpoint::current(), kDoor);
  // The lost race of the candidates counts; the door race that won does not clear it.
  EXPECT_EQ(ApiEndpoint::raceFailures(), 1);
  EXPECT_TRUE(ApiEndpoint::raceBlocked());
}

TEST_F(ApiEndpointTest, AnOwnedSelectionWhoseCallerLeftChangesNothing) {
  answer(kPrimary, refused(5ms));
  answer(kFallback, healthy(100ms));
  bool current = true;
  Future<std::string> owned = ApiEndpoint::select([&current] { return current; });
  executor.advanceUntil([] { return false; }, 50ms);
  current = false;
  EXPECT_EQ(await(owned), kPrimary);
  executor.advanceUntil([] { return false; }, 1s);
  EXPECT_EQ(ApiEndpoint::current(), kPrimary);
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_FALSE(ApiEndpoint::selected());

  current = true;
  EXPECT_EQ(await(ApiEndpoint::select([&current] { return current; })), kFallback);
  executor.advanceUntil([] { return false; }, 1s);
  EXPECT_EQ(stored(), kFallback);
}

TEST_F(ApiEndpointTest, ReachabilityGivesTheCurrentHostWithinItsHeadStart) {
  answer(kPrimary, healthy(400ms));
  answer(kRu, healthy(50ms));
  EXPECT_EQ(await(ApiEndpoint::reachableCandidate()), "api.korvelvpn.test");
  answer(kPrimary, healthy(700ms));
  EXPECT_EQ(await(ApiEndpoint::reachableCandidate()), "ru.korvel-mirror.test");
  EXPECT_TRUE(await(ApiEndpoint::currentEndpointReachable()));
}

TEST_F(ApiEndpointTest, DroppingPooledConnectionsGivesAFreshTransportAndClosesTheOld) {
  http::HttpClient client;
  ApiEndpoint::dropPooledConnections(client);
  EXPECT_EQ(client.adapter(), nullptr);
  ApiEndpoint::configureMirrorHttpClient(client);
  auto old = std::dynamic_pointer_cast<http::FakeTransport>(client.adapter());
  ASSERT_NE(old, nullptr);
  ApiEndpoint::dropPooledConnections(client);
  EXPECT_NE(client.adapter(), old);
  EXPECT_EQ(old->closes(), 1);
}

}  // namespace
}  // namespace korvel::app
