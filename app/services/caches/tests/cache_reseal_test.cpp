#include "app/services/caches/cache_reseal.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/caches/tests/cache_test_world.h"

namespace korvel::app {
namespace {

const std::string kPath = testing::kSupport + "/some_cache.json";
const std::string kTemporary = kPath + ".reseal.tmp";
const std::string kPlain = R"({"entries":["one","two"]})";
constexpr std::size_t kBound = 1024;

class CacheResealTest : public testing::CacheTestWorld {
 protected:
  // The step's outcome, or none when it failed.
  std::optional<ResealOutcome> reseal(ResealRequest request) {
    const toolkit::async::Future<ResealOutcome> done = settle(resealPlainFile(std::move(request)));
    if (done.hasError()) return std::nullopt;
    return done.value();
  }
  ResealRequest request() { return {.files = files, .path = kPath, .maxBytes = kBound}; }
};

// What the file holds after the step.
enum class Left { sealedPlain, unchanged, absent };

struct Case {
  const char* name;
  std::optional<std::string> stored;  // the file before; none: no file
  std::function<void(MemoryFileSystem&, ResealRequest&)> arrange;
  std::optional<ResealOutcome> outcome;  // none: the step fails
  Left left;
  bool withoutKey = false;
};

TEST_F(CacheResealTest, ResealsOnlyAPlainCacheFileAndLeavesTheOriginalOnAnyFailure) {
  const std::vector<Case> cases = {
      {"a plain file is sealed", kPlain, nullptr, ResealOutcome::sealed, Left::sealedPlain},
      {"a held text is written sealed where no file was", std::nullopt,
       [](MemoryFileSystem&, ResealRequest& r) { r.text = kPlain; }, ResealOutcome::sealed, Left::sealedPlain},
      {"a sealed file is left alone", "msc1:AAAA", nullptr, ResealOutcome::alreadySealed, Left::unchanged},
      {"no file", std::nullopt, nullptr, ResealOutcome::leftAlone, Left::absent},
      {"an empty file", "", nullptr, ResealOutcome::leftAlone, Left::unchanged},
      {"a file over the bound is not read", std::string(kBound + 1, 'x'), nullptr, ResealOutcome::leftAlone,
       Left::unchanged},
      {"a text that is not the cache's", "not json",
       [](MemoryFileSystem&, ResealRequest& r) {
         r.isContent = [](const std::string& t) { return t.starts_with("{"); };
       },
       ResealOutcome::leftAlone, Left::unchanged},
      {"an unreadable file", kPlain,
       [](MemoryFileSystem& files, ResealRequest&) { files.failNext(FileOp::read, "some_cache"); }, std::nullopt,
       Left::unchanged},
      {"no seal key", kPlain, nullptr, ResealOutcome::noKey, Left::unchanged, /*withoutKey=*/true},
      {"a failed write", kPlain,
       [](MemoryFileSystem& files, ResealRequest&) { files.failNext(FileOp::write, ".reseal.tmp"); }, std::nullopt,
       Left::unchanged},
      {"a failed rename", kPlain,
       [](MemoryFileSystem& files, ResealRequest&) { files.failNext(FileOp::rename, ".reseal.tmp"); }, std::nullopt,
       Left::unchanged},
      {"no longer wanted before the write", kPlain,
       [](MemoryFileSystem&, ResealRequest& r) { r.stillWanted = [] { return false; }; }, ResealOutcome::superseded,
       Left::unchanged},
      {"no longer wanted once the temporary is written", kPlain,
       [](MemoryFileSystem& files, ResealRequest& r) {
         r.stillWanted = [&files] { return files.count(FileOp::write, ".reseal.tmp") == 0; };
       },
       ResealOutcome::superseded, Left::unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files = std::make_shared<MemoryFileSystem>(clock);
    storage = std::make_shared<plugins::FakeSecureStorage>(executor);
    configureSealer();
    if (c.withoutKey) withoutSealingKey();
    await(files->createDirectories(testing::kSupport));
    if (c.stored) files->put(kPath, *c.stored);
    ResealRequest r = request();
    if (c.arrange) c.arrange(*files, r);

    EXPECT_EQ(reseal(std::move(r)), c.outcome);

    EXPECT_FALSE(files->exists(kTemporary)) << "no temporary is left behind";
    switch (c.left) {
      case Left::sealedPlain:
        ASSERT_TRUE(files->text(kPath));
        EXPECT_TRUE(CacheSealer::isSealed(*files->text(kPath)));
        EXPECT_EQ(opened(kPath), kPlain);
        EXPECT_EQ(files->mode(kPath), kOwnerOnly);
        break;
      case Left::unchanged:
        EXPECT_EQ(files->text(kPath), c.stored);
        break;
      case Left::absent:
        EXPECT_FALSE(files->exists(kPath));
        break;
    }
  }
}

}  // namespace
}  // namespace korvel::app
