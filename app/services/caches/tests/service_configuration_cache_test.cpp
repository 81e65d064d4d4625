#include "app/services/caches/service_configuration_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/caches/tests/cache_test_world.h"
#include "lib/json/reader.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using json::Json;
using namespace std::chrono_literals;

const std::string kFile = testing::kSupport + "/service_configurations_v1.json";

class ServiceConfigurationCacheTest : public testing::CacheTestWorld {
 protected:
  ServiceConfigurationCacheTest() { cache = makeCache(); }

  std::unique_ptr<ServiceConfigurationCache> makeCache(bool memoryOnly = false) {
    return std::make_unique<ServiceConfigurationCache>(ServiceConfigurationCache::Options{
        .files = files, .folder = [] { return testing::kSupport; }, .memoryOnly = memoryOnly, .clock = &clock});
  }

  ActiveServicePtr get(const std::string& owner, const ActiveServicePtr& s, const std::string& protocol = "wg",
                       bool withQr = false, bool allowStale = false, IsCurrent isCurrent = {}) {
    return await(cache->get(owner, s, protocol, withQr, std::move(isCurrent), allowStale));
  }
  void put(const std::string& owner, const ActiveServicePtr& s, const std::string& protocol = "wg",
           bool withQr = false, IsCurrent isCurrent = {}) {
    await(cache->put(owner, s, protocol, withQr, std::move(isCurrent)));
  }
  // What a new process finds in the file.
  ActiveServicePtr getAfterRestart(const std::string& owner, const ActiveServicePtr& s, bool withQr = false) {
    cache = makeCache();
    return get(owner, s, "wg", withQr);
  }
  Json fileObject() {
    const std::optional<std::string> text = opened(kFile);
    return text ? Json::parse(*text, nullptr, false) : Json();
  }

  std::unique_ptr<ServiceConfigurationCache> cache;
  ActiveServicePtr a1 = service("svc-a", "1", {{"protocols", {{{"private_key", "k"}}}}});
};

TEST_F(ServiceConfigurationCacheTest, StoresSealedPerAccountAndSurvivesARestart) {
  put("client-1", a1);
  ASSERT_TRUE(files->text(kFile));
  EXPECT_TRUE(CacheSealer::isSealed(*files->text(kFile)));
  EXPECT_FALSE(files->exists(kFile + ".tmp"));
  EXPECT_EQ(files->mode(kFile), kOwnerOnly) << "the user's alone from the temporary's first byte";

  const ActiveServicePtr hit = getAfterRestart("client-1", a1);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->toJson(), a1->toJson());
  EXPECT_EQ(get("client-2", a1), nullptr) << "another account's entry";
  EXPECT_EQ(get("client-1", a1, "other-protocol"), nullptr);
  EXPECT_EQ(get("client-1", service("svc-a", "2")), nullptr) << "another configuration version";

  const Json entry = fileObject()[ServiceConfigurationCache::entryKey("client-1", "svc-a", "1", "wg", false)];
  EXPECT_EQ(entry["owner"], "client-1");
  EXPECT_EQ(entry["id"], "svc-a");
  EXPECT_EQ(entry["version"], "1");
  EXPECT_EQ(entry["data"], a1->toJson());
  EXPECT_TRUE(entry["saved"].get<std::string>().ends_with("Z"));
}

TEST_F(ServiceConfigurationCacheTest, NothingWithoutOwnerVersionOrCurrency) {
  const ActiveServicePtr noVersion = ActiveService::fromJson(Json{{"id", "svc-a"}});
  EXPECT_EQ(get("", a1), nullptr);
  EXPECT_EQ(get("client-1", noVersion), nullptr);
  EXPECT_TRUE(files->calls().empty()) << "no file touched";

  put("client-1", a1, "wg", false, [] { return false; });
  put("", a1);
  EXPECT_FALSE(files->exists(kFile));
  put("client-1", a1);
  EXPECT_EQ(get("client-1", a1, "wg", false, false, [] { return false; }), nullptr);
}

TEST_F(ServiceConfigurationCacheTest, QrEntriesServeRequestsWithoutQrButNotTheOtherWay) {
  put("client-1", a1, "wg", /*withQr=*/true);
  EXPECT_TRUE(get("client-1", a1, "wg", /*withQr=*/false));
  cache->clear();
  put("client-1", a1, "wg", /*withQr=*/false);
  EXPECT_EQ(get("client-1", a1, "wg", /*withQr=*/true), nullptr);
}

TEST_F(ServiceConfigurationCacheTest, AnEntryIsFreshForLessThanADay) {
  put("client-1", a1);
  clock.advance(24h - 1ms);
  EXPECT_TRUE(get("client-1", a1));
  clock.advance(1ms);
  EXPECT_EQ(get("client-1", a1), nullptr) << "exactly 24 hours old";
  EXPECT_TRUE(get("client-1", a1, "wg", false, /*allowStale=*/true));
}

TEST_F(ServiceConfigurationCacheTest, ANewVersionDropsTheOlderOnesOfThatOwnerOnly) {
  put("client-1", a1, "wg", false);
  put("client-1", a1, "ovpn", true);
  put("client-2", a1, "wg", false);
  const ActiveServicePtr a2 = service("svc-a", "2");
  put("client-1", a2, "wg", false);
  EXPECT_EQ(get("client-1", a1, "wg"), nullptr);
  EXPECT_EQ(get("client-1", a1, "ovpn", true), nullptr);
  EXPECT_TRUE(get("client-2", a1, "wg"));
  EXPECT_TRUE(get("client-1", a2, "wg"));
}

TEST_F(ServiceConfigurationCacheTest, KeepsThirtyTwoEntriesDroppingTheFirstInserted) {
  for (int i = 0; i < 32; ++i) put("client-1", service("svc-" + std::to_string(i), "1"));
  put("client-1", service("svc-0", "1"));  // replacing keeps its place
  put("client-1", service("svc-32", "1"));
  EXPECT_EQ(fileObject().size(), 32u);
  EXPECT_EQ(getAfterRestart("client-1", service("svc-0", "1")), nullptr) << "first inserted";
  EXPECT_TRUE(get("client-1", service("svc-1", "1")));
  EXPECT_TRUE(get("client-1", service("svc-32", "1")));
}

TEST_F(ServiceConfigurationCacheTest, KeepsTheJsonWithinTwoMebibytes) {
  const std::string big(700'000, 'x');
  for (int i = 0; i < 3; ++i) put("client-1", service("svc-" + std::to_string(i), "1", {{"blob", big}}));
  EXPECT_EQ(get("client-1", service("svc-0", "1")), nullptr);
  EXPECT_TRUE(get("client-1", service("svc-1", "1")));
  put("client-1", service("svc-3", "1", {{"blob", big}}));
  EXPECT_EQ(get("client-1", service("svc-1", "1")), nullptr);
  EXPECT_LE(fileObject().dump().size(), ServiceConfigurationCache::kMaxJsonBytes);
}

TEST_F(ServiceConfigurationCacheTest, AClearMakesAWaitingPutGiveUp) {
  put("client-1", a1);
  files->hold(FileOp::write);
  auto first = cache->put("client-1", service("svc-b", "1"), "wg", false, {});
  executor.runUntilIdle();
  auto second = cache->put("client-1", service("svc-c", "1"), "wg", false, {});
  auto cleared = cache->clear();
  files->release();
  settle(first);
  settle(second);
  settle(cleared);
  for (const char* id : {"svc-a", "svc-b", "svc-c"}) EXPECT_EQ(getAfterRestart("client-1", service(id, "1")), nullptr) << id;
  EXPECT_EQ(fileObject(), Json::object());
}

TEST_F(ServiceConfigurationCacheTest, AClearAfterThePutPlacedItsFileDeletesThatFile) {
  files->hold(FileOp::rename);
  auto placing = cache->put("client-1", a1, "wg", false, {});
  executor.advanceUntil([&] { return files->waitingCount() == 1; }, 1min);
  ASSERT_EQ(files->waitingCount(), 1u);
  // The clear's own write waits on the chain behind the put; hold it there too.
  files->hold(FileOp::write);
  auto cleared = cache->clear();
  files->release();
  files->hold(FileOp::write);
  settle(placing);
  EXPECT_FALSE(files->exists(kFile)) << "placed for a cleared cache";
  files->release();
  settle(cleared);
  EXPECT_EQ(getAfterRestart("client-1", a1), nullptr);
}

TEST_F(ServiceConfigurationCacheTest, InvalidateRemovesTheServiceOfEveryOwner) {
  put("client-1", a1);
  put("client-2", a1);
  const ActiveServicePtr b = service("svc-b", "1");
  put("client-1", b);
  await(cache->invalidate("svc-a", {}));
  EXPECT_EQ(get("client-1", a1), nullptr);
  EXPECT_EQ(getAfterRestart("client-2", a1), nullptr);
  EXPECT_TRUE(get("client-1", b));
}

TEST_F(ServiceConfigurationCacheTest, ReconcileDropsGoneAndChangedServicesOfThatOwner) {
  const ActiveServicePtr b = service("svc-b", "1");
  const ActiveServicePtr c = service("svc-c", "1");
  put("client-1", a1);
  put("client-1", b);
  put("client-1", c);
  put("client-2", c);
  await(cache->reconcile("client-1", {a1, service("svc-b", "2")}, {}));
  EXPECT_TRUE(getAfterRestart("client-1", a1));
  EXPECT_EQ(get("client-1", b), nullptr) << "version changed";
  EXPECT_EQ(get("client-1", c), nullptr) << "gone";
  EXPECT_TRUE(get("client-2", c)) << "another owner";
}

TEST_F(ServiceConfigurationCacheTest, UnreadableFilesReadAsEmptyAndAreReplaced) {
  struct Case {
    std::string name;
    std::string text;
  };
  const Case cases[] = {
      {"oversized", "{\"k\":\"" + std::string(ServiceConfigurationCache::kMaxFileBytes, 'x') + "\"}"},
      {"not json", "{ no"},
      {"not an object", "[1,2]"},
  };
  for (const Case& c : cases) {
    files->put(kFile, c.text);
    const std::size_t readsBefore = files->count(FileOp::read, kFile);
    EXPECT_EQ(getAfterRestart("client-1", a1), nullptr) << c.name;
    // An oversized file is known by its size and never read.
    if (c.name == "oversized") {
      EXPECT_EQ(files->count(FileOp::read, kFile), readsBefore);
    }
    put("client-1", a1);
    EXPECT_TRUE(getAfterRestart("client-1", a1)) << c.name;
  }
}

TEST_F(ServiceConfigurationCacheTest, AFileNestedPastTheReadersDepthReadsAsEmpty) {
  put("client-1", a1);
  ASSERT_TRUE(getAfterRestart("client-1", a1));
  // The same entries in plain (read too), with one member nested deeper than the bounded
  // reader takes.
  std::string text = fileObject().dump();
  const std::size_t depth = json::kMaxNestingDepth + 1;
  text.insert(text.size() - 1, R"(,"z":{"x":)" + std::string(depth, '[') + std::string(depth, ']') + "}");
  files->put(kFile, text);
  EXPECT_EQ(getAfterRestart("client-1", a1), nullptr);
}

TEST_F(ServiceConfigurationCacheTest, APlainFileIsReadAndResealedOnceAKeyExists) {
  const std::string key = ServiceConfigurationCache::entryKey("client-1", "svc-a", "1", "wg", false);
  Json plain = Json::object();
  plain[key] = Json{{"owner", "client-1"}, {"id", "svc-a"}, {"version", "1"},
                    {"saved", time::formatIso8601(clock.wallNow())}, {"data", a1->toJson()}};
  plain[Json{"not", "an", "object"}.dump()] = 7;
  files->put(kFile, plain.dump());
  EXPECT_TRUE(getAfterRestart("client-1", a1));

  await(cache->resealIfPlain());
  EXPECT_TRUE(CacheSealer::isSealed(*files->text(kFile)));
  EXPECT_FALSE(files->exists(kFile + ".reseal.tmp"));
  EXPECT_TRUE(getAfterRestart("client-1", a1));
}

TEST_F(ServiceConfigurationCacheTest, ASealedFileWhoseKeyWasLostReadsAsEmpty) {
  put("client-1", a1);
  loseSealingKey();
  EXPECT_EQ(getAfterRestart("client-1", a1), nullptr);
}

TEST_F(ServiceConfigurationCacheTest, WithoutAKeyOnlyTheEmptyObjectIsWritten) {
  withoutSealingKey();
  put("client-1", a1);
  EXPECT_EQ(get("client-1", a1), nullptr) << "not kept in memory either";
  EXPECT_FALSE(files->exists(kFile));
  await(cache->clear());
  EXPECT_EQ(files->text(kFile), "{}");
}

TEST_F(ServiceConfigurationCacheTest, MemoryOnlyKeepsEntriesWithoutAFile) {
  configureSealer(/*memoryOnly=*/true);
  cache = makeCache(/*memoryOnly=*/true);
  put("client-1", a1);
  EXPECT_TRUE(get("client-1", a1));
  EXPECT_TRUE(files->calls().empty());
}

}  // namespace
}  // namespace korvel::app
