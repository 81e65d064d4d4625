/*
 * Exercises the scratch makers and isPrivateFolder against the real file system, reading modes
 * back with lstat. One test follows the successful path from folder to files and takes a file name
 * apart; the other covers what must be turned down.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "lib/files/private_scratch.h"

namespace korvel::files {
namespace {

namespace fs = std::filesystem;

// The parent comes from makePrivateFolder itself, so the second test can use it as a folder known
// to be private.
class PrivateScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    parent = makePrivateFolder(fs::temp_directory_path(), "korvel-scratch-test-", ec);
    ASSERT_FALSE(ec) << ec.message();
  }
  void TearDown() override { fs::remove_all(parent); }
  static unsigned modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  }
  fs::path parent;
};

TEST_F(PrivateScratchTest, FoldersAndFilesAreThisUsersOnlyAndTheirNamesCannotBeGuessed) {
  const mode_t old = ::umask(0);  // a permissive umask changes nothing
  std::error_code ec;
  // The umask is put back before the first ASSERT, which could leave the test with the process
  // still at 0.
  const fs::path folder = makePrivateFolder(parent, "voice-", ec);
  ::umask(old);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_TRUE(isPrivateFolder(folder));

  const fs::path a = makePrivateFile(folder, "zel-dictation-", "m4a", ec);
  ASSERT_FALSE(ec);
  const fs::path b = makePrivateFile(folder, "zel-dictation-", "m4a", ec);
  ASSERT_FALSE(ec);
  EXPECT_NE(a, b);
  EXPECT_EQ(modeOf(a), 0600u);
  EXPECT_EQ(fs::file_size(a), 0u);
  const std::string name = a.filename().string();
  // 14 characters of prefix, 32 of random part and 4 of ".m4a" make 50.
  ASSERT_EQ(name.size(), std::string("zel-dictation-").size() + 32 + 4) << name;
  EXPECT_TRUE(name.starts_with("zel-dictation-") && name.ends_with(".m4a")) << name;
  // The search starts behind the prefix at 14, so the first character that is not hexadecimal must
  // be the dot at 50 - 4 = 46.
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 14), name.size() - 4) << name;
  // With an empty extension no dot is added either.
  EXPECT_EQ(makePrivateFile(folder, "x-", "", ec).extension(), "");
}

TEST_F(PrivateScratchTest, AFolderOthersMayEnterOrALinkIsNotPrivateAndAMissingFolderFails) {
  const fs::path open = parent / "open";
  fs::create_directory(open);
  // Set explicitly, because a strict umask could have made the new folder private already.
  fs::permissions(open, fs::perms(0755));
  EXPECT_FALSE(isPrivateFolder(open));
  const fs::path link = parent / "link";
  fs::create_directory_symlink(parent, link);
  EXPECT_TRUE(isPrivateFolder(parent));
  // The link leads to the parent that has just passed, so being a link is the one reason left to
  // refuse it.
  EXPECT_FALSE(isPrivateFolder(link));

  std::error_code ec;
  EXPECT_TRUE(makePrivateFile(parent / "gone", "zel-reply-", "wav", ec).empty());
  // This error is not EEXIST, so it ends the first attempt and reaches the caller unchanged.
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  EXPECT_TRUE(makePrivateFolder(parent / "gone", "voice-", ec).empty());
  EXPECT_TRUE(ec);
}

}  // namespace
}  // namespace korvel::files
