#include "testing/draxo_node/node/stdio_conn.h"

#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace korvel::testing::draxo_node {
namespace {

// A byte that differs between offsets a page, a pipe or a ring apart, so that a byte
// written over before the reader had it shows.
std::byte patternAt(std::uint64_t offset) {
  return static_cast<std::byte>((offset ^ (offset >> 9) ^ (offset >> 17) ^ (offset >> 23)) & 0xff);
}

struct OutputCase {
  std::string name;
  bool pipe = true;
  // The reader lets the output fill up before it reads on, so that the bytes the pipe
  // refers to are the oldest they can be.
  bool lag = false;
};

class StdioConnOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(StdioConnOutputTest, WritesOfEverySizeReachALaggingReaderInOrderAndIntact) {
  std::array<int, 2> input{-1, -1};
  std::array<int, 2> output{-1, -1};
  ASSERT_EQ(::pipe2(input.data(), O_CLOEXEC), 0);
  if (GetParam().pipe) {
    ASSERT_EQ(::pipe2(output.data(), O_CLOEXEC), 0);
  } else {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, output.data()), 0);
  }
  // Small frames, pages and their neighbours, stages and several stages at once.
  const std::vector<std::size_t> sizes{100,     8191,    8192, 16391, 65536, 256 * 1024, 256 * 1024 + 1,
                                       1 << 20, 3 << 20, 5,    40000};
  std::vector<std::size_t> writes;
  std::uint64_t total = 0;
  for (int round = 0; round < 3; ++round) {
    for (const std::size_t size : sizes) {
      writes.push_back(size);
      total += size;
    }
  }

  std::atomic<bool> writerDone = false;
  std::uint64_t got = 0;
  std::uint64_t firstWrong = UINT64_MAX;
  std::thread reader([&] {
    const int fd = output[0];
    std::vector<std::byte> piece(4096);
    std::uint64_t sinceLag = 0;
    for (;;) {
      if (GetParam().lag && sinceLag >= 128 * 1024) {
        // Until the writer's end has no room left (or the writer is done).
        pollfd room{output[1], POLLOUT, 0};
        while (!writerDone.load() && ::poll(&room, 1, 0) == 1 && (room.revents & POLLOUT)) {
          std::this_thread::yield();
        }
        sinceLag = 0;
      }
      const ssize_t n = ::read(fd, piece.data(), piece.size());
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        const std::uint64_t at = got + static_cast<std::uint64_t>(i);
        if (piece[static_cast<std::size_t>(i)] != patternAt(at) && firstWrong == UINT64_MAX) firstWrong = at;
      }
      got += static_cast<std::uint64_t>(n);
      sinceLag += static_cast<std::uint64_t>(n);
    }
  });

  {
    runtime::Runtime rt(time::SystemClock::instance(), runtime::Runtime::Options{.threads = 1});
    auto conn = makeStdioConn(rt, input[0], output[1]);
    runtime::runBlocking(rt, [&]() -> asio::awaitable<void> {
      std::uint64_t offset = 0;
      std::vector<std::byte> data;
      for (const std::size_t size : writes) {
        data.resize(size);
        for (std::size_t i = 0; i < size; ++i) data[i] = patternAt(offset + i);
        const runtime::IoResult wrote = co_await conn->write(data);
        EXPECT_FALSE(wrote.error) << wrote.error;
        EXPECT_EQ(wrote.bytes, size);
        offset += size;
      }
    }());
    writerDone = true;
    conn->close();
  }
  reader.join();
  ::close(input[1]);
  ::close(output[0]);
  EXPECT_EQ(got, total);
  EXPECT_EQ(firstWrong, UINT64_MAX) << "first wrong byte at offset " << firstWrong;
}

INSTANTIATE_TEST_SUITE_P(Outputs, StdioConnOutputTest,
                         ::testing::Values(OutputCase{"pipe", true, true}, OutputCase{"socket", false, false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace korvel::testing::draxo_node
