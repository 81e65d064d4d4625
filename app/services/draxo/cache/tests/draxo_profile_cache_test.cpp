#include "app/services/draxo/cache/draxo_profile_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/caches/tests/cache_test_world.h"
#include "app/services/draxo/cache/tests/draxo_test_envelope.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using json::Json;
using std::chrono::hours;
using std::chrono::seconds;

const std::string kFolder = "/cache/draxo_profile_cache";

class DraxoProfileCacheTest : public testing::CacheTestWorld {
 protected:
  DraxoProfileCacheTest() { configureCache(); }
  ~DraxoProfileCacheTest() override { DraxoProfileCache::configure({}); }

  // A new process of the cache over the same files.
  void configureCache(bool memoryOnly = false) {
    DraxoProfileCache::configure({.files = files,
                                  .cacheFolder = [] { return std::string("/cache"); },
                                  .supportFolder = [] { return testing::kSupport; },
                                  .memoryOnly = memoryOnly,
                                  .clock = &clock});
  }

  DraxoCachedProfile profile(const std::string& serviceId, const std::string& owner = "owner-1", int lifetime = 9000) {
    const std::string envelope =
        testing::draxoTestEnvelope(testing::draxoTestPayload(clock.wallNow() + seconds(lifetime)));
    return *DraxoCachedProfile::fromEnvelope(envelope, owner, serviceId, std::nullopt, clock.wallNow());
  }

  std::optional<DraxoCachedProfile> load(const std::string& id) { return await(DraxoProfileCache::load(id)); }
  std::optional<DraxoCachedProfile> loadOffline(const std::string& id) {
    return await(DraxoProfileCache::loadOffline(id));
  }
  void store(const DraxoCachedProfile& p, IsCurrent isCurrent = nullptr) {
    await(DraxoProfileCache::store(p, std::move(isCurrent)));
  }
  void storeOffline(const DraxoCachedProfile& p) { await(DraxoProfileCache::storeOffline(p, nullptr)); }

  std::vector<std::string> names() const { return files->names(kFolder); }
  bool anyTemporary() const {
    for (const std::string& n : names()) {
      if (n.ends_with(".tmp")) return true;
    }
    return false;
  }
  std::optional<DraxoCachedProfile> openedRecord(const std::string& name) {
    const std::optional<std::string> text = opened(kFolder + "/" + name);
    if (!text) return std::nullopt;
    json::Result<Json> parsed = json::parse(*text);
    return parsed.ok() ? DraxoCachedProfile::fromJson(parsed.value()) : std::nullopt;
  }
};

TEST_F(DraxoProfileCacheTest, WarmAndOfflineCopiesAreSealedFilesOfTheirOwn) {
  const DraxoCachedProfile warm = profile("svc/1");
  const DraxoCachedProfile offline = profile("svc/1", "owner-2");
  store(warm);
  EXPECT_EQ(loadOffline("svc/1"), std::nullopt) << "the offline copy is separate";
  storeOffline(offline);

  EXPECT_EQ(names(), (std::vector<std::string>{"profile_offline_svc_1.json", "profile_svc_1.json"}))
      << "the slash of the id becomes an underscore";
  for (const std::string& name : names()) {
    const std::string path = kFolder + "/" + name;
    EXPECT_TRUE(CacheSealer::isSealed(*files->text(path))) << name;
    EXPECT_EQ(files->mode(path), kOwnerOnly) << name;
  }
  EXPECT_EQ(openedRecord("profile_svc_1.json"), warm);

  configureCache();  // a new process
  EXPECT_EQ(load("svc/1"), warm);
  EXPECT_EQ(loadOffline("svc/1"), offline);
  EXPECT_EQ(load("svc/2"), std::nullopt);
}

TEST_F(DraxoProfileCacheTest, WithoutASealKeyProfilesStayInMemoryAndAreSealedOnceAKeyExists) {
  const DraxoCachedProfile older = profile("svc-1");
  store(older);
  ASSERT_EQ(names(), std::vector<std::string>{"profile_svc-1.json"});

  loseSealingKey();
  withoutSealingKey();
  const std::size_t writesBefore = files->count(FileOp::write, "profile_");
  const DraxoCachedProfile newer = profile("svc-1", "owner-2");
  store(newer);
  storeOffline(newer);
  EXPECT_EQ(files->count(FileOp::write, "profile_"), writesBefore) << "no profile text written unsealed";
  EXPECT_TRUE(names().empty()) << "the older copy goes, so it cannot stand in for the newer one";
  EXPECT_EQ(load("svc-1"), newer) << "held for this process";
  EXPECT_EQ(loadOffline("svc-1"), newer);

  await(DraxoProfileCache::resealPlainFiles());
  EXPECT_TRUE(names().empty()) << "still no key";

  storage->clearFaults();
  configureSealer();
  await(DraxoProfileCache::resealPlainFiles());
  ASSERT_EQ(names(), (std::vector<std::string>{"profile_offline_svc-1.json", "profile_svc-1.json"}));
  EXPECT_TRUE(CacheSealer::isSealed(*files->text(kFolder + "/profile_svc-1.json")));
  configureCache();
  EXPECT_EQ(load("svc-1"), newer);
}

TEST_F(DraxoProfileCacheTest, AHeldProfileWhoseResealFailsStaysHeldForTheNextPass) {
  withoutSealingKey();
  const DraxoCachedProfile p = profile("svc-1");
  store(p);
  ASSERT_TRUE(names().empty());

  storage->clearFaults();
  configureSealer();
  files->failNext(FileOp::rename, "profile_svc-1.json.reseal.tmp");
  await(DraxoProfileCache::resealPlainFiles());
  EXPECT_FALSE(files->exists(kFolder + "/profile_svc-1.json"));
  EXPECT_FALSE(anyTemporary());
  EXPECT_EQ(load("svc-1"), p) << "the record is not lost with the failed write";

  await(DraxoProfileCache::resealPlainFiles());
  EXPECT_EQ(openedRecord("profile_svc-1.json"), p);
  configureCache();  // a new process
  EXPECT_EQ(load("svc-1"), p);
}

TEST_F(DraxoProfileCacheTest, ASealerThatGivesPlainTextBackNeverGetsAProfileOnDisk) {
  configureSealer(/*memoryOnly=*/true);  // its seal answers the text unchanged
  const DraxoCachedProfile p = profile("svc-1");
  store(p);
  EXPECT_TRUE(names().empty());
  EXPECT_EQ(load("svc-1"), p);
}

TEST_F(DraxoProfileCacheTest, APlainFileOfAnEarlierVersionIsReadAndResealed) {
  const DraxoCachedProfile p = profile("svc-1");
  files->put(kFolder + "/profile_svc-1.json", p.toJson().dump());
  EXPECT_EQ(load("svc-1"), p);
  await(DraxoProfileCache::resealPlainFiles());
  EXPECT_TRUE(CacheSealer::isSealed(*files->text(kFolder + "/profile_svc-1.json")));
  EXPECT_EQ(load("svc-1"), p);
  EXPECT_FALSE(anyTemporary());
}

TEST_F(DraxoProfileCacheTest, MemoryOnlyModeTouchesNoFile) {
  configureCache(/*memoryOnly=*/true);
  const DraxoCachedProfile p = profile("svc-1");
  store(p);
  await(DraxoProfileCache::setCanary("svc-1", true));
  EXPECT_EQ(load("svc-1"), p);
  EXPECT_TRUE(await(DraxoProfileCache::isCanary("svc-1")));
  EXPECT_TRUE(files->calls().empty());
}

TEST_F(DraxoProfileCacheTest, UnusableFilesReadAsNoProfile) {
  const DraxoCachedProfile foreign = profile("svc-2");
  const std::string path = kFolder + "/profile_svc-1.json";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"another service's record", foreign.toJson().dump()},
      {"damaged seal", "msc1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
      {"not json", "{\"schema_version\":1,"},
      {"oversized", std::string(DraxoProfileCache::kMaxProfileFileBytes + 1, ' ')},
  };
  for (const auto& [name, text] : cases) {
    files->put(path, text);
    EXPECT_EQ(load("svc-1"), std::nullopt) << name;
  }
}

TEST_F(DraxoProfileCacheTest, InvalidateRaisesTheRevisionAtOnceEvenWhenDeletionFails) {
  store(profile("svc-1"));
  storeOffline(profile("svc-1"));
  const DraxoProfileCache::Revision before = DraxoProfileCache::revisionFor("svc-1");

  files->failNext(FileOp::remove, "profile_", 2);
  const toolkit::async::Future<void> dropped = DraxoProfileCache::invalidate("svc-1");
  EXPECT_EQ(DraxoProfileCache::revisionFor("svc-1").service, before.service + 1) << "before the queue ran";
  settle(dropped);
  EXPECT_FALSE(dropped.error()) << "never fails outward";
  EXPECT_EQ(names().size(), 2u) << "the failed deletions leave the files";

  await(DraxoProfileCache::invalidate("svc-1", nullptr, /*keepOffline=*/true));
  EXPECT_EQ(names(), std::vector<std::string>{"profile_offline_svc-1.json"});

  await(DraxoProfileCache::invalidate("svc-1", [] { return false; }));
  EXPECT_EQ(DraxoProfileCache::revisionFor("svc-1").service, before.service + 2) << "a stale caller raises nothing";
  EXPECT_EQ(names(), std::vector<std::string>{"profile_offline_svc-1.json"});
  EXPECT_EQ(DraxoProfileCache::revisionFor("svc-2").service, 0u);
}

TEST_F(DraxoProfileCacheTest, InvalidateAllDropsEveryProfileButKeepsCanaryMarks) {
  store(profile("svc-1"));
  storeOffline(profile("svc-1"));
  store(profile("svc-2"));
  await(DraxoProfileCache::setCanary("svc-1", true));
  const std::uint64_t generation = DraxoProfileCache::revisionFor("svc-1").generation;

  await(DraxoProfileCache::invalidateAll());
  EXPECT_EQ(DraxoProfileCache::revisionFor("svc-2").generation, generation + 1);
  EXPECT_EQ(names(), std::vector<std::string>{"canary.json"});
  EXPECT_TRUE(await(DraxoProfileCache::isCanary("svc-1")));
}

TEST_F(DraxoProfileCacheTest, AWriteThatStopsBeingCurrentLeavesThePreviousFile) {
  const DraxoCachedProfile older = profile("svc-1");
  store(older);
  bool current = true;
  files->hold(FileOp::write);
  const toolkit::async::Future<void> stored =
      DraxoProfileCache::store(profile("svc-1", "owner-2"), [&] { return current; });
  executor.advance(seconds(1));
  current = false;
  files->release();
  settle(stored);
  EXPECT_EQ(openedRecord("profile_svc-1.json"), older);
  EXPECT_FALSE(anyTemporary());
}

TEST_F(DraxoProfileCacheTest, AFailedRenameLeavesThePreviousFileAndNoTemporary) {
  const DraxoCachedProfile older = profile("svc-1");
  store(older);
  files->failNext(FileOp::rename, "profile_svc-1");
  store(profile("svc-1", "owner-2"));
  EXPECT_EQ(load("svc-1"), older);
  EXPECT_FALSE(anyTemporary());
}

TEST_F(DraxoProfileCacheTest, WritesRunOneAtATimeInOrder) {
  files->hold(FileOp::rename);
  const toolkit::async::Future<void> first = DraxoProfileCache::store(profile("svc-1", "owner-1"), nullptr);
  const toolkit::async::Future<void> second = DraxoProfileCache::store(profile("svc-1", "owner-2"), nullptr);
  const toolkit::async::Future<void> dropped = DraxoProfileCache::invalidate("svc-1");
  executor.advance(seconds(1));
  EXPECT_EQ(files->waitingCount(), 1u) << "the second write waits for the first";
  files->clearFaults();
  while (!dropped.isReady()) {
    files->release();
    executor.advance(seconds(1));
  }
  EXPECT_TRUE(first.isReady() && second.isReady());
  EXPECT_TRUE(names().empty()) << "the invalidation queued last wins";
}

TEST_F(DraxoProfileCacheTest, CanaryMarksAgeOnTheClock) {
  EXPECT_TRUE(await(DraxoProfileCache::shouldProbe("svc-1"))) << "no mark";
  await(DraxoProfileCache::setCanary("svc-1", false));
  EXPECT_FALSE(await(DraxoProfileCache::isCanary("svc-1")));
  EXPECT_FALSE(await(DraxoProfileCache::shouldProbe("svc-1")));
  executor.advance(hours(11));
  EXPECT_FALSE(await(DraxoProfileCache::shouldProbe("svc-1"))) << "off and 11 hours old";
  executor.advance(hours(2));
  EXPECT_TRUE(await(DraxoProfileCache::shouldProbe("svc-1"))) << "off and 13 hours old";

  await(DraxoProfileCache::setCanary("svc-1", true));
  EXPECT_TRUE(await(DraxoProfileCache::isCanary("svc-1")));
  EXPECT_TRUE(await(DraxoProfileCache::shouldProbe("svc-1")));

  const std::optional<std::string> text = files->text(kFolder + "/canary.json");
  ASSERT_TRUE(text);
  const Json marks = Json::parse(*text);
  EXPECT_EQ(marks["svc-1"]["on"], true);
  EXPECT_TRUE(marks["svc-1"]["at"].get<std::string>().ends_with("Z"));
}

TEST_F(DraxoProfileCacheTest, UnreadableCanaryMarksMeanProbe) {
  const std::vector<std::string> cases = {"[]", "not json", R"({"svc-1":{"on":false}})",
                                          R"({"svc-1":{"on":false,"at":"x"}})", R"({"svc-1":"off"})"};
  for (const std::string& text : cases) {
    files->put(kFolder + "/canary.json", text);
    EXPECT_TRUE(await(DraxoProfileCache::shouldProbe("svc-1"))) << text;
    EXPECT_FALSE(await(DraxoProfileCache::isCanary("svc-1"))) << text;
  }
}

TEST_F(DraxoProfileCacheTest, AnOffMarkDropsTheWarmCopyUnlessKept) {
  store(profile("svc-1"));
  storeOffline(profile("svc-1"));
  await(DraxoProfileCache::setCanary("svc-1", false, /*keepWarmCache=*/true));
  EXPECT_TRUE(load("svc-1"));
  await(DraxoProfileCache::setCanary("svc-1", false));
  EXPECT_FALSE(load("svc-1"));
  EXPECT_TRUE(loadOffline("svc-1")) << "the offline copy stays";
}

}  // namespace
}  // namespace korvel::app
