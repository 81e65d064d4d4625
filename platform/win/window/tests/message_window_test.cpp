#include "platform/win/window/message_window.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::platform::win {
namespace {

TEST(MessageWindowTest, PostsRunOnTheExecutorInOrderUntilDestroyed) {
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor(clock);
  auto window = MessageWindow::create(executor, "KorvelVPNCliPipeServer");
  std::vector<int> ran;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(window->post([&ran, i] { ran.push_back(i); }));
    }
  });
  worker.join();
  EXPECT_TRUE(ran.empty());  // nothing runs on the posting thread
  executor.runUntilIdle();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));

  // Queued before destroy(), run after it: dropped. Posted after it: refused.
  EXPECT_TRUE(window->post([&ran] { ran.push_back(9); }));
  window->destroy();
  EXPECT_FALSE(window->post([&ran] { ran.push_back(10); }));
  window.reset();
  executor.runUntilIdle();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace korvel::platform::win
