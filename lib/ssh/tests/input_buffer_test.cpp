#include "lib/ssh/buffer.h"

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/conn_test_support.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace korvel::ssh {
namespace {

using runtime::conntest::spawnOn;

// A read made elsewhere (the opening thread's, after it opened a bulk read's packets)
// lands in the room the buffer keeps, and its failure is what the reader's next fill sees.
TEST(InputBufferTest, KeepsRoomForAReadMadeElsewhereAndAnswersItsErrorAtTheNextFill) {
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  auto pipe = runtime::makePipe(rt);
  auto fill = [&](InputBuffer& in, std::size_t atLeast) {
    auto task = spawnOn(rt, in.fill(pipe.first, atLeast));
    clock.runUntilIdle();
    EXPECT_TRUE(task.done());
    return task.done() ? task.value() : runtime::Error::make(runtime::ErrorKind::other, "hung");
  };
  // The pipe hands the bytes over as they are read.
  const std::vector<std::byte> bytes(5000, std::byte{7});
  auto sent = spawnOn(rt, pipe.second->write(bytes));

  InputBuffer in(1024);
  in.keepRoomAhead(true);
  ASSERT_FALSE(fill(in, 10));
  EXPECT_LE(in.size(), 1024u) << "one ordinary read at most";
  ASSERT_GE(in.room().size(), 1024u) << "and room for another behind it";

  const std::size_t before = in.size();
  std::memcpy(in.room().data(), "abc", 3);
  in.appended(3);
  ASSERT_EQ(in.size(), before + 3);
  EXPECT_EQ(std::memcmp(in.data().data() + before, "abc", 3), 0);

  in.holdError(runtime::endOfStreamError());
  EXPECT_FALSE(fill(in, in.size())) << "what is buffered suffices: no read, no error";
  EXPECT_TRUE(runtime::is(fill(in, in.size() + 1), runtime::ErrorKind::endOfStream))
      << "the read made elsewhere failed, though the pipe still holds bytes";
  EXPECT_FALSE(fill(in, in.size() + 1)) << "answered once";
  pipe.first->close();
  clock.runUntilIdle();
  EXPECT_TRUE(sent.done());
}

}  // namespace
}  // namespace korvel::ssh
