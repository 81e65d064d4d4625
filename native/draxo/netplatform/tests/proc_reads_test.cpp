/*
 * Checks the /proc readers against a fixed stat line and against the test process itself, whose
 * path, pid and socket inode are known from other calls. Short or malformed text and pid 0 must
 * give an empty result.
 */
#include "native/draxo/netplatform/proc_reads.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace korvel::core::netplatform {
namespace {

TEST(ProcReadsTest, StartTimeIsCountedAfterTheCommandName) {
  // A command name may hold blanks and parentheses.
  const std::string stat = "1234 (a) b (c) S 1 1234 1234 0 -1 4194560 100 0 0 0 5 6 0 0 20 0 1 0 987654 100 200\n";
  // Counting resumes after the last closing parenthesis: S is field 3, which makes 987654 field
  // 22. Splitting the whole line at blanks would miscount this name.
  EXPECT_EQ(parseStartTime(stat), 987654u);
  EXPECT_EQ(parseStartTime("1234 (x) S 1 2"), std::nullopt);
  EXPECT_EQ(parseStartTime("no parenthesis"), std::nullopt);
  // utime and stime, fields 14 and 15.
  EXPECT_EQ(parseStatField(stat, 14), 5u);
  EXPECT_EQ(parseStatField(stat, 15), 6u);
}

TEST(ProcReadsTest, ReadsThisProcess) {
  const auto pid = static_cast<std::uint32_t>(::getpid());
  EXPECT_EQ(processImagePath("/proc", pid), std::filesystem::read_symlink("/proc/self/exe").string());
  const auto started = processStartTime("/proc", pid);
  ASSERT_TRUE(started);
  EXPECT_EQ(processStartTime("/proc", pid), started);
  EXPECT_EQ(processImagePath("/proc", 0), "");
  EXPECT_EQ(processStartTime("/proc", 0), std::nullopt);
  EXPECT_TRUE(processCpuTicks("/proc", pid));
  EXPECT_EQ(processCpuTicks("/proc", 0), std::nullopt);
}

TEST(ProcReadsTest, FindsTheHolderOfASocket) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  struct stat st{};
  ASSERT_EQ(::fstat(fd, &st), 0);
  // The scan has to run before the descriptor is closed, since the socket is found through the
  // process that holds it open.
  const auto owners = socketOwners("/proc", {st.st_ino, 1});  // inode 1 is no socket
  ::close(fd);
  ASSERT_EQ(owners.count(st.st_ino), 1u);
  EXPECT_EQ(owners.at(st.st_ino), static_cast<std::uint32_t>(::getpid()));
  EXPECT_EQ(owners.count(1), 0u);
}

}  // namespace
}  // namespace korvel::core::netplatform
