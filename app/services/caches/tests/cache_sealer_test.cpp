#include "app/services/caches/cache_sealer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/utils/memory_file_system.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/base64.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app {
namespace {

using json::Json;
using plugins::FakeSecureStorage;
using toolkit::async::Completer;
using toolkit::async::Future;
using namespace std::chrono_literals;

const std::string kItem(CacheSealer::kKeyItem);

class CacheSealerTest : public testing::AppLoopTest {
 protected:
  CacheSealerTest() { configure(); }
  ~CacheSealerTest() override { CacheSealer::configure({}); }

  void configure(bool memoryOnly = false) {
    CacheSealer::Config config;
    config.storage = storage;
    config.files = files;
    config.memoryOnly = memoryOnly;
    config.recordDiagnostic = [this](std::string_view event, const Json& props) {
      events.push_back(std::string(event) + " " + props.dump());
    };
    CacheSealer::configure(std::move(config));
  }

  std::optional<std::string> seal(const std::string& text) { return await(CacheSealer::seal(text)); }
  std::optional<std::string> open(const std::string& text) { return await(CacheSealer::open(text)); }
  std::size_t storageCalls(const std::string& operation) const {
    std::size_t n = 0;
    for (const auto& call : storage->calls()) n += call.operation == operation ? 1 : 0;
    return n;
  }

  std::shared_ptr<FakeSecureStorage> storage = std::make_shared<FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(clock);
  std::vector<std::string> events;
};

TEST_F(CacheSealerTest, SealsWithAFreshNonceAndOpensBack) {
  const std::string text = R"({"services":["é"]})";
  const std::optional<std::string> a = seal(text);
  const std::optional<std::string> b = seal(text);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(CacheSealer::isSealed(*a));
  EXPECT_NE(*a, *b);
  const auto box = crypto::base64Decode(a->substr(5));
  ASSERT_TRUE(box);
  EXPECT_EQ(box->size(), 12 + text.size() + 16);
  EXPECT_EQ(open(*a), text);
  EXPECT_EQ(open(*b), text);

  // The key was made once, kept as base64 of 32 bytes, and serves a new process too.
  const auto key = crypto::base64Decode(*storage->stored(kItem));
  ASSERT_TRUE(key);
  EXPECT_EQ(key->size(), 32u);
  EXPECT_EQ(storageCalls("write"), 1u);
  configure();
  EXPECT_EQ(open(*a), text);
  EXPECT_EQ(storageCalls("write"), 1u);
}

TEST_F(CacheSealerTest, ATamperedOrDamagedSealedTextDoesNotOpen) {
  const std::string sealed = *seal("configuration");
  crypto::Bytes box = *crypto::base64Decode(sealed.substr(5));
  struct Case {
    const char* name;
    std::string text;
  };
  crypto::Bytes cipherChanged = box;
  cipherChanged[12] ^= 1;
  crypto::Bytes tagChanged = box;
  tagChanged.back() ^= 0x80;
  crypto::Bytes nonceChanged = box;
  nonceChanged[0] ^= 1;
  const Case cases[] = {
      {"ciphertext byte", "msc1:" + crypto::base64Encode(cipherChanged)},
      {"tag byte", "msc1:" + crypto::base64Encode(tagChanged)},
      {"nonce byte", "msc1:" + crypto::base64Encode(nonceChanged)},
      {"not base64", "msc1:%%%not-base64%%%"},
      {"27 bytes", "msc1:" + crypto::base64Encode(crypto::Bytes(27, 7))},
      {"empty body", "msc1:"},
  };
  for (const Case& c : cases) EXPECT_EQ(open(c.text), std::nullopt) << c.name;
}

TEST_F(CacheSealerTest, AnotherKeyDoesNotOpenIt) {
  const std::string sealed = *seal("secret config");
  storage->seed(kItem, crypto::base64Encode(crypto::Bytes(32, 9)));
  configure();
  EXPECT_EQ(open(sealed), std::nullopt);
}

TEST_F(CacheSealerTest, PlainTextComesBackUnchangedEvenWithoutAKey) {
  storage->setFaults({.failReads = true});
  EXPECT_EQ(open("{\"plain\":true}"), "{\"plain\":true}");
  EXPECT_EQ(storage->calls().size(), 0u) << "no key is needed for a plain text";
  EXPECT_EQ(open("msc1:AAAA"), std::nullopt);
}

TEST_F(CacheSealerTest, AKeyItemThatIsNotBase64IsKeptAndLoggedAtEveryTry) {
  storage->seed(kItem, "not*base64");
  EXPECT_EQ(seal("x"), std::nullopt);
  EXPECT_EQ(logs.count("CACHE"), 1u);
  EXPECT_TRUE(logs.contains("[CACHE] seal key unavailable: CacheKeyFormatException"));
  EXPECT_EQ(seal("x"), std::nullopt);
  EXPECT_EQ(logs.count("CACHE"), 2u) << "a load without a key is forgotten";
  EXPECT_EQ(storage->stored(kItem), "not*base64");
  EXPECT_EQ(storageCalls("write"), 0u);
}

TEST_F(CacheSealerTest, KeyItemsThatGiveNoKeyAreNeverOverwritten) {
  struct Case {
    const char* name;
    plugins::FakeSecureStorageFaults faults;
    std::optional<std::string> seeded;
    std::size_t writes;
  };
  const Case cases[] = {
      {"sixteen bytes", {}, crypto::base64Encode(crypto::Bytes(16, 1)), 0},
      {"present but unreadable", {.presentButUnreadable = true}, std::nullopt, 0},
      {"store refuses writes", {.refuseWrites = true}, std::nullopt, 1},
      {"store drops writes", {.dropWrites = true}, std::nullopt, 1},
      {"reads fail", {.failReads = true}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    storage = std::make_shared<FakeSecureStorage>(executor);
    storage->setFaults(c.faults);
    if (c.seeded) storage->seed(kItem, *c.seeded);
    configure();
    EXPECT_EQ(seal("x"), std::nullopt) << c.name;
    EXPECT_EQ(storageCalls("write"), c.writes) << c.name;
    EXPECT_EQ(storage->stored(kItem), c.seeded) << c.name;
  }
}

TEST_F(CacheSealerTest, WithoutAKeySealOrPlainKeepsTheTextAndReportsEachCacheOnce) {
  storage->setFaults({.refuseWrites = true});
  EXPECT_EQ(await(CacheSealer::sealOrPlain("a", "active_services")), "a");
  EXPECT_EQ(await(CacheSealer::sealOrPlain("b", "active_services")), "b");
  EXPECT_EQ(await(CacheSealer::sealOrPlain("c", "service_configurations")), "c");
  EXPECT_EQ(events, (std::vector<std::string>{
                        R"(cache_key_unavailable {"cache":"active_services","platform":"linux"})",
                        R"(cache_key_unavailable {"cache":"service_configurations","platform":"linux"})"}));
  storage->clearFaults();
  EXPECT_TRUE(CacheSealer::isSealed(await(CacheSealer::sealOrPlain("d", "active_services"))));
}

TEST_F(CacheSealerTest, MemoryOnlyModeReadsNoKey) {
  configure(/*memoryOnly=*/true);
  EXPECT_EQ(seal("text"), "text");
  EXPECT_EQ(open("msc1:AAAA"), std::nullopt);
  EXPECT_EQ(open("plain"), "plain");
  int runs = 0;
  CacheSealer::addMigrator([&runs] {
    ++runs;
    return toolkit::async::makeReadyFuture();
  });
  EXPECT_TRUE(settle(CacheSealer::migrate(), 0s).isReady());
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(storage->calls().empty());
}

TEST_F(CacheSealerTest, MigrationsRunInOrderOnceAKeyLoadsAndMigrateJoinsARunningOne) {
  std::vector<std::string> ran;
  Completer<void> firstGate;
  CacheSealer::addMigrator([&ran, firstGate] {
    ran.push_back("active");
    return firstGate.future();
  });
  CacheSealer::addMigrator([&ran]() -> Future<void> {
    ran.push_back("configs");
    return toolkit::async::makeFailedFuture<void>(std::make_exception_ptr(std::runtime_error("disk")));
  });
  CacheSealer::addMigrator([&ran] {
    ran.push_back("profiles");
    return toolkit::async::makeReadyFuture();
  });
  ASSERT_TRUE(seal("x"));  // the first key load starts a run
  EXPECT_EQ(ran, (std::vector<std::string>{"active"}));
  auto joined = CacheSealer::migrate();
  executor.runUntilIdle();
  EXPECT_FALSE(joined.isReady());
  firstGate.complete();
  await(joined);
  EXPECT_EQ(ran, (std::vector<std::string>{"active", "configs", "profiles"})) << "a failure does not stop the rest";
  await(CacheSealer::migrate());
  EXPECT_EQ(ran.size(), 6u) << "a later migrate starts a new run";
}

TEST_F(CacheSealerTest, WriteTempWritesTheTextAsGiven) {
  files->createDirectories("/cache").ignore();
  await(CacheSealer::writeTemp("/cache/services.json.tmp", "msc1:abc", true));
  EXPECT_EQ(files->text("/cache/services.json.tmp"), "msc1:abc");
}

TEST_F(CacheSealerTest, CipherWorkCanRunOnWorkers) {
  auto workers = std::make_shared<toolkit::async::WorkerPool>(1);
  CacheSealer::Config config;
  config.storage = storage;
  config.workers = workers;
  CacheSealer::configure(std::move(config));
  auto sealed = CacheSealer::seal("on a worker");
  ASSERT_TRUE(executor.pumpUntil([&] {
    executor.runUntilIdle();
    return sealed.isReady();
  }, 10s));
  auto opened = CacheSealer::open(*sealed.value());
  ASSERT_TRUE(executor.pumpUntil([&] {
    executor.runUntilIdle();
    return opened.isReady();
  }, 10s));
  EXPECT_EQ(opened.value(), "on a worker");
  CacheSealer::configure({});
  workers->shutdown();
}

}  // namespace
}  // namespace korvel::app
