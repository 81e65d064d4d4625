// The one-time removal of the profile folder an earlier version kept in the support folder,
// on the real file system: it must never reach outside the support folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/utils/local_file_system.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

namespace fs = std::filesystem;

// Gives each test its own tree in the temporary folder, with support, cache and outside as
// siblings, so a removal that leaves support shows up as a missing outside/keep.txt. The cache
// under test is process-wide state, so it is configured anew in useCache and reset in the
// destructor.
class DraxoLegacyFolderTest : public testing::AppLoopTest {
 protected:
  DraxoLegacyFolderTest() {
    std::random_device seed;
    root = fs::temp_directory_path() / ("korvel_draxo_legacy_" + std::to_string(seed()) + "_" + std::to_string(seed()));
    support = root / "support";
    cache = root / "cache";
    outside = root / "outside";
    fs::create_directories(support);
    fs::create_directories(cache);
    fs::create_directories(outside);
    write(outside / "keep.txt");
  }
  ~DraxoLegacyFolderTest() override {
    // Drops the cache's pointer to this fixture's clock while the clock still exists, and keeps
    // these folders from reaching a later test.
    DraxoProfileCache::configure({});
    std::error_code ec;
    // The error_code overload reports a failed clean-up through ec instead of throwing out of a
    // destructor.
    fs::remove_all(root, ec);
  }

  static void write(const fs::path& file) { std::ofstream(file) << "x"; }

  // Uses the cache once (which looks at the legacy folder) and lets the removal finish.
  void useCache(std::string supportText, std::string cacheText) {
    // configure returns the cache to a new process's state, so every call gets its own first look
    // at the legacy folder. memoryOnly is set explicitly because its default comes from the
    // environment.
    DraxoProfileCache::configure({.files = std::make_shared<LocalFileSystem>(),
                                  .cacheFolder = [cacheText] { return cacheText; },
                                  .supportFolder = [supportText] { return supportText; },
                                  .memoryOnly = false,
                                  .clock = &clock});
    EXPECT_EQ(await(DraxoProfileCache::load("svc-1")), std::nullopt);
    executor.advance(std::chrono::seconds(1));
  }

  fs::path root, support, cache, outside;
};

TEST_F(DraxoLegacyFolderTest, RemovesTheLegacyFolderWithoutFollowingLinks) {
  const fs::path legacy = support / "draxo_profile_cache";
  fs::create_directories(legacy / "nested");
  write(legacy / "profile_a.json");
  write(legacy / "nested" / "profile_b.json");
  // One link points to a folder and the other, a level deeper, to a file, so both kinds are met
  // during the removal.
  fs::create_symlink(outside, legacy / "link_to_outside");
  fs::create_symlink(outside / "keep.txt", legacy / "nested" / "file_link");

  useCache(support.string(), cache.string());
  // symlink_status looks at the path itself, so a leftover dangling link would still be noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(legacy)));
  EXPECT_TRUE(fs::exists(outside / "keep.txt")) << "a link's target is never removed";
  EXPECT_TRUE(fs::is_directory(cache / "draxo_profile_cache")) << "the live folder is made";
}

TEST_F(DraxoLegacyFolderTest, LeavesEverythingWhenThePathIsNotSafelyInsideTheSupportFolder) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<std::string()> supportText;
    std::function<std::string()> cacheText;
    std::function<void()> check;
  };
  const fs::path legacy = support / "draxo_profile_cache";
  // The first case resolves to outside, which is not directly within support. In the last one the
  // legacy path and the live folder are the same, so removing it would delete the profiles in use.
  const std::vector<Case> cases = {
      {"the legacy name is a link out of the support folder", [&] { fs::create_symlink(outside, legacy); },
       [&] { return support.string(); }, [&] { return cache.string(); },
       [&] {
         EXPECT_TRUE(fs::exists(outside / "keep.txt"));
         EXPECT_TRUE(fs::is_symlink(legacy));
       }},
      {"the support folder is relative",
       [&] {
         fs::create_directories(legacy);
         write(legacy / "profile_a.json");
       },
       [&] { return std::string("support"); }, [&] { return cache.string(); },
       [&] { EXPECT_TRUE(fs::exists(legacy / "profile_a.json")); }},
      {"the cache folder is the support folder, so the legacy folder is the live one",
       [&] {
         fs::create_directories(legacy);
         write(legacy / "profile_a.json");
       },
       [&] { return support.string(); }, [&] { return support.string(); },
       [&] { EXPECT_TRUE(fs::exists(legacy / "profile_a.json")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // remove_all deletes a link itself and not its target, so the link made by the first case goes
    // while outside stays for the other cases.
    fs::remove_all(legacy, ec);
    fs::remove(legacy, ec);
    c.arrange();
    // Runs after arrange, since the look at the legacy folder happens on this first use and is not
    // repeated until the next configure.
    useCache(c.supportText(), c.cacheText());
    c.check();
  }
}

TEST_F(DraxoLegacyFolderTest, LooksOncePerProcess) {
  const fs::path legacy = support / "draxo_profile_cache";
  useCache(support.string(), cache.string());
  // Created only after the first look has been spent. The load below is called directly because
  // another useCache would reconfigure the cache and make it look again.
  fs::create_directories(legacy);
  write(legacy / "profile_a.json");
  EXPECT_EQ(await(DraxoProfileCache::load("svc-1")), std::nullopt);
  executor.advance(std::chrono::seconds(1));
  EXPECT_TRUE(fs::exists(legacy / "profile_a.json")) << "only the first use of the folder looks";
}

}  // namespace
}  // namespace korvel::app
