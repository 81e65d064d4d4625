#include "lib/netstack/buffer/streaming_copy.h"

#include "lib/netstack/stack/tests/test_packets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace korvel::netstack {
namespace {

using testing::pattern;

TEST(StreamingCopy, CopiesEveryByteAtAnyLengthAndAlignment) {
  // Lengths around the plain-copy threshold and the 64-byte steps, to and from offsets
  // that are not aligned; the bytes around the destination stay as they were.
  const std::size_t lengths[] = {0, 1, 15, 255, 256, 257, 319, 320, 321, 1000, 16384, 65536 + 17};
  const std::size_t offsets[] = {0, 1, 7, 15, 16, 33};
  for (const std::size_t n : lengths) {
    for (const std::size_t to : offsets) {
      for (const std::size_t from : {std::size_t{0}, std::size_t{5}}) {
        const auto source = pattern(n + from, static_cast<std::uint32_t>(n));
        std::vector<std::byte> target(n + to + 8, std::byte{0xee});
        streamingCopy(target.data() + to, source.data() + from, n);
        const auto at = target.begin() + static_cast<std::ptrdiff_t>(to);
        EXPECT_TRUE(std::equal(source.begin() + static_cast<std::ptrdiff_t>(from), source.end(), at))
            << n << " to +" << to << " from +" << from;
        EXPECT_TRUE(std::all_of(target.begin(), at, [](std::byte b) { return b == std::byte{0xee}; }));
        EXPECT_TRUE(std::all_of(at + static_cast<std::ptrdiff_t>(n), target.end(),
                                [](std::byte b) { return b == std::byte{0xee}; }));
      }
    }
  }
}

}  // namespace
}  // namespace korvel::netstack
