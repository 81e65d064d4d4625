#include "platform/plugins/secure_storage/linux_secure_storage.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::plugins {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "korvel-secure-storage-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    _path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(_path, ignored);
  }
  const fs::path& path() const { return _path; }

 private:
  fs::path _path;
};

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

std::string contentOf(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class LinuxSecureStorageTest : public ::testing::Test {
 protected:
  // Runs the UI thread until the future answered, then hands it back.
  template <class T>
  toolkit::async::Future<T> settle(toolkit::async::Future<T> future) {
    ui.runUntilIdle();
    EXPECT_TRUE(future.isReady());
    return future;
  }

  TempFolder temp;
  fs::path folder = temp.path() / "share" / "korvelvpn";
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor ui{clock};
  LinuxSecureStorage storage{ui, {.folder = folder}};
};

TEST_F(LinuxSecureStorageTest, KeepsItemsInAUserOnlyFileInAUserOnlyFolder) {
  EXPECT_FALSE(settle(storage.read("access_token")).value().has_value());
  settle(storage.write("access_token", "a1")).value();
  settle(storage.write("refresh_token", "r1")).value();

  EXPECT_EQ(settle(storage.read("access_token")).value(), std::optional<std::string>("a1"));
  EXPECT_TRUE(settle(storage.containsKey("refresh_token")).value());
  EXPECT_FALSE(settle(storage.containsKey("saved_account_sessions")).value());
  EXPECT_EQ(settle(storage.readAll()).value(),
            (std::map<std::string, std::string>{{"access_token", "a1"}, {"refresh_token", "r1"}}));
  EXPECT_EQ(modeOf(folder), 0700);
  EXPECT_EQ(modeOf(storage.filePath()), 0600);
  EXPECT_EQ(contentOf(storage.filePath()), R"({"access_token":"a1","refresh_token":"r1"})");
}

TEST_F(LinuxSecureStorageTest, NarrowsAnExistingFolderToTheUser) {
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 0755);
  settle(storage.write("k", "v")).value();
  EXPECT_EQ(modeOf(folder), 0700);
}

TEST_F(LinuxSecureStorageTest, ReplacesTheFileByRenameAndLeavesNoTemporaryFile) {
  settle(storage.write("k", "old")).value();
  // A reader holding the old file keeps seeing the old content whole: the new content
  // arrives as a new file renamed over it, never written into it.
  const int oldFile = ::open(storage.filePath().c_str(), O_RDONLY);
  ASSERT_GE(oldFile, 0);
  struct stat before {};
  ::fstat(oldFile, &before);

  settle(storage.write("k", "new")).value();
  struct stat after {};
  ASSERT_EQ(::stat(storage.filePath().c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);
  char buffer[64] = {};
  ASSERT_GT(::pread(oldFile, buffer, sizeof buffer - 1, 0), 0);
  EXPECT_STREQ(buffer, R"({"k":"old"})");
  ::close(oldFile);

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"secure_storage.json"});
  EXPECT_EQ(settle(storage.read("k")).value(), std::optional<std::string>("new"));
}

TEST_F(LinuxSecureStorageTest, DeleteRemovesOneItemAndAcceptsAnAbsentOne) {
  settle(storage.write("a", "1")).value();
  settle(storage.write("b", "2")).value();
  settle(storage.deleteKey("a")).value();
  settle(storage.deleteKey("never-written")).value();
  EXPECT_EQ(settle(storage.readAll()).value(), (std::map<std::string, std::string>{{"b", "2"}}));
}

TEST_F(LinuxSecureStorageTest, AnUnreadableFileFailsReadsAndWritesAndIsNotReplaced) {
  const std::string tooDeep = std::string(600, '[') + std::string(600, ']');
  const std::string cases[] = {"{not json", R"({"k":"v","x":)" + tooDeep + "}", R"(["k"])"};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 20));
    fs::create_directories(folder);
    std::ofstream(storage.filePath()) << text;
    auto read = settle(storage.read("k"));
    EXPECT_TRUE(read.hasError());
    auto write = settle(storage.write("k", "v"));
    EXPECT_TRUE(write.hasError());
    EXPECT_THROW(write.value(), SecureStorageException);
    EXPECT_EQ(contentOf(storage.filePath()), text);
  }
}

TEST_F(LinuxSecureStorageTest, AnswersLaterNotInsideTheCall) {
  auto read = storage.read("k");
  bool called = false;
  read.onComplete([&](const auto&) { called = true; });
  EXPECT_FALSE(called);
  ui.runUntilIdle();
  EXPECT_TRUE(called);
}

TEST(DefaultSecureStorageFolderTest, PrefersXdgDataHomeThenHome) {
  const char* savedData = std::getenv("XDG_DATA_HOME");
  const char* savedHome = std::getenv("HOME");
  const std::string data = savedData ? savedData : "";
  const std::string home = savedHome ? savedHome : "";

  ::setenv("XDG_DATA_HOME", "/data/x", 1);
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(defaultSecureStorageFolder(), fs::path("/data/x/korvelvpn"));
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(defaultSecureStorageFolder(), fs::path("/home/u/.local/share/korvelvpn"));
  ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
  EXPECT_EQ(defaultSecureStorageFolder(), fs::path("/home/u/.local/share/korvelvpn"));

  if (savedData) ::setenv("XDG_DATA_HOME", data.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
  if (savedHome) ::setenv("HOME", home.c_str(), 1); else ::unsetenv("HOME");
}

}  // namespace
}  // namespace korvel::plugins
