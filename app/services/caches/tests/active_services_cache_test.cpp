#include "app/services/caches/active_services_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/caches/tests/cache_test_world.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using json::Json;
using namespace std::chrono_literals;

const std::string kFile = testing::kSupport + "/active_services_cache.json";
const std::string kConfigFile = testing::kSupport + "/service_configurations_v1.json";
const std::string kItem(ActiveServicesCacheService::kStorageItem);

class ActiveServicesCacheTest : public testing::CacheTestWorld {
 protected:
  ActiveServicesCacheTest() { rebuild(); }

  void rebuild(bool memoryOnly = false) {
    configurations = std::make_unique<ServiceConfigurationCache>(ServiceConfigurationCache::Options{
        .files = files, .folder = [] { return testing::kSupport; }, .memoryOnly = memoryOnly, .clock = &clock});
    cache = std::make_unique<ActiveServicesCacheService>(ActiveServicesCacheService::Options{
        .files = files,
        .storage = storage,
        .folder = [] { return testing::kSupport; },
        .memoryOnly = memoryOnly,
        .clock = &clock,
        .configurations = configurations.get(),
        .session = &session});
  }

  ActiveServicePtr cachedConfiguration() {
    return await(configurations->get("client-1", configured, "wg", false, {}));
  }
  void putConfiguration() { await(configurations->put("client-1", configured, "wg", false, {})); }
  std::optional<CachedActiveServices> cached() { return await(cache->getCached()); }
  static std::vector<std::string> ids(const ActiveServiceList& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s->id());
    return out;
  }

  testing::FakeAccountSession session;
  std::unique_ptr<ServiceConfigurationCache> configurations;
  std::unique_ptr<ActiveServicesCacheService> cache;
  ActiveServicePtr plainService = service("svc-a", "1", {{"location", "Oslo"}, {"protocols", {{{"name", "wg"}}}}});
  ActiveServicePtr secretService = service("svc-b", "1", {{"protocols", {{{"peer", {{"private_key", "k"}}}}}}});
  ActiveServicePtr configured = service("svc-a", "1");
};

TEST(CredentialRuleTest, FindsNonEmptyCredentialMembersAnywhere) {
  struct Case {
    const char* json;
    bool carries;
  };
  const Case cases[] = {
      {R"([{"id":"a","protocols":[{"name":"wg"}]}])", false},
      {R"([{"id":"a","protocols":[{"peer":{"private_key":"k"}}]}])", true},
      {R"({"Config":""})", false},
      {R"({"config":{}})", false},
      {R"({"config":[]})", false},
      {R"({"config":null})", false},
      {R"({"config":{"a":1}})", true},
      {R"({"MyPrivateBits":"x"})", true},
      {R"({"client_secret_v2":"x"})", true},
      {R"({"wg_conf":"x"})", true},
      {R"({"public_key":"x"})", true},
      {R"({"keyring":"x"})", false},
      {R"({"UUID":"x"})", true},
      {R"("private_key")", false},
  };
  for (const Case& c : cases) EXPECT_EQ(carriesCredentials(Json::parse(c.json)), c.carries) << c.json;
}

TEST_F(ActiveServicesCacheTest, EverySavedListIsSealedWhenAKeyExists) {
  for (const auto& list : {ActiveServiceList{plainService}, ActiveServiceList{secretService}}) {
    await(cache->save(list));
    ASSERT_TRUE(files->text(kFile));
    EXPECT_TRUE(CacheSealer::isSealed(*files->text(kFile))) << list[0]->id();
    EXPECT_FALSE(files->exists(kFile + ".tmp"));
    EXPECT_EQ(files->mode(kFile), kOwnerOnly);
    rebuild();
    const auto read = cached();
    ASSERT_TRUE(read);
    EXPECT_EQ(ids(read->services), std::vector<std::string>{list[0]->id()});
    EXPECT_EQ(read->services[0]->toJson(), list[0]->toJson());
  }
}

TEST_F(ActiveServicesCacheTest, WithoutAKeyOnlyListsWithoutCredentialsGoToDiskInPlain) {
  withoutSealingKey();
  await(cache->save({plainService}));
  ASSERT_TRUE(files->text(kFile));
  const Json plain = Json::parse(*files->text(kFile));
  EXPECT_EQ(plain["services"][0], plainService->toJson());
  EXPECT_TRUE(time::parseIso8601(plain["timestamp"].get<std::string>()));

  await(cache->save({secretService}));
  EXPECT_EQ(Json::parse(*files->text(kFile)), plain) << "the previous content stays";
  EXPECT_EQ(ids(*cache->lastKnown()), std::vector<std::string>{"svc-b"});
}

TEST_F(ActiveServicesCacheTest, UnusableFilesGiveNothing) {
  struct Case {
    std::string name;
    std::string text;
    bool logged;
  };
  const Case cases[] = {
      {"timestamp not a time", R"({"timestamp":"yesterday","services":[]})", true},
      {"element not an object", R"({"timestamp":"2026-01-01T00:00:00.000Z","services":[1]})", false},
      {"no services", R"({"timestamp":"2026-01-01T00:00:00.000Z"})", false},
      {"not json", "{", true},
      {"service without id", R"({"timestamp":"2026-01-01T00:00:00.000Z","services":[{}]})", true},
  };
  for (const Case& c : cases) {
    logs.clear();
    files->put(kFile, c.text);
    EXPECT_FALSE(cached()) << c.name;
    EXPECT_EQ(logs.containsFragment("[CACHE] \u26A0\uFE0F Error reading cache: "), c.logged) << c.name;
    EXPECT_EQ(logs.count("CACHE"), c.logged ? 1u : 0u) << c.name;
  }
}

TEST_F(ActiveServicesCacheTest, ASealedFileThatDoesNotOpenFallsBackToSecureStorage) {
  await(cache->save({plainService}));
  loseSealingKey();
  rebuild();
  EXPECT_FALSE(cached());
  await(storage->write(kItem, R"({"timestamp":"2026-01-01T00:00:00.000Z","services":[{"id":"svc-z"}]})"));
  const auto read = cached();
  ASSERT_TRUE(read);
  EXPECT_EQ(ids(read->services), std::vector<std::string>{"svc-z"});
}

TEST_F(ActiveServicesCacheTest, MemoryOnlyKeepsThePlainListInSecureStorage) {
  configureSealer(/*memoryOnly=*/true);
  rebuild(/*memoryOnly=*/true);
  await(cache->save({secretService}));
  EXPECT_TRUE(files->calls().empty());
  ASSERT_TRUE(storage->stored(kItem));
  EXPECT_FALSE(CacheSealer::isSealed(*storage->stored(kItem)));
  const auto read = cached();
  ASSERT_TRUE(read);
  EXPECT_EQ(ids(read->services), std::vector<std::string>{"svc-b"});
}

TEST_F(ActiveServicesCacheTest, LastKnownBelongsToTheAccountRevision) {
  await(cache->save({plainService}));
  ASSERT_TRUE(cache->lastKnownForCurrentAccount());
  session.revision = 2;  // another account signed in
  EXPECT_EQ(cache->lastKnownForCurrentAccount(), nullptr);
  EXPECT_TRUE(cache->lastKnown());

  rebuild();
  await(cache->prime());
  ASSERT_TRUE(cache->lastKnownForCurrentAccount()) << "primed under the revision at start";
  EXPECT_EQ(ids(*cache->lastKnownForCurrentAccount()), std::vector<std::string>{"svc-a"});
}

TEST_F(ActiveServicesCacheTest, ADegradedAnswerDoesNotReplaceTheCachedServices) {
  await(cache->save({plainService, service("svc-c", "1", {{"protocols", {{{"name", "wg"}}}}})}));
  const auto before = cached();
  const ActiveServiceList fresh = {
      service("svc-a", "1"),                                                  // lost its protocols
      service("svc-c", "1", {{"provisioning", {{"state", "creating"}}}}),    // being set up
      service("svc-d", "1")};                                                 // new
  EXPECT_TRUE(ActiveServicesCacheService::isResponseDegraded(fresh, before));
  EXPECT_TRUE(logs.contains(
      "[CACHE] \u26A0\uFE0F Service svc-a lost protocols (had 1, now 0) \u2014 treating response as degraded"));
  const ActiveServiceList shown = ActiveServicesCacheService::reconcile(fresh, before->services);
  EXPECT_EQ(ids(shown), (std::vector<std::string>{"svc-a", "svc-c", "svc-d"}));
  EXPECT_EQ(shown[0], before->services[0]) << "the cached form stands in";
  EXPECT_EQ(shown[1], fresh[1]) << "a service being provisioned passes";
  EXPECT_EQ(shown[2], fresh[2]);
}

TEST_F(ActiveServicesCacheTest, SummariesOperationsAndProvisioningAreNotDegraded) {
  const CachedActiveServices before{{plainService}};
  for (const Json& extra : {Json{{"configuration_summary", true}}, Json{{"operation", {{"kind", "renew"}}}}}) {
    const ActiveServiceList fresh = {service("svc-a", "1", extra)};
    EXPECT_EQ(ActiveServicesCacheService::reconcile(fresh, before.services)[0], fresh[0]) << extra.dump();
  }
  EXPECT_FALSE(ActiveServicesCacheService::isResponseDegraded({service("svc-a", "1", {{"configuration_summary", true}})},
                                                              before));
}

TEST_F(ActiveServicesCacheTest, ARefreshRequestNotifiesAndClearsConfigurations) {
  putConfiguration();
  int heard = 0;
  cache->refreshRequests().addListener([&] { ++heard; });
  await(cache->requestRefresh());
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(cache->refreshRequests().value(), 1);
  EXPECT_EQ(cache->configurationRequestEpoch(), 1);
  EXPECT_EQ(cachedConfiguration(), nullptr);
}

TEST_F(ActiveServicesCacheTest, ARefreshForAScopeNoLongerCurrentDoesNothing) {
  putConfiguration();
  const AccountRequestScope scope = captureAccountRequestScope(session);
  session.revision = 2;
  await(cache->requestRefresh({.accountScope = scope}));
  await(cache->invalidateAfterReinstallOrChangeLocation("svc-a", {.accountScope = scope}));
  await(cache->requestRefresh({.isCurrent = [] { return false; }}));
  EXPECT_EQ(cache->refreshRequests().value(), 0);
  EXPECT_EQ(cache->configurationRequestEpoch(), 0);
  EXPECT_TRUE(cachedConfiguration());
}

TEST_F(ActiveServicesCacheTest, AfterAReinstallTheEpochRisesTwiceAndListenersHearOnce) {
  putConfiguration();
  await(cache->invalidateAfterReinstallOrChangeLocation("svc-a"));
  EXPECT_EQ(cache->configurationRequestEpoch(), 2);
  EXPECT_EQ(cache->refreshRequests().value(), 1);
  EXPECT_EQ(cachedConfiguration(), nullptr);
}

TEST_F(ActiveServicesCacheTest, SignOutClearsTheConfigurationsFirst) {
  putConfiguration();
  await(cache->save({plainService}));
  await(storage->write(kItem, "{}"));
  files->hold(FileOp::write);  // the configuration cache's "{}" waits here
  auto clearing = cache->clear();
  executor.runUntilIdle();
  EXPECT_EQ(configurations->get("client-1", configured, "wg", false, {}).isReady(), false);
  EXPECT_TRUE(cache->lastKnown()) << "nothing of the services list goes before the configurations";
  EXPECT_TRUE(files->exists(kFile));
  files->release();
  settle(clearing);
  EXPECT_EQ(cache->lastKnown(), nullptr);
  EXPECT_FALSE(files->exists(kFile));
  EXPECT_FALSE(storage->stored(kItem));
  EXPECT_EQ(cachedConfiguration(), nullptr);
  EXPECT_FALSE(cached());
}

TEST_F(ActiveServicesCacheTest, AClearThatFailsStillEmptiesMemory) {
  await(cache->save({plainService}));
  files->failNext(FileOp::remove, "active_services_cache");
  await(cache->clear());
  EXPECT_EQ(cache->lastKnown(), nullptr);
  EXPECT_TRUE(logs.containsFragment("[CACHE] \u26A0\uFE0F Error clearing cache: "));
}

TEST_F(ActiveServicesCacheTest, TheMigrationSealsAPlainFile) {
  files->put(kFile, R"({"timestamp":"2026-01-01T00:00:00.000Z","services":[{"id":"svc-z"}]})");
  await(cache->resealIfPlain());
  EXPECT_TRUE(CacheSealer::isSealed(*files->text(kFile)));
  EXPECT_FALSE(files->exists(kFile + ".reseal.tmp"));
  EXPECT_EQ(ids(cached()->services), std::vector<std::string>{"svc-z"});
}

TEST_F(ActiveServicesCacheTest, ASaveDuringTheMigrationMakesItDropItsTemporaryFile) {
  files->put(kFile, R"({"timestamp":"2026-01-01T00:00:00.000Z","services":[{"id":"svc-z"}]})");
  files->hold(FileOp::write);
  auto resealing = cache->resealIfPlain();
  executor.advanceUntil([&] { return files->waitingCount() == 1; }, 1min);
  ASSERT_EQ(files->waitingCount(), 1u) << "the migration is writing its temporary file";
  auto saving = cache->save({plainService});
  files->release();
  settle(resealing);
  settle(saving);
  EXPECT_FALSE(files->exists(kFile + ".reseal.tmp"));
  EXPECT_EQ(files->count(FileOp::rename, ".reseal.tmp"), 0u);
  EXPECT_EQ(ids(cached()->services), std::vector<std::string>{"svc-a"});
}

}  // namespace
}  // namespace korvel::app
