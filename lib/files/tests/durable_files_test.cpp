/*
 * Writes a small file, flushes it while the stream is still open, syncs its folder and then tries
 * the failing inputs. The results of flushToDisk and syncFolder convert to true on an error, so
 * EXPECT_FALSE means success.
 */
#include "lib/files/durable_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <unistd.h>

namespace korvel::files {
namespace {

TEST(DurableFilesTest, FlushesWrittenBytesAndSyncsTheFolder) {
  // The process id in the name keeps test processes running at the same time apart.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("korvel-durable-" + std::to_string(currentProcessId()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "f.txt";
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fputs("kept", out);
  EXPECT_FALSE(flushToDisk(out));
  std::fclose(out);
  std::ifstream in(file);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "kept");
  EXPECT_FALSE(syncFolder(folder));
  EXPECT_TRUE(syncFolder(folder / "missing"));
  EXPECT_TRUE(flushToDisk(nullptr));
  EXPECT_EQ(currentProcessId(), static_cast<std::uint64_t>(::getpid()));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace korvel::files
