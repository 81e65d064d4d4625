// The store's handling of a main file that is a symbolic link, on the real file system.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "app/services/startup/atomic_prefs_store.h"
#include "app/utils/local_file_system.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

namespace fs = std::filesystem;
using json::Json;

// Binary mode keeps the bytes exactly as stored, so the comparisons are byte for byte. A file that
// cannot be opened gives an empty string, which then fails the comparison.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream is destroyed at the end of the statement, so the text is flushed and closed
// before a store reads it.
void writeFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class PrefsSymlinkTest : public testing::AppLoopTest {
 protected:
  PrefsSymlinkTest() {
    std::random_device seed;
    // Two random numbers keep runs apart, which matters because the destructor deletes the whole
    // tree.
    root = fs::temp_directory_path() / ("korvel_prefs_" + std::to_string(seed()) + "_" + std::to_string(seed()));
    folder = root / "support";
    outside = root / "elsewhere";
    fs::create_directories(folder);
    fs::create_directories(outside);
    // Only the path is set here. The tests create the link themselves, and create_symlink would
    // fail if something already stood at this path.
    main = folder / "preferences.json";
  }
  ~PrefsSymlinkTest() override {
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing out of the destructor; links
    // are removed, not followed.
    fs::remove_all(root, ec);
  }

  std::shared_ptr<AtomicPrefsStore> makeStore() {
    const std::string where = folder.string();
    return std::make_shared<AtomicPrefsStore>(
        AtomicPrefsStore::Options{std::make_shared<LocalFileSystem>(), [where] { return where; }, 99});
  }

  fs::path root, folder, outside, main;
};

TEST_F(PrefsSymlinkTest, WritesGoThroughALinkToAFileInTheStoresFolderAndTheLinkStays) {
  writeFile(folder / "real.json", R"({"setting.a":1})");
  // A relative target is resolved from the link's own folder, so this names real.json beside the
  // link.
  fs::create_symlink("real.json", main);
  auto store = makeStore();
  EXPECT_EQ(await(store->getAll()), Json::parse(R"({"setting.a":1})"));
  EXPECT_TRUE(await(store->setValue("setting.b", Json(2))));
  EXPECT_TRUE(fs::is_symlink(main));
  EXPECT_EQ(readFile(folder / "real.json"), R"({"setting.a":1,"setting.b":2})");
}

TEST_F(PrefsSymlinkTest, ALinkToAFileOutsideTheFolderIsReplacedByARegularFile) {
  const fs::path victim = outside / "victim.json";
  writeFile(victim, R"({"setting.a":1})");
  fs::create_symlink(victim, main);
  auto store = makeStore();
  EXPECT_TRUE(await(store->setValue("setting.b", Json(2))));
  EXPECT_FALSE(fs::is_symlink(main));
  // is_regular_file follows links and would also accept a link to a file, so the is_symlink check
  // before it is what proves the replacement.
  EXPECT_TRUE(fs::is_regular_file(main));
  // setting.a survives although the link is dropped: the old content is still read through the
  // link, and only the write stays inside the folder.
  EXPECT_EQ(readFile(main), R"({"setting.a":1,"setting.b":2})");
  EXPECT_EQ(readFile(victim), R"({"setting.a":1})") << "the file the link pointed at is not written";
}

TEST_F(PrefsSymlinkTest, ALinkIntoASubfolderIsNotFollowedEither) {
  fs::create_directories(folder / "sub");
  writeFile(folder / "sub" / "p.json", R"({"setting.a":1})");
  fs::create_symlink(folder / "sub" / "p.json", main);
  auto store = makeStore();
  EXPECT_TRUE(await(store->setValue("setting.a", Json(3))));
  EXPECT_FALSE(fs::is_symlink(main));
  // The old value 1 shows that the 3 went elsewhere; a target below the folder but not directly in
  // it is treated like an outside one.
  EXPECT_EQ(readFile(folder / "sub" / "p.json"), R"({"setting.a":1})");
}

TEST_F(PrefsSymlinkTest, ABrokenLinkIsReplacedByARegularFile) {
  fs::create_symlink(outside / "missing.json", main);
  auto store = makeStore();
  EXPECT_EQ(await(store->getAll()), Json::object());
  EXPECT_TRUE(await(store->setValue("setting.a", Json(1))));
  // symlink_status does not follow links, so this one check also rules out a link.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(main)));
  // Writing through the dangling link would have created this file.
  EXPECT_FALSE(fs::exists(outside / "missing.json"));
}

TEST_F(PrefsSymlinkTest, RealFilesKeepBackupsAndLeaveNoTemporaries) {
  auto store = makeStore();
  EXPECT_TRUE(await(store->setValue("setting.a", Json("é"))));
  EXPECT_EQ(readFile(main), "{\"setting.a\":\"é\"}");
  EXPECT_EQ(readFile(folder / "preferences.json.bak"), "{\"setting.a\":\"é\"}");
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    ++entries;
    EXPECT_EQ(e.path().extension() == ".tmp", false) << e.path();
  }
  // The exact count, the main file and its backup, also catches leftovers that do not end in .tmp.
  EXPECT_EQ(entries, 2u);
}

}  // namespace
}  // namespace korvel::app
