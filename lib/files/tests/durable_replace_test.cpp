/*
 * Checks how files are created and replaced on a real file system: the mode of the result, what
 * happens to leftovers and links, and what remains after a failure. The tests set up a state with
 * the fixture's helpers, call the library, then look at the folder again by path or through a
 * descriptor opened earlier. Results convert to true on an error, so EXPECT_FALSE on a call means
 * that it succeeded.
 */
#include "lib/files/durable_replace.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace korvel::files {
namespace {

namespace fs = std::filesystem;

// A scratch folder, removed afterwards, with the umask at 0 so that a mode that comes out of
// a test is the mode the code asked for (the usual 022 would hide a 0644 written as 0666).
class DurableReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string base = (fs::temp_directory_path() / "korvel-replace-XXXXXX").string();
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    folder = base;
    // The umask belongs to the whole process, so the old value is kept for TearDown to put back.
    previousUmask = ::umask(0);
  }
  void TearDown() override {
    ::umask(previousUmask);
    fs::remove_all(folder);
  }

  // A file that cannot be opened reads as an empty string, so comparing with non-empty text also
  // proves that the file is there.
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The chmod gives the exact mode even when the file existed before, since opening an existing
  // file leaves its mode alone. A failed assertion here ends only this helper, not the test that
  // called it.
  static void write(const fs::path& path, const std::string& text, mode_t mode) {
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }
  // Looks at a link itself rather than its target, and gives 0 for a missing path, which matches
  // none of the modes expected here. The mask drops the file type bits.
  static mode_t modeOf(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
  }

  fs::path folder;
  mode_t previousUmask = 0;
};

TEST_F(DurableReplaceTest, TheTargetHasTheCallersModeWhateverWasThereBefore) {
  struct Case {
    const char* name;
    bool targetBefore;     // a target written 0644 by someone else (an older build)
    bool leftoverBefore;   // a temporary of the same name left by an interrupted write
    FileMode mode;
    mode_t expected;
  };
  const Case cases[] = {
      {"new target, owner only", false, false, kOwnerOnly, 0600},
      {"a 0644 target becomes 0600", true, false, kOwnerOnly, 0600},
      {"a 0644 leftover temporary is not reused", true, true, kOwnerOnly, 0600},
      {"a document mode", false, false, kOwnerOnly | FileMode::group_read | FileMode::others_read, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = folder / "prefs.json";
    const fs::path temporary = folder / "prefs.json.1-2-3.tmp";
    // The cases share one folder, so the target of the case before must go; its temporary is
    // already checked to be gone at the end of the loop.
    fs::remove(target);
    if (c.targetBefore) write(target, "old", 0644);
    // Writing into this file instead of a new one would carry its 0644 over to the target, because
    // a rename keeps the mode.
    if (c.leftoverBefore) write(temporary, "leftover", 0644);

    EXPECT_FALSE(replaceFile(target, "{\"token\":\"secret\"}", {.mode = c.mode, .temporary = temporary}));

    EXPECT_EQ(read(target), "{\"token\":\"secret\"}");
    EXPECT_EQ(modeOf(target), c.expected);
    EXPECT_FALSE(fs::exists(temporary));
  }
}

TEST_F(DurableReplaceTest, ANewFileHasItsModeBeforeItsFirstByte) {
  const fs::path path = folder / "session.json.tmp";
  NewFile file;
  ASSERT_FALSE(createNewFile(path, kOwnerOnly, file));
  // Nothing written yet: this is the file as anyone else could first see it.
  EXPECT_EQ(modeOf(path), 0600u);
  // Size 0 together with the mode above shows that the mode was not put right after writing.
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_FALSE(file.writeAll("tokens"));
  EXPECT_FALSE(file.flushToDisk());
  EXPECT_FALSE(file.close());
  EXPECT_FALSE(file.close());  // idempotent
  EXPECT_EQ(read(path), "tokens");
}

TEST_F(DurableReplaceTest, ADescriptorHeldOnALeftoverTemporarySeesNoneOfTheNewBytes) {
  // Another local user opened the leftover while it was readable and keeps the descriptor.
  const fs::path target = folder / "session.json";
  const fs::path temporary = folder / "session.json.tmp";
  write(temporary, "", 0644);
  // A descriptor stays with the file it was opened on, not with the name. Were the leftover
  // truncated and refilled, this one would see the new bytes.
  const int spy = ::open(temporary.c_str(), O_RDONLY);
  ASSERT_GE(spy, 0);

  EXPECT_FALSE(replaceFile(target, "{\"refresh_token\":\"r1\"}", {.temporary = temporary}));

  char buffer[64];
  // A read of 0 is the end of the file: the old leftover is still empty although the target now
  // has its content.
  EXPECT_EQ(::read(spy, buffer, sizeof buffer), 0);
  ::close(spy);
  EXPECT_EQ(read(target), "{\"refresh_token\":\"r1\"}");
}

TEST_F(DurableReplaceTest, CreatingANewFileRefusesATakenNameAndDoesNotFollowALink) {
  const fs::path taken = folder / "taken";
  write(taken, "mine", 0600);
  const fs::path link = folder / "link";
  fs::create_symlink(taken, link);
  NewFile file;
  EXPECT_EQ(createNewFile(taken, kOwnerOnly, file), std::errc::file_exists);
  // The link leads to an existing file, but the name itself is taken, which is enough for
  // file_exists.
  EXPECT_EQ(createNewFile(link, kOwnerOnly, file), std::errc::file_exists);
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(read(taken), "mine");
}

TEST_F(DurableReplaceTest, AFailedReplaceLeavesTheTargetAndNoTemporary) {
  struct Case {
    const char* name;
    fs::path target;
    fs::path temporary;
  };
  fs::create_directories(folder / "occupied" / "inside");  // a rename cannot replace it
  const Case cases[] = {
      {"the folder is missing", folder / "missing" / "a.json", folder / "missing" / "a.json.tmp"},
      {"the target is a folder that is not empty", folder / "occupied", folder / "occupied.tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // In the first case no temporary can be created at all. In the second its folder exists, so a
    // temporary can be written and has to be removed again when the rename fails.
    EXPECT_TRUE(replaceFile(c.target, "new", {.temporary = c.temporary}));
    EXPECT_FALSE(fs::exists(c.temporary));
  }
  EXPECT_TRUE(fs::is_directory(folder / "occupied" / "inside"));
}

TEST_F(DurableReplaceTest, RenamingDurablyReplacesALinkInsteadOfFollowingIt) {
  const fs::path elsewhere = folder / "elsewhere.json";
  write(elsewhere, "untouched", 0600);
  const fs::path target = folder / "prefs.json";
  fs::create_symlink(elsewhere, target);
  const fs::path temporary = folder / "prefs.json.tmp";
  ASSERT_FALSE(writeNewFile(temporary, "new", kOwnerOnly));
  // rename acts on the name of the target, so the link is replaced and the file it pointed to
  // keeps its text.
  EXPECT_FALSE(renameDurably(temporary, target));
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(read(target), "new");
  EXPECT_EQ(read(elsewhere), "untouched");
  // A source that does not exist is reported as an error.
  EXPECT_TRUE(renameDurably(folder / "gone", target));
}

}  // namespace
}  // namespace korvel::files
