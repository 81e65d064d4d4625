#include "app/services/startup/prefs_repair.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/preferences/preferences.h"
#include "app/services/startup/atomic_prefs_store.h"
#include "app/utils/memory_file_system.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

constexpr const char* kFolder = "/data/Korvel/KorvelVPN";

class PrefsRepairTest : public testing::AppLoopTest {
 protected:
  PrefsRepairTest() {
    AtomicPrefsStore::install({files, [] { return std::string(kFolder); }, 7});
    files->createDirectories(kFolder).ignore();
  }

  std::string path(const std::string& suffix = "") const { return std::string(kFolder) + "/preferences.json" + suffix; }
  std::optional<std::string> repair() { return await(PrefsRepair::ensureReadable()); }
  std::size_t corruptCopies() const {
    std::size_t n = 0;
    for (const auto& name : files->names(kFolder)) n += name.rfind("preferences.json.corrupt-", 0) == 0 ? 1 : 0;
    return n;
  }

  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(clock);
};

TEST_F(PrefsRepairTest, AHealthyFileGivesNoNote) {
  files->put(path(), R"({"setting.a":"x"})");
  EXPECT_EQ(repair(), std::nullopt);
  EXPECT_EQ(PrefsRepair::lastRepairNote(), std::nullopt);
  auto prefs = await(Preferences::getInstance());
  EXPECT_EQ(prefs->getString("a"), "x");
}

TEST_F(PrefsRepairTest, ARestoredBackupIsTheNote) {
  files->put(path(), "[1,");
  files->put(path(".bak"), R"({"setting.a":"x"})");
  EXPECT_EQ(repair(), "prefs_restored_from_backup: PrefsFormatException");
  EXPECT_EQ(PrefsRepair::lastRepairNote(), "prefs_restored_from_backup: PrefsFormatException");
}

TEST_F(PrefsRepairTest, BrokenJsonWithoutBackupIsMovedAsideAndPreferencesStartEmpty) {
  files->put(path(), "{\"setting.a\":");
  EXPECT_EQ(repair(), "prefs_reset: PrefsFormatException");
  EXPECT_EQ(corruptCopies(), 1u);
  EXPECT_FALSE(files->exists(path()));
  auto prefs = await(Preferences::getInstance());
  EXPECT_TRUE(prefs->getKeys().empty());
  EXPECT_TRUE(await(prefs->setBool("b", true)));
  EXPECT_EQ(files->text(path()), R"({"setting.b":true})");
}

TEST_F(PrefsRepairTest, AnUnreadableFileIsMovedAsideAndTheBackupRestoredAsMissing) {
  files->put(path(), R"({"setting.a":"new"})");
  files->put(path(".bak"), R"({"setting.a":"old"})");
  files->failNext(FileOp::read, path(), 1);
  EXPECT_EQ(repair(), "prefs_restored_from_backup: missing_file");
  EXPECT_EQ(await(Preferences::getInstance())->getString("a"), "old");
}

TEST_F(PrefsRepairTest, AFileThatCanNeitherBeReadNorMovedLeavesPreferencesUnloaded) {
  files->put(path(), R"({"setting.a":"x"})");
  files->failNext(FileOp::read, path(), 1);
  files->failNext(FileOp::rename, path() + " -> ", 1);
  EXPECT_EQ(repair(), "prefs_repair_failed: FileSystemException");
  // The next use of the facility tries again.
  EXPECT_EQ(await(Preferences::getInstance())->getString("a"), "x");
}

TEST_F(PrefsRepairTest, ALoadFailureWithNoMainFileIsReportedAsUnreadable) {
  // The link check and the load's own look at the main file both fail; the repair finds
  // no file to move.
  files->failNext(FileOp::status, path(), 2);
  EXPECT_EQ(repair(), "prefs_unreadable_no_file: FileSystemException");
}

TEST_F(PrefsRepairTest, ALoadSlowerThanThreeSecondsIsLeftRunningWithoutANote) {
  files->put(path(), R"({"setting.a":"x"})");
  files->hold(FileOp::read);
  const time::MonoTime start = clock.now();
  EXPECT_EQ(repair(), std::nullopt);
  EXPECT_EQ(clock.now() - start, 3s);
  EXPECT_EQ(corruptCopies(), 0u);
  auto later = Preferences::getInstance();
  files->release();
  EXPECT_EQ(await(later)->getString("a"), "x");
}

TEST_F(PrefsRepairTest, FlushInstalledWritesWhatIsOutstandingAndWaitsAtMostTwoSeconds) {
  auto prefs = await(Preferences::getInstance());
  files->failNext(FileOp::rename, ".tmp -> " + path(), 3);
  EXPECT_FALSE(await(prefs->setInt("n", 1)));
  await(AtomicPrefsStore::flushInstalled());
  EXPECT_EQ(files->text(path()), R"({"setting.n":1})");

  files->hold(FileOp::write);
  prefs->setInt("n", 2).ignore();
  const time::MonoTime start = clock.now();
  await(AtomicPrefsStore::flushInstalled());
  EXPECT_EQ(clock.now() - start, 2s) << "a write that hangs does not keep the process";
  files->release();
  executor.runUntilIdle();
}

TEST_F(PrefsRepairTest, FlushInstalledDoesNothingOverAnotherStorage) {
  Preferences::setStorage(nullptr);
  EXPECT_TRUE(settle(AtomicPrefsStore::flushInstalled(), 0s).isReady());
}

}  // namespace
}  // namespace korvel::app
