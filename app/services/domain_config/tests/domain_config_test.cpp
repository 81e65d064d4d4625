#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/services/api_base/api_endpoint.h"
#include "app/services/domain_config/domain_config.h"
#include "app/services/domain_config/domain_config_envelope.h"
#include "app/services/domain_config/tests/signed_envelope.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "testing/support/source_root.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using testing::entry;
using testing::envelopeOf;
using testing::payloadOf;
using toolkit::async::Completer;
using toolkit::async::Future;
using Strings = std::vector<std::string>;

const std::string kPrimary = "https://api.korvelvpn.test/api";
const std::string kFallback = "https://api.korvel-backup.test/api";

std::string repeated(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::string replyOf(const json::Json& envelope) { return json::Json{{"status", "success"}, {"data", envelope}}.dump(); }

json::Json envelopeWithVersion(std::int64_t version, const std::string& apiHost = "extra.korvel.test") {
  return envelopeOf(payloadOf(version, {entry(apiHost, "api", "active", 1)}));
}

// Answers each URL from a table on the executor; a URL without an answer gives none.
class ScriptedFetch {
 public:
  explicit ScriptedFetch(toolkit::async::Executor& executor) : _executor(executor) {}
  DomainConfigFetch function() {
    return [this](std::string url) {
      asked.push_back(url);
      Completer<std::optional<std::string>> done(_executor);
      auto it = replies.find(url);
      std::optional<std::string> reply = it == replies.end() ? std::nullopt : std::optional<std::string>(it->second);
      _executor.postAfter(100ms, [done, reply] { done.complete(reply); });
      return done.future();
    };
  }
  std::map<std::string, std::string> replies;
  Strings asked;

 private:
  toolkit::async::Executor& _executor;
};

class DomainConfigTest : public testing::AppLoopTest {
 protected:
  DomainConfigTest() {
    ApiEndpointContext endpoint;
    endpoint.executor = &executor;
    endpoint.domainConfig = DomainConfig::bases();
    ApiEndpoint::setContext(std::move(endpoint));
    newWorld();
  }
  ~DomainConfigTest() override {
    DomainConfig::setContext({});
    ApiEndpoint::setContext({});
  }

  void newWorld() {
    DomainConfigContext c;
    c.executor = &executor;
    c.keys = testing::testKeys();
    c.fetch = fetch.function();
    c.bases = [] { return Strings{kPrimary, kFallback}; };
    DomainConfig::setContext(std::move(c));
  }

  void serve(const std::string& base, const json::Json& envelope) {
    fetch.replies[base + "/domain-config"] = replyOf(envelope);
  }
  std::optional<std::string> cached() {
    return await(Preferences::getInstance())->getString(DomainConfig::kPreferenceKey);
  }
  void cache(const std::string& text) {
    await(await(Preferences::getInstance())->setString(std::string(DomainConfig::kPreferenceKey), text));
  }
  std::optional<std::int64_t> heldVersion() {
    auto d = DomainConfig::document();
    return d ? std::optional<std::int64_t>(d->version) : std::nullopt;
  }

  ScriptedFetch fetch{executor};
};

TEST_F(DomainConfigTest, ARefreshAdoptsTheFirstVerifiedDocumentAndCachesItsEnvelope) {
  const json::Json envelope = envelopeWithVersion(3);
  fetch.replies[kPrimary + "/domain-config"] = "{\"status\":\"error\"}";
  serve(kFallback, envelope);
  await(DomainConfig::refresh());

  EXPECT_EQ(fetch.asked, (Strings{kPrimary + "/domain-config", kFallback + "/domain-config"}));
  EXPECT_EQ(heldVersion(), 3);
  EXPECT_EQ(DomainConfig::lastVerifiedAt(), executor.clock().now());
  ASSERT_TRUE(cached());
  EXPECT_EQ(json::Json::parse(*cached()), envelope);
}

TEST_F(DomainConfigTest, AnOlderOrEqualVersionIsRefusedAndANewerOneAdopted) {
  serve(kPrimary, envelopeWithVersion(7, "seven.korvel.test"));
  await(DomainConfig::refresh());
  ASSERT_EQ(heldVersion(), 7);
  const std::string cachedSeven = cached().value();

  struct Step {
    std::int64_t version;
    std::int64_t held;
  };
  for (const Step step : {Step{6, 7}, Step{7, 7}, Step{8, 8}}) {
    serve(kPrimary, envelopeWithVersion(step.version, "other.korvel.test"));
    executor.advance(DomainConfig::kRefreshInterval);
    await(DomainConfig::refresh());
    EXPECT_EQ(heldVersion(), step.held) << step.version;
    EXPECT_EQ(DomainConfig::lastVerifiedAt(), executor.clock().now()) << "a verified document counts as a refresh";
    if (step.held == 7) {
      EXPECT_EQ(cached(), cachedSeven);
    }
  }
  EXPECT_EQ(DomainConfig::apiBases(), (Strings{"https://other.korvel.test/api"}));
}

TEST_F(DomainConfigTest, AVerifiedRefreshHoldsForSixHoursAndAFailedOneIsRetriedAtOnce) {
  await(DomainConfig::refresh());
  EXPECT_EQ(fetch.asked.size(), 2u) << "both bases asked, nothing verified";
  EXPECT_FALSE(DomainConfig::lastVerifiedAt());

  serve(kPrimary, envelopeWithVersion(7));
  await(DomainConfig::refresh());
  EXPECT_EQ(fetch.asked.size(), 3u);

  executor.advance(DomainConfig::kRefreshInterval - 1s);
  await(DomainConfig::refresh());
  EXPECT_EQ(fetch.asked.size(), 3u);
  executor.advance(1s);
  await(DomainConfig::refresh());
  EXPECT_EQ(fetch.asked.size(), 4u);
}

TEST_F(DomainConfigTest, OneRefreshRunsAtATime) {
  serve(kPrimary, envelopeWithVersion(2));
  Future<void> first = DomainConfig::refresh();
  Future<void> second = DomainConfig::refresh();
  await(first);
  await(second);
  EXPECT_EQ(fetch.asked.size(), 1u);
}

TEST_F(DomainConfigTest, BadDocumentsFromABaseMoveOnToTheNext) {
  json::Json forged = envelopeWithVersion(9);
  forged["key_id"] = "unknown";
  fetch.replies[kPrimary + "/domain-config"] = replyOf(forged);
  serve(kFallback, envelopeWithVersion(4));
  await(DomainConfig::refresh());
  EXPECT_EQ(heldVersion(), 4);
}

TEST_F(DomainConfigTest, RestoreBringsBackAVerifiedCacheOnly) {
  struct Case {
    const char* name;
    std::optional<std::string> cachedText;
    std::optional<std::int64_t> held;
  };
  json::Json tampered = envelopeWithVersion(5);
  tampered["payload"] = envelopeWithVersion(6)["payload"];
  const Case cases[] = {
      {"good", envelopeWithVersion(5).dump(), 5},
      {"nothing cached", std::nullopt, std::nullopt},
      {"corrupt", "{not json", std::nullopt},
      {"not an object", "[1]", std::nullopt},
      {"tampered", tampered.dump(), std::nullopt},
      {"bad base64", R"({"algorithm":"ed25519","key_id":"test-key-1","payload":"!!","signature":"!!"})", std::nullopt},
  };
  for (const Case& c : cases) {
    Preferences::setStorage(nullptr);
    newWorld();
    if (c.cachedText) cache(*c.cachedText);
    await(DomainConfig::restore());
    EXPECT_EQ(heldVersion(), c.held) << c.name;
  }
}

TEST_F(DomainConfigTest, RestoreRunsOnceAndARefreshAwaitsIt) {
  cache(envelopeWithVersion(5).dump());
  serve(kPrimary, envelopeWithVersion(4));
  await(DomainConfig::refresh());
  EXPECT_EQ(heldVersion(), 5) << "the restored version stays: 4 is older";
  EXPECT_EQ(json::Json::parse(cached().value()), envelopeWithVersion(5));

  cache(envelopeWithVersion(9).dump());
  await(DomainConfig::restore());
  EXPECT_EQ(heldVersion(), 5) << "once per process";
}

TEST_F(DomainConfigTest, ACachedEnvelopeFromAnotherKeyIsIgnored) {
  DomainConfigContext c = DomainConfig::context();
  c.keys = {{"test-key-1", crypto::base64Encode(
                               crypto::Ed25519KeyPair::fromSeed(crypto::asBytes("another-key-of-32-bytes-00000000")).publicKey())}};
  DomainConfig::setContext(std::move(c));
  cache(envelopeWithVersion(5).dump());
  await(DomainConfig::restore());
  EXPECT_FALSE(DomainConfig::document());
}

TEST_F(DomainConfigTest, ByDefaultTheCurrentBaseThenEveryCandidateIsAsked) {
  DomainConfigContext c = DomainConfig::context();
  c.bases = nullptr;
  DomainConfig::setContext(std::move(c));
  await(DomainConfig::refresh());
  Strings expected;
  for (const std::string& base : ApiEndpoint::candidates()) expected.push_back(base + "/domain-config");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(expected.front(), ApiEndpoint::current() + "/domain-config");
  EXPECT_EQ(fetch.asked, expected);
}

TEST_F(DomainConfigTest, ApiEndpointRacesTheAnnouncedBasesWithBlockedHostsLast) {
  const Strings builtIn = ApiEndpoint::candidates();
  ASSERT_EQ(builtIn.front(), kPrimary);
  serve(kPrimary, envelopeOf(payloadOf(1, {entry("api.korvelvpn.test", "api", "blocked_ru"),
                                           entry("extra.korvel.test", "api", "active", 5),
                                           entry("mirror2.korvel.test", "site_mirror", "active", 9),
                                           entry("parked.korvel.test", "api", "standby")})));
  await(DomainConfig::refresh());
  EXPECT_EQ(DomainConfig::bases()->apiBases(),
            (Strings{"https://extra.korvel.test/api", "https://mirror2.korvel.test/__api/api",
                     "https://api.korvelvpn.test/api"}));
  Strings expected(builtIn.begin() + 1, builtIn.end());
  expected.insert(expected.end(), {"https://extra.korvel.test/api", "https://mirror2.korvel.test/__api/api", kPrimary});
  EXPECT_EQ(ApiEndpoint::candidates(), expected);
}

// ---- the default fetch, over ApiEndpoint's transport ----

class DomainConfigFetchTest : public testing::AppLoopTest {
 protected:
  DomainConfigFetchTest() {
    ApiEndpointContext c;
    c.executor = &executor;
    c.makeTransport = [this](toolkit::async::Executor&) -> TransportPtr {
      return fake->transport();
    };
    ApiEndpoint::setContext(std::move(c));
    DomainConfigContext d;
    d.executor = &executor;
    d.keys = testing::testKeys();
    DomainConfig::setContext(std::move(d));
  }
  ~DomainConfigFetchTest() override {
    DomainConfig::setContext({});
    ApiEndpoint::setContext({});
  }
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
};

TEST_F(DomainConfigFetchTest, TakesOnlyStatus200RepliesOfOneTo262144Characters) {
  const std::string url = kPrimary + "/domain-config";
  struct Case {
    const char* name;
    http::FakeReply reply;
    bool taken;
  };
  std::string longest(DomainConfig::kMaxReplyLength, 'x');
  Case cases[] = {
      {"ok", http::FakeReply::text(200, "{}"), true},
      {"longest", http::FakeReply::text(200, longest), true},
      {"one too long", http::FakeReply::text(200, longest + "x"), false},
      {"empty", http::FakeReply::text(200, ""), false},
      // Characters are counted as UTF-16 units: one per two-byte letter, two per emoji.
      {"longest in two-byte letters", http::FakeReply::text(200, repeated("\u00e9", DomainConfig::kMaxReplyLength)), true},
      {"too long in emoji", http::FakeReply::text(200, repeated("\U0001F600", DomainConfig::kMaxReplyLength / 2 + 1)), false},
      {"other success", http::FakeReply::text(203, "{}"), false},
      {"redirect", http::FakeReply::text(302, "{}", {{"Location", kFallback + "/domain-config"}}), false},
      {"server error", http::FakeReply::text(500, "{}"), false},
      {"refused", http::FakeReply::failure(http::FailureKind::connectionError, http::FailureCause::socket), false},
  };
  for (Case& c : cases) {
    fake->once("GET", url, std::move(c.reply));
    const int closesBefore = fake->transportForcedCloses();
    const std::optional<std::string> text = await(fetchDomainConfigText(url));
    EXPECT_EQ(text.has_value(), c.taken) << c.name;
    EXPECT_EQ(fake->transportForcedCloses(), closesBefore + 1) << c.name;
  }
  EXPECT_EQ(fake->requestCount("GET", kFallback + "/domain-config"), 0u) << "redirects are not followed";
  const http::RequestOptions& sent = *fake->requests().back().options;
  EXPECT_EQ(sent.connectTimeout, 6s);
  EXPECT_EQ(sent.sendTimeout, 6s);
  EXPECT_EQ(sent.receiveTimeout, 6s);
  EXPECT_EQ(sent.totalTimeout, 6s);
  EXPECT_FALSE(sent.followRedirects);
}

TEST_F(DomainConfigFetchTest, ARefreshOverTheTransportAdoptsTheSignedReply) {
  fake->on("GET", kPrimary + "/domain-config", http::FakeReply::json(200, json::Json{{"data", envelopeWithVersion(2)}}));
  await(DomainConfig::refresh());
  EXPECT_EQ(DomainConfig::apiBases(), (Strings{"https://extra.korvel.test/api"}));
}

// The local test backend serves this fixture; it must verify with the build's key.
TEST(DomainConfigFixtureTest, TheBackendFixtureIsSignedWithTheBuiltInKey) {
  const std::filesystem::path fixture = korvel::testing::sourceRoot() / "testing/backend/fixtures/domain_config.json";
  std::ifstream in(fixture);
  ASSERT_TRUE(in) << fixture;
  std::stringstream text;
  text << in.rdbuf();
  const std::optional<json::Json> envelope = envelopeFromReply(text.str());
  ASSERT_TRUE(envelope);
  const std::optional<DomainConfigDocument> document = verifyEnvelope(*envelope, builtInDomainConfigKeys());
  ASSERT_TRUE(document);
  EXPECT_GE(document->version, 1);
  EXPECT_FALSE(document->entries.empty());
}

}  // namespace
}  // namespace korvel::app
