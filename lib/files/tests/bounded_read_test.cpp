/*
 * Runs readFileBounded on real files in a scratch folder made anew for each test. The tests pin
 * down that the bound is inclusive and that a missing path is told apart from one that is there
 * but refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

#include "lib/files/bounded_read.h"

namespace korvel::files {
namespace {

namespace fs = std::filesystem;

// A scratch folder, removed afterwards.
class BoundedReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string base = (fs::temp_directory_path() / "korvel-bounded-XXXXXX").string();
    // mkdtemp writes the real name over the six X characters, so base is usable as a path only
    // after this call.
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    folder = base;
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file before a
  // test reads it.
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(BoundedReadTest, ReadsUpToTheBoundAndRefusesMore) {
  const auto path = folder / "state.json";
  writeBytes(path, std::string(100, 'x'));

  const BoundedRead exact = readFileBounded(path, 100);
  EXPECT_EQ(exact.status, BoundedReadStatus::ok);
  EXPECT_EQ(exact.bytes, std::string(100, 'x'));

  const BoundedRead over = readFileBounded(path, 99);
  EXPECT_EQ(over.status, BoundedReadStatus::tooLarge);
  EXPECT_TRUE(over.bytes.empty());

  // Opening the stream truncates the 100 bytes; an empty file fits a bound of 0.
  writeBytes(path, "");
  EXPECT_EQ(readFileBounded(path, 0).status, BoundedReadStatus::ok);
}

TEST_F(BoundedReadTest, MissingFilesLinksAndFoldersAreTold) {
  EXPECT_EQ(readFileBounded(folder / "none", 10).status, BoundedReadStatus::missing);
  EXPECT_EQ(readFileBounded(folder, 10).status, BoundedReadStatus::failed);

  writeBytes(folder / "target", "secret");
  std::filesystem::create_symlink(folder / "target", folder / "link");
  // The target is a six-byte regular file within the bound, so the link itself is what is refused.
  EXPECT_EQ(readFileBounded(folder / "link", 10).status, BoundedReadStatus::failed);
}

}  // namespace
}  // namespace korvel::files
