#include "platform/toolkit/io/random_access_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>

namespace korvel::toolkit::io {
namespace {

namespace fs = std::filesystem;

// A scratch folder with the umask at 0, so that the mode a file comes out with is the mode
// the code asked for.
class RandomAccessFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string base = (fs::temp_directory_path() / "korvel-random-access-XXXXXX").string();
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    folder = base;
    previousUmask = ::umask(0);
  }
  void TearDown() override {
    ::umask(previousUmask);
    fs::remove_all(folder);
  }

  std::string readAll(const RandomAccessFile& file) {
    std::string out;
    std::array<char, 3> chunk{};  // small, so that reads at offsets are exercised
    for (std::uint64_t at = 0;; at += chunk.size()) {
      std::size_t got = 0;
      EXPECT_FALSE(file.readAt(at, chunk, got));
      out.append(chunk.data(), got);
      if (got < chunk.size()) return out;
    }
  }

  fs::path folder;
  mode_t previousUmask = 0;
};

TEST_F(RandomAccessFileTest, WritesReadsAndTruncatesAtOffsets) {
  RandomAccessFile file;
  ASSERT_FALSE(openReadWrite(folder / "f", files::kOwnerOnly, file));
  EXPECT_EQ(fs::status(folder / "f").permissions() & fs::perms::mask, files::kOwnerOnly) << "made with its mode";
  ASSERT_FALSE(file.writeAt(0, "hello world"));
  ASSERT_FALSE(file.writeAt(6, "there"));
  std::uint64_t length = 0;
  ASSERT_FALSE(file.length(length));
  EXPECT_EQ(length, 11u);
  EXPECT_EQ(readAll(file), "hello there");
  ASSERT_FALSE(file.truncate(5));
  ASSERT_FALSE(file.writeAt(5, "!\n"));
  ASSERT_FALSE(file.flushToDisk());
  EXPECT_EQ(readAll(file), "hello!\n");
  std::size_t got = 1;
  std::array<char, 4> past{};
  EXPECT_FALSE(file.readAt(100, past, got));
  EXPECT_EQ(got, 0u) << "nothing past the end";
  EXPECT_FALSE(file.close());
  EXPECT_TRUE(file.writeAt(0, "x")) << "closed";
}

TEST_F(RandomAccessFileTest, AnExistingFileKeepsItsModeAndALinkIsNotFollowed) {
  {
    RandomAccessFile first;
    ASSERT_FALSE(openReadWrite(folder / "f", files::FileMode::owner_read | files::FileMode::owner_write | files::FileMode::group_read, first));
  }
  RandomAccessFile again;
  ASSERT_FALSE(openReadWrite(folder / "f", files::kOwnerOnly, again));
  EXPECT_EQ(fs::status(folder / "f").permissions() & fs::perms::mask,
            files::FileMode::owner_read | files::FileMode::owner_write | files::FileMode::group_read);

  fs::create_symlink(folder / "f", folder / "link");
  RandomAccessFile viaLink;
  EXPECT_TRUE(openReadWrite(folder / "link", files::kOwnerOnly, viaLink));
  EXPECT_TRUE(openReadOnly(folder / "link", viaLink));
  EXPECT_EQ(openReadOnly(folder / "absent", viaLink), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(fs::exists(folder / "absent")) << "reading never makes a file";
}

}  // namespace
}  // namespace korvel::toolkit::io
