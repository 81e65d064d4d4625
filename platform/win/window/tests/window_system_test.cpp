/*
 * Exercises the window port from the caller's side, mostly on the simulated system and once on the
 * Linux one. The simulated tests share a clock, a host and an executor from the fixture, so two
 * systems built on that host see the same desktop, and time moves without real waiting. A window
 * procedure records the kind of each message, and the tests compare that record with what a call
 * should have caused. The Linux test runs on Qt's offscreen platform and checks that a real
 * QWindow follows the record window it is attached to.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>

#include "platform/toolkit/async/virtual_executor.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/window/linux_window_system.h"
#include "platform/win/window/sim_window_system.h"

namespace korvel::platform::win {
namespace {

namespace ws = window_style;

// The clock is declared first because the host and the executor are built on it. Systems are
// locals of the test bodies, so they go before these members do, and a message sent during their
// teardown still finds the received list alive.
class SimWindowSystemTest : public ::testing::Test {
 protected:
  // Registers the class and creates one hidden window (the style lacks kVisible). The rectangle
  // holds edges, not a size: 506 - 100 = 406 wide and 849 - 100 = 749 high, which at 96 DPI is a
  // 400 x 720 client plus 3-pixel frames and a 23-pixel caption. The procedure keeps a reference
  // to the system, which must outlive its windows.
  WindowHandle makeWindow(WindowSystem& system, const std::string& title = "KorvelVPN") {
    system.registerClass({"KorvelVPNTest", [this, &system](WindowHandle h, const WindowMessage& m) {
                            received.push_back(m.kind);
                            return system.defaultProcedure(h, m);
                          }});
    return system.createWindow({"KorvelVPNTest", title, ws::kCaption | ws::kSystemMenu, {100, 100, 506, 849}});
  }

  time::VirtualClock clock;
  sim::SimHost host{clock};
  toolkit::async::VirtualExecutor executor{clock};
  std::vector<MessageKind> received;
};

TEST_F(SimWindowSystemTest, CreationSendsTheCreateMessagesAndTheWindowStartsHidden) {
  auto system = makeSimWindowSystem(host, executor);
  const auto window = makeWindow(*system);
  // Has to stop the test on failure, since the lines below dereference the optional that
  // windowInfo answers.
  ASSERT_NE(window, 0u);
  EXPECT_EQ(received, (std::vector<MessageKind>{MessageKind::nonClientCreate, MessageKind::create}));
  EXPECT_FALSE(system->windowInfo(window)->visible);
  EXPECT_EQ(system->createWindow({"NoSuchClass", "x", 0, {}}), 0u);

  EXPECT_TRUE(system->destroyWindow(window));
  // The procedure is still reachable while the window goes down, so destroy is the last kind
  // recorded; the handle is dead once the call returns.
  EXPECT_EQ(received.back(), MessageKind::destroy);
  EXPECT_FALSE(system->isWindow(window));
  EXPECT_TRUE(system->unregisterClass("KorvelVPNTest"));
}

TEST_F(SimWindowSystemTest, AnotherProcessFindsRestoresAndRaisesTheWindowByClassAndExactTitle) {
  auto first = makeSimWindowSystem(host, executor);
  auto second = makeSimWindowSystem(host, executor);  // another process on the same machine
  const auto window = makeWindow(*first);
  first->showWindow(window, ShowCommand::minimize);
  EXPECT_TRUE(first->windowInfo(window)->minimized);

  // The lookup compares the title exactly, so the lower-case spelling on the next line finds
  // nothing.
  EXPECT_EQ(second->findWindow("KorvelVPNTest", "KorvelVPN"), window);
  EXPECT_EQ(second->findWindow("KorvelVPNTest", "korvelvpn"), 0u);
  EXPECT_FALSE(second->isClassRegistered("KorvelVPNTest"));  // classes belong to their process
  // The second system changes the window and the first one reads the result, which shows that the
  // state is shared and not copied per system.
  second->showWindow(window, ShowCommand::restore);
  second->setForeground(window);
  const auto info = first->windowInfo(window);
  EXPECT_TRUE(info->visible);
  EXPECT_FALSE(info->minimized);
  EXPECT_EQ(first->foreground(), window);
  // The activation was asked for through the second system, yet it reached the procedure
  // registered with the first.
  EXPECT_EQ(received.back(), MessageKind::activate);
}

TEST_F(SimWindowSystemTest, MonitorsAreSettableAndTheNearestOneAnswers) {
  auto& desktop = host.facet<sim::SimDesktop>();
  // The monitors touch at x = 1920. Rect::contains leaves out the right edge, so that column
  // belongs to monitor 2 alone.
  desktop.setMonitors({{1, {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, true},
                       {2, {1920, 0, 4480, 1440}, {1920, 0, 4480, 1400}, 144, false}});
  auto system = makeSimWindowSystem(host, executor);
  EXPECT_EQ(system->monitorFromPoint({0, 0}).id, 1u);
  EXPECT_EQ(system->monitorFromPoint({3000, 500}).dpi, 144u);
  // This point and the next lie on no monitor, so distance decides: (9000, 100) is 4520 pixels
  // from the right edge of monitor 2 and 7080 from that of monitor 1.
  EXPECT_EQ(system->monitorFromPoint({-500, -500}).id, 1u);
  EXPECT_EQ(system->monitorFromPoint({9000, 100}).id, 2u);
}

TEST_F(SimWindowSystemTest, TheFrameScalesWithTheDpiAndAMoveReportsTheNewSize) {
  auto system = makeSimWindowSystem(host, executor);
  const auto style = ws::kCaption | ws::kSystemMenu | ws::kMinimizeBox;
  const auto at96 = system->adjustWindowRectForDpi({0, 0, 400, 720}, style, 96);
  const auto at192 = system->adjustWindowRectForDpi({0, 0, 800, 1440}, style, 192);
  // At 96 DPI the frame adds 6 to the width and 29 to the height; at 192 it adds 12 and 58. The
  // sizes are multiples of 96, so rounding does not disturb the exact doubling.
  EXPECT_EQ(at192.width() - 800, 2 * (at96.width() - 400));
  EXPECT_EQ(at192.height() - 1440, 2 * (at96.height() - 720));
  EXPECT_GT(at96.height() - 720, at96.width() - 400);  // the caption is on top

  const auto window = makeWindow(*system);
  const auto child = system->adoptContent(nullptr);
  system->setParent(child, window);
  // Drops the creation messages so that the exact comparison below sees just what the move caused.
  received.clear();
  const auto rect = system->windowInfo(window)->rect;
  // Moving the right edge alone widens the client area by 10, which is what earns the size
  // message.
  system->moveWindow(window, {rect.left, rect.top, rect.right + 10, rect.bottom}, true);
  EXPECT_EQ(received, (std::vector<MessageKind>{MessageKind::size}));
  EXPECT_EQ(system->windowInfo(child)->parent, window);
}

TEST_F(SimWindowSystemTest, TheLoopRunsUntilAQuitAndAQuitPostedBeforeItEndsItAtOnce) {
  auto system = makeSimWindowSystem(host, executor, std::chrono::hours(1));
  const auto window = makeWindow(*system);
  // The code 3 must be used up by the first run. If it lingered, the second run below would end at
  // once instead of after five seconds.
  system->postQuitMessage(3);
  EXPECT_EQ(system->runMessageLoop(), 3);

  WindowMessage end;
  end.kind = MessageKind::sessionEnd;
  // The callback captures locals by reference; that holds because the loop below runs it before
  // the test body ends.
  executor.postAfter(std::chrono::seconds(5), [&] {
    EXPECT_TRUE(system->postMessage(window, end));
    system->postQuitMessage(0);
  });
  const auto start = clock.now();
  EXPECT_EQ(system->runMessageLoop(), 0);
  // Exact equality is possible because the loop advances the virtual clock straight to the due
  // time.
  EXPECT_EQ(clock.now() - start, std::chrono::seconds(5));
  EXPECT_EQ(system->runMessageLoop(), kSimLoopStalled);  // nothing left: stalls, never hangs
}

// The platform variable has to be set before QGuiApplication is constructed, as Qt picks its
// platform plugin there; that lets the test run without a display.
TEST(LinuxWindowSystemTest, MonitorsAreTheQtScreensAndShowingActsOnTheContent) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // QGuiApplication keeps references to argc and argv, so they are named locals that outlive it.
  int argc = 1;
  char name[] = "window_system_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor(clock);
  auto system = makeLinuxWindowSystem(executor);

  const auto monitor = system->monitorFromPoint({0, 0});
  EXPECT_TRUE(monitor.primary);
  // Bounds rather than exact values, because the screen comes from Qt and not from the test.
  EXPECT_GE(monitor.dpi, 96u);
  EXPECT_GT(monitor.workArea.width(), 0);

  system->registerClass({"KorvelVPNTest", [&](WindowHandle h, const WindowMessage& m) {
                           return system->defaultProcedure(h, m);
                         }});
  const auto window = system->createWindow({"KorvelVPNTest", "KorvelVPN", ws::kCaption, {0, 0, 406, 749}});
  QWindow content;
  const auto child = system->adoptContent(&content);
  // Attaching gives the content its parent's title, but it stays hidden as long as the parent has
  // not been shown.
  system->setParent(child, window);
  EXPECT_EQ(content.title(), QString("KorvelVPN"));
  EXPECT_FALSE(content.isVisible());
  system->showWindow(window, ShowCommand::normal);
  EXPECT_TRUE(content.isVisible());
  system->showWindow(window, ShowCommand::hide);
  EXPECT_FALSE(content.isVisible());
  // Takes the adopted child's handle along with the parent; the QWindow object itself is a local
  // of this test.
  system->destroyWindow(window);
  EXPECT_FALSE(system->isWindow(child));
}

}  // namespace
}  // namespace korvel::platform::win
