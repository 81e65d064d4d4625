/*
 * Checks descriptor passing over a real socket pair, sending on ends[0] and receiving on ends[1].
 * One test follows a pipe through a full pass; the others cover refused messages, a closed peer
 * and an empty non-blocking socket. TearDown closes whatever `ends` and `opened` still list, so a
 * test that closes a descriptor itself must also take it off its list.
 */
#include "testing/draxo_node/node/descriptor_passing.h"

#include "lib/runtime/conn_errors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

namespace korvel::testing::draxo_node {
namespace {

// A connected pair of unix stream sockets, closed at the end.
class DescriptorPassingTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()), 0); }
  void TearDown() override {
    for (const int fd : ends) {
      if (fd >= 0) ::close(fd);
    }
    for (const int fd : opened) ::close(fd);
  }
  std::array<int, 2> makePipe() {
    std::array<int, 2> p{-1, -1};
    EXPECT_EQ(::pipe2(p.data(), O_CLOEXEC), 0);
    opened.insert(opened.end(), p.begin(), p.end());
    return p;
  }

  std::array<int, 2> ends{-1, -1};
  std::vector<int> opened;
};

TEST_F(DescriptorPassingTest, TheReceivedDescriptorsNameTheSameFilesAfterTheSenderClosedItsOwn) {
  std::array<int, 2> p = makePipe();
  const std::array<int, 2> sent{p[0], p[1]};
  ASSERT_FALSE(sendDescriptors(ends[0], std::byte{7}, sent));
  ::close(p[1]);
  // p[1] was the last entry makePipe added. Left in the list, its number would be closed again in
  // TearDown, when it may already name a received descriptor.
  opened.pop_back();

  auto got = receiveDescriptors(ends[1], 2);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->tag, std::byte{7});
  ASSERT_EQ(got->fds.size(), 2U);
  opened.insert(opened.end(), got->fds.begin(), got->fds.end());
  // Close-on-exec belongs to a descriptor, not to the open file behind it, so the pipe's O_CLOEXEC
  // does not travel with the message.
  for (const int fd : got->fds) EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  // Written through the received write end, read on the sender's read end.
  ASSERT_EQ(::write(got->fds[1], "x", 1), 1);
  char byte = 0;
  ASSERT_EQ(::read(p[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'x');
}

TEST_F(DescriptorPassingTest, AMessageWithMoreDescriptorsThanAskedForIsRefused) {
  std::array<int, 2> p = makePipe();
  ASSERT_FALSE(sendDescriptors(ends[0], std::byte{1}, std::span<const int>(p)));
  auto got = receiveDescriptors(ends[1], 1);
  ASSERT_FALSE(got);
  EXPECT_TRUE(runtime::is(got.error(), runtime::ErrorKind::invalidArgument)) << got.error();
}

TEST_F(DescriptorPassingTest, AByteWithoutDescriptorsIsRefused) {
  // A plain write carries no ancillary data, so the receiver gets a byte and nothing else.
  ASSERT_EQ(::write(ends[0], "x", 1), 1);
  auto got = receiveDescriptors(ends[1], 2);
  ASSERT_FALSE(got);
  EXPECT_TRUE(runtime::is(got.error(), runtime::ErrorKind::invalidArgument)) << got.error();
}

TEST_F(DescriptorPassingTest, APeerThatClosedFirstIsTheEndOfTheStream) {
  ::close(ends[0]);
  // -1 makes TearDown skip this end.
  ends[0] = -1;
  auto got = receiveDescriptors(ends[1], 2);
  ASSERT_FALSE(got);
  EXPECT_TRUE(runtime::is(got.error(), runtime::endOfStreamError())) << got.error();
}

TEST_F(DescriptorPassingTest, ANonBlockingSocketWithNothingYetSaysTryAgain) {
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
  auto got = receiveDescriptors(ends[1], 2);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().osCode(), std::errc::resource_unavailable_try_again);
}

TEST_F(DescriptorPassingTest, SendingNoDescriptorsOrTooManyIsRefused) {
  const std::vector<int> none;
  // One over the limit, repeating an open descriptor so that only the count is wrong.
  const std::vector<int> tooMany(kMaxPassedDescriptors + 1, ends[0]);
  for (const auto& fds : {none, tooMany}) {
    EXPECT_TRUE(runtime::is(sendDescriptors(ends[0], std::byte{0}, fds), runtime::ErrorKind::invalidArgument)) << fds.size();
  }
}

}  // namespace
}  // namespace korvel::testing::draxo_node
