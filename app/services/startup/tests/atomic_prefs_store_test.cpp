#include "app/services/startup/atomic_prefs_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/services/startup/prefs_errors.h"
#include "app/utils/memory_file_system.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

using json::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using namespace std::chrono_literals;

constexpr const char* kFolder = "/home/u/.local/share/Korvel/KorvelVPN";

class AtomicPrefsStoreTest : public testing::AppLoopTest {
 protected:
  std::string path(const std::string& suffix = "") const { return std::string(kFolder) + "/preferences.json" + suffix; }

  std::shared_ptr<AtomicPrefsStore> makeStore() {
    return std::make_shared<AtomicPrefsStore>(AtomicPrefsStore::Options{files, [] { return std::string(kFolder); }, 4242});
  }

  Json load(const std::shared_ptr<AtomicPrefsStore>& store) { return await(store->getAll()); }

  // Writes of the main file's temporaries (".bak" temporaries have another infix).
  std::size_t mainWrites() const { return files->count(FileOp::write, "preferences.json.4242-"); }
  std::size_t backupWrites() const { return files->count(FileOp::write, "preferences.json.bak.4242-"); }

  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(clock);
};

TEST_F(AtomicPrefsStoreTest, WritesCompactJsonInFirstStoredOrderThroughATemporarySibling) {
  auto store = makeStore();
  EXPECT_EQ(load(store), Json::object());
  EXPECT_TRUE(await(store->setValue("setting.b", Json(1))));
  EXPECT_TRUE(await(store->setValue("setting.a", Json("x y"))));
  EXPECT_TRUE(await(store->setValue("setting.b", Json(true))));
  EXPECT_TRUE(await(store->setValue("setting.l", Json::array({"p", "q"}))));
  EXPECT_EQ(files->text(path()), R"({"setting.b":true,"setting.a":"x y","setting.l":["p","q"]})");

  EXPECT_TRUE(await(store->remove("setting.b")));
  EXPECT_TRUE(await(store->setValue("setting.b", Json(2))));
  EXPECT_EQ(files->text(path()), R"({"setting.a":"x y","setting.l":["p","q"],"setting.b":2})");

  ASSERT_FALSE(files->calls().empty());
  const auto firstWrite = std::find_if(files->calls().begin(), files->calls().end(),
                                       [](const auto& c) { return c.first == FileOp::write; });
  EXPECT_THAT(firstWrite->second, MatchesRegex(".*/preferences\\.json\\.4242-[0-9]+-0\\.tmp"));
  for (const std::string& name : files->names(kFolder)) EXPECT_THAT(name, ::testing::Not(HasSubstr(".tmp")));
}

TEST_F(AtomicPrefsStoreTest, KeysWithoutThePrefixStayInTheFileButAreNotRead) {
  files->put(path(), R"({"other":5,"setting.k":"v","setting.gone":null})");
  auto store = makeStore();
  EXPECT_EQ(load(store), Json::parse(R"({"setting.k":"v"})"));
  EXPECT_TRUE(await(store->setValue("setting.n", Json(1))));
  EXPECT_EQ(files->text(path()), R"({"other":5,"setting.k":"v","setting.n":1})");
  EXPECT_TRUE(await(store->clear()));
  EXPECT_EQ(files->text(path()), R"({"other":5})");
}

struct LoadCase {
  const char* name;
  const char* main;  // nullptr: no main file
  const char* bak;
  const char* bakPrev;
  const char* values;  // expected getAll, or nullptr when the load fails
  const char* note;    // expected recovery note, or nullptr
  bool movedAside;     // a ".corrupt-" copy was made
};

class AtomicPrefsStoreLoadTest : public AtomicPrefsStoreTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(AtomicPrefsStoreLoadTest, RecoversAsTheFilesAllow) {
  const LoadCase& c = GetParam();
  files->createDirectories(kFolder).ignore();
  if (c.main != nullptr) files->put(path(), c.main);
  if (c.bak != nullptr) files->put(path(".bak"), c.bak);
  if (c.bakPrev != nullptr) files->put(path(".bak.prev"), c.bakPrev);
  auto store = makeStore();
  const auto loaded = settle(store->getAll());
  if (c.values == nullptr) {
    ASSERT_TRUE(loaded.hasError());
    EXPECT_EQ(toolkit::async::typeNameOf(loaded.error()), "PrefsFormatException");
    EXPECT_EQ(files->text(path()), c.main) << "a file that cannot be read is left alone";
    return;
  }
  ASSERT_FALSE(loaded.hasError()) << toolkit::async::describe(loaded.error());
  EXPECT_EQ(loaded.value(), Json::parse(c.values));
  if (c.note != nullptr) {
    EXPECT_EQ(store->lastRecoveryNote(), std::optional<std::string>(c.note));
  } else {
    EXPECT_EQ(store->lastRecoveryNote(), std::nullopt);
  }
  std::vector<std::string> corrupt;
  for (const auto& name : files->names(kFolder)) {
    if (name.rfind("preferences.json.corrupt-", 0) == 0) corrupt.push_back(name);
  }
  if (c.movedAside) {
    ASSERT_EQ(corrupt.size(), 1u);
    EXPECT_EQ(corrupt[0], "preferences.json.corrupt-20260101000000");
    EXPECT_EQ(files->text(std::string(kFolder) + "/" + corrupt[0]), c.main);
  } else {
    EXPECT_TRUE(corrupt.empty());
  }
  if (c.note != nullptr) {
    const char* restoredFrom = c.bak != nullptr && std::string(c.bak) != "{}" && std::string(c.bak) != R"({"setting.x":null})"
                                   ? c.bak
                                   : c.bakPrev;
    EXPECT_EQ(files->text(path()), restoredFrom) << "the backup's exact text replaces the main file";
  }
}

constexpr const char* kGood = R"({"setting.a":1})";

INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicPrefsStoreLoadTest,
    ::testing::Values(
        LoadCase{"MissingNoBackup", nullptr, nullptr, nullptr, "{}", nullptr, false},
        LoadCase{"MissingWithBackup", nullptr, kGood, nullptr, kGood, "prefs_restored_from_backup: missing_file", false},
        LoadCase{"ArrayNoBackup", "[]", nullptr, nullptr, "{}", nullptr, false},
        LoadCase{"ArrayWithBackup", "[]", kGood, nullptr, kGood, "prefs_restored_from_backup: PrefsNotObjectException",
                 true},
        LoadCase{"EmptyNoBackup", "", nullptr, nullptr, "{}", nullptr, false},
        LoadCase{"EmptyWithBackup", "", kGood, nullptr, kGood, "prefs_restored_from_backup: PrefsFormatException", true},
        LoadCase{"BrokenJsonNoBackup", "{\"setting.a\":", nullptr, nullptr, nullptr, nullptr, false},
        LoadCase{"BrokenJsonEmptyBakGoodPrev", "{\"setting.a\":", "{}", kGood, kGood,
                 "prefs_restored_from_backup: PrefsFormatException", true},
        LoadCase{"BrokenJsonNullOnlyBakGoodPrev", "{\"setting.a\":", R"({"setting.x":null})", kGood, kGood,
                 "prefs_restored_from_backup: PrefsFormatException", true},
        LoadCase{"InvalidUtf8WithBackup", "{\"setting.a\":\"\xff\"}", kGood, nullptr, kGood,
                 "prefs_restored_from_backup: PrefsFormatException", true},
        LoadCase{"InvalidUtf8NoBackup", "{\"setting.a\":\"\xff\"}", nullptr, nullptr, nullptr, nullptr, false},
        LoadCase{"NullsDropped", R"({"setting.a":null,"setting.b":2})", nullptr, nullptr, R"({"setting.b":2})",
                 nullptr, false}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(AtomicPrefsStoreTest, AMainFileThatCannotBeReadFailsTheLoadWithoutLookingAtBackups) {
  files->put(path(), kGood);
  files->put(path(".bak"), R"({"setting.b":2})");
  files->failNext(FileOp::read, "preferences.json", 1);
  auto store = makeStore();
  const auto first = settle(store->getAll());
  ASSERT_TRUE(first.hasError());
  EXPECT_EQ(toolkit::async::typeNameOf(first.error()), "FileSystemException");
  // A failed load is not remembered.
  EXPECT_EQ(load(store), Json::parse(kGood));
}

TEST_F(AtomicPrefsStoreTest, ARestoreThatCannotWriteLogsAndStillUsesTheBackup) {
  files->put(path(".bak"), kGood);
  files->failNext(FileOp::rename, ".tmp -> " + path(), 1);
  auto store = makeStore();
  EXPECT_EQ(load(store), Json::parse(kGood));
  EXPECT_EQ(store->lastRecoveryNote(), std::optional<std::string>("prefs_restored_from_backup: missing_file"));
  EXPECT_TRUE(logs.containsFragment("Error restoring preferences from backup: FileSystemException"));
  EXPECT_FALSE(files->exists(path()));
}

TEST_F(AtomicPrefsStoreTest, TenChangesDuringARunningWriteCostExactlyOneMoreWrite) {
  auto store = makeStore();
  load(store);
  files->hold(FileOp::write);
  auto first = store->setValue("setting.k0", Json(0));
  executor.runUntilIdle();
  ASSERT_EQ(files->waitingCount(), 1u);
  std::vector<toolkit::async::Future<bool>> later;
  for (int i = 1; i <= 10; ++i) later.push_back(store->setValue("setting.k" + std::to_string(i), Json(i)));
  executor.runUntilIdle();
  files->release();
  for (auto& f : later) EXPECT_TRUE(await(f));
  EXPECT_TRUE(await(first));
  EXPECT_EQ(mainWrites(), 2u);
  const Json written = Json::parse(*files->text(path()));
  EXPECT_EQ(written.size(), 11u);
  EXPECT_EQ(written["setting.k10"], 10);
}

TEST_F(AtomicPrefsStoreTest, AFailedWriteIsTriedThreeTimesThenRetriedWithGrowingDelays) {
  auto store = makeStore();
  load(store);
  files->failAlways(FileOp::rename, ".tmp -> " + path());
  const time::MonoTime start = clock.now();
  auto result = store->setValue("setting.a", Json(1));
  EXPECT_FALSE(await(result));
  EXPECT_EQ(clock.now() - start, 450ms) << "attempts at 0, 150 and 450 ms";
  EXPECT_EQ(mainWrites(), 3u);
  EXPECT_TRUE(logs.containsFragment("Error saving preferences to disk: FileSystemException"));

  std::size_t writes = mainWrites();
  for (time::Duration delay : {2s, 4s, 8s, 16s, 32s, 60s, 60s}) {
    executor.advance(delay - 1ms);
    EXPECT_EQ(mainWrites(), writes) << "too early for the retry after " << delay.count();
    executor.advance(1ms);
    EXPECT_EQ(mainWrites(), writes + 1) << "retry due after " << delay.count();
    executor.advance(450ms);
    writes += 3;
    EXPECT_EQ(mainWrites(), writes);
  }

  // The first success ends the retries and resets the sequence to 2 s.
  files->clearFaults();
  executor.advance(60s);
  EXPECT_EQ(files->text(path()), R"({"setting.a":1})");
  writes = mainWrites();
  executor.advance(10min);
  EXPECT_EQ(mainWrites(), writes) << "no retry after a success";

  files->failAlways(FileOp::rename, ".tmp -> " + path());
  EXPECT_FALSE(await(store->setValue("setting.a", Json(2))));
  writes = mainWrites();
  executor.advance(2s);
  EXPECT_EQ(mainWrites(), writes + 1);
}

TEST_F(AtomicPrefsStoreTest, FlushWritesAtOnceWhenAFailedWriteIsOutstanding) {
  auto store = makeStore();
  load(store);
  files->failAlways(FileOp::rename, ".tmp -> " + path());
  EXPECT_FALSE(await(store->setValue("setting.a", Json(1))));
  files->clearFaults();
  const time::MonoTime start = clock.now();
  EXPECT_TRUE(await(store->flush()));
  EXPECT_EQ(clock.now(), start) << "no wait for the retry timer";
  EXPECT_EQ(files->text(path()), R"({"setting.a":1})");
  const std::size_t writes = mainWrites();
  executor.advance(5min);
  EXPECT_EQ(mainWrites(), writes) << "the retry timer was cancelled";
}

TEST_F(AtomicPrefsStoreTest, FlushWaitsForTheRunningWriteAndAnswersItsOutcome) {
  auto store = makeStore();
  load(store);
  EXPECT_TRUE(await(store->flush())) << "nothing to do";

  files->hold(FileOp::write);
  auto write = store->setValue("setting.a", Json(1));
  executor.runUntilIdle();
  auto flushed = store->flush();
  executor.runUntilIdle();
  EXPECT_FALSE(flushed.isReady());
  files->release();
  EXPECT_TRUE(await(flushed));
  EXPECT_EQ(files->text(path()), R"({"setting.a":1})");
}

TEST_F(AtomicPrefsStoreTest, AFolderLookupFailureWhileWritingLogsAndSchedulesNoRetry) {
  bool folderKnown = true;
  auto store = std::make_shared<AtomicPrefsStore>(AtomicPrefsStore::Options{
      files,
      [&folderKnown] {
        if (!folderKnown) throw FileSystemException("look up", "application support", "no such folder");
        return std::string(kFolder);
      },
      4242});
  load(store);
  folderKnown = false;
  EXPECT_FALSE(await(store->setValue("setting.a", Json(1))));
  EXPECT_TRUE(logs.containsFragment("Unable to determine where to write preferences: FileSystemException"));
  folderKnown = true;
  const std::size_t writes = mainWrites();
  executor.advance(10min);
  EXPECT_EQ(mainWrites(), writes);
}

TEST_F(AtomicPrefsStoreTest, TheFirstBackupOfARunKeepsAGoodOldBackupAsPrevious) {
  files->put(path(), R"({"setting.a":1})");
  files->put(path(".bak"), R"({"setting.old":1})");
  auto store = makeStore();
  load(store);
  EXPECT_TRUE(await(store->setValue("setting.a", Json(2))));
  EXPECT_EQ(files->text(path(".bak.prev")), R"({"setting.old":1})");
  EXPECT_EQ(files->text(path(".bak")), R"({"setting.a":2})");

  // Within 60 s the backup stays; after it, the next write refreshes it, and ".bak.prev"
  // is not touched again in this run.
  executor.advance(30s);
  EXPECT_TRUE(await(store->setValue("setting.a", Json(3))));
  EXPECT_EQ(files->text(path(".bak")), R"({"setting.a":2})");
  executor.advance(31s);
  EXPECT_TRUE(await(store->setValue("setting.a", Json(4))));
  EXPECT_EQ(files->text(path(".bak")), R"({"setting.a":4})");
  EXPECT_EQ(files->text(path(".bak.prev")), R"({"setting.old":1})");
}

TEST_F(AtomicPrefsStoreTest, AnUnreadableOldBackupIsOverwrittenAndAnEmptyMapMakesNoBackup) {
  files->put(path(".bak"), "{broken");
  auto store = makeStore();
  load(store);
  EXPECT_TRUE(await(store->clear()));
  EXPECT_EQ(backupWrites(), 0u) << "an empty set is not backed up";
  EXPECT_TRUE(await(store->setValue("setting.a", Json(1))));
  EXPECT_FALSE(files->exists(path(".bak.prev")));
  EXPECT_EQ(files->text(path(".bak")), R"({"setting.a":1})");
}

TEST_F(AtomicPrefsStoreTest, AFailedBackupIsLoggedAndTheWriteStillSucceeds) {
  auto store = makeStore();
  load(store);
  files->failNext(FileOp::rename, ".tmp -> " + path(".bak"), 1);
  EXPECT_TRUE(await(store->setValue("setting.a", Json(1))));
  EXPECT_TRUE(logs.containsFragment("Error saving preferences backup: FileSystemException"));
  EXPECT_FALSE(files->exists(path(".bak")));
  EXPECT_EQ(files->names(kFolder), (std::vector<std::string>{"preferences.json"})) << "no temporary left";
}

TEST_F(AtomicPrefsStoreTest, LoadSweepsTemporariesOlderThanTenMinutes) {
  const time::WallTime now = clock.wallNow();
  files->putWithTime(path(".1-1-0.tmp"), "{}", now - 601s);
  files->putWithTime(path(".bak.1-1-1.tmp"), "{}", now - 601s);
  files->putWithTime(path(".1-2-0.tmp"), "{}", now - 599s);
  files->putWithTime(std::string(kFolder) + "/other.json.1-1-0.tmp", "{}", now - 9000s);
  auto store = makeStore();
  load(store);
  EXPECT_THAT(files->names(kFolder), ElementsAre("other.json.1-1-0.tmp", "preferences.json.1-2-0.tmp"));
}

TEST_F(AtomicPrefsStoreTest, PruningKeepsTheFiveCorruptCopiesWithTheGreatestNames) {
  for (int day = 1; day <= 7; ++day) files->put(path(".corrupt-2026010" + std::to_string(day) + "000000"), "x");
  await(AtomicPrefsStore::pruneCorrupt(files, kFolder).future());
  EXPECT_THAT(files->names(kFolder),
              ElementsAre("preferences.json.corrupt-20260103000000", "preferences.json.corrupt-20260104000000",
                          "preferences.json.corrupt-20260105000000", "preferences.json.corrupt-20260106000000",
                          "preferences.json.corrupt-20260107000000"));
}

TEST_F(AtomicPrefsStoreTest, ChangesMadeBeforeTheFirstLoadCompletesAreKept) {
  files->put(path(), R"({"setting.a":1})");
  files->hold(FileOp::read);
  auto store = makeStore();
  auto set = store->setValue("setting.b", Json(2));
  auto all = store->getAll();
  executor.runUntilIdle();
  files->release();
  EXPECT_TRUE(await(set));
  EXPECT_EQ(await(all), Json::parse(R"({"setting.a":1,"setting.b":2})"));
  EXPECT_EQ(files->count(FileOp::read, "preferences.json"), 1u) << "readers share one load";
}

}  // namespace
}  // namespace korvel::app
