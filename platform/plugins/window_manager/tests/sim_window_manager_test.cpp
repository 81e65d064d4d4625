#include "platform/plugins/window_manager/sim_window_manager.h"

#include <gtest/gtest.h>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::plugins {
namespace {

class SimWindowManagerTest : public ::testing::Test {
 protected:
  SimWindowManagerTest() {
    windows.setListener([this](WindowEvent e) { events.push_back(e); });
  }
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor ui{clock};
  SimWindowManager windows{ui};
  std::vector<WindowEvent> events;
};

TEST_F(SimWindowManagerTest, APreventedCloseOnlyReportsTheRequest) {
  windows.show();
  windows.focus();
  windows.setPreventClose(true);
  windows.userClose();
  ui.runUntilIdle();
  EXPECT_TRUE(windows.state().visible);
  EXPECT_FALSE(windows.state().destroyed);
  EXPECT_EQ(events, (std::vector<WindowEvent>{WindowEvent::show, WindowEvent::focus, WindowEvent::close}));
}

TEST_F(SimWindowManagerTest, AnAllowedCloseHidesAndDestroysTheWindow) {
  windows.show();
  windows.close();
  windows.show();  // a destroyed window stays gone
  ui.runUntilIdle();
  EXPECT_FALSE(windows.state().visible);
  EXPECT_TRUE(windows.state().destroyed);
  EXPECT_EQ(events, (std::vector<WindowEvent>{WindowEvent::show, WindowEvent::close, WindowEvent::hide}));
}

TEST_F(SimWindowManagerTest, MinimizeAndRestore) {
  windows.show();
  windows.focus();
  windows.minimize();
  windows.restore();
  ui.runUntilIdle();
  EXPECT_FALSE(windows.state().minimized);
  EXPECT_TRUE(windows.state().visible);
  EXPECT_FALSE(windows.state().focused);
  EXPECT_EQ(events, (std::vector<WindowEvent>{WindowEvent::show, WindowEvent::focus, WindowEvent::minimize,
                                              WindowEvent::blur, WindowEvent::restore}));
}

}  // namespace
}  // namespace korvel::plugins
