#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/ui/gestures/gesture_arena.h"
#include "platform/toolkit/ui/gestures/hit_test.h"
#include "platform/toolkit/ui/gestures/pointer_dispatcher.h"

namespace korvel::toolkit::ui {
namespace {

using Strings = std::vector<std::string>;

struct Member final : GestureArenaMember {
  Member(std::string name, Strings& log) : name(std::move(name)), log(log) {}
  void acceptGesture(PointerId) override { log.push_back(name + " won"); }
  void rejectGesture(PointerId) override { log.push_back(name + " lost"); }
  std::string name;
  Strings& log;
};

class GestureArenaTest : public ::testing::Test {
 protected:
  Strings log;
  Member a{"a", log}, b{"b", log}, c{"c", log};
  GestureArenaManager arena;
};

TEST_F(GestureArenaTest, AnAcceptanceWhileOpenWinsWhenTheArenaCloses) {
  arena.add(1, a);
  const auto eb = arena.add(1, b);
  eb.resolve(GestureDisposition::accepted);
  EXPECT_TRUE(log.empty());
  arena.close(1);
  EXPECT_EQ(log, (Strings{"a lost", "b won"}));
  EXPECT_FALSE(arena.hasArena(1));
}

TEST_F(GestureArenaTest, TheLastMemberStandingWins) {
  const auto ea = arena.add(1, a);
  arena.add(1, b);
  arena.close(1);
  EXPECT_TRUE(log.empty());
  ea.resolve(GestureDisposition::rejected);
  EXPECT_EQ(log, (Strings{"a lost", "b won"}));
  ea.resolve(GestureDisposition::accepted);  // decided: ignored
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(GestureArenaTest, ABatchDefersTheLastMembersWinUntilItEnds) {
  const auto ea = arena.add(1, a);
  const auto eb = arena.add(1, b);
  arena.close(1);
  {
    GestureArenaManager::Batch batch(arena);
    ea.resolve(GestureDisposition::rejected);
    EXPECT_EQ(log, (Strings{"a lost"}));
    EXPECT_TRUE(arena.hasArena(1));
  }
  EXPECT_EQ(log, (Strings{"a lost", "b won"}));

  // A member that wins outright inside the batch leaves nothing deferred behind.
  log.clear();
  arena.add(2, a);
  const auto e2 = arena.add(2, b);
  arena.add(2, c);
  arena.close(2);
  {
    GestureArenaManager::Batch batch(arena);
    e2.resolve(GestureDisposition::accepted);
  }
  EXPECT_EQ(log, (Strings{"a lost", "c lost", "b won"}));
  (void)eb;
}

TEST_F(GestureArenaTest, SweepGivesTheFirstMemberTheWinUnlessHeld) {
  arena.add(1, a);
  arena.add(1, b);
  arena.add(1, c);
  arena.close(1);
  arena.hold(1);
  arena.sweep(1);
  EXPECT_TRUE(log.empty());
  arena.release(1);
  EXPECT_EQ(log, (Strings{"a won", "b lost", "c lost"}));
}

TEST_F(GestureArenaTest, RejectEndsTheArenaWithEveryoneLosing) {
  arena.add(1, a);
  arena.add(1, b);
  arena.close(1);
  arena.reject(1);
  EXPECT_EQ(log, (Strings{"a lost", "b lost"}));
  EXPECT_FALSE(arena.hasArena(1));
}

TEST(PointerRouterTest, RoutesOfAPointerThenGlobalOnesAndRemovalDuringRouting) {
  PointerRouter router;
  Strings log;
  PointerRouter::RouteId second = 0;
  router.addRoute(1, [&](const PointerEvent&) {
    log.push_back("first");
    router.removeRoute(1, second);
    router.addRoute(1, [&](const PointerEvent&) { log.push_back("late"); });
  });
  second = router.addRoute(1, [&](const PointerEvent&) { log.push_back("second"); });
  router.addGlobalRoute([&](const PointerEvent&) { log.push_back("global"); });
  router.addRoute(2, [&](const PointerEvent&) { log.push_back("other pointer"); });
  router.addRoute(1, [&](const PointerEvent& e) { log.push_back("local " + std::to_string(int(e.localPosition.dx))); },
                  Transform::translation(-10, 0));

  router.route(PointerEvent::move(1, {50, 0}, {}));
  EXPECT_EQ(log, (Strings{"first", "local 40", "global"}));
}

class Recorder final : public HitTestTarget {
 public:
  Recorder(std::string name, Strings& log) : _name(std::move(name)), _log(log) {}
  void handleEvent(const PointerEvent& e, const HitTestEntry&) override {
    _log.push_back(_name + " " + toString(e.type) + " @" + std::to_string(int(e.localPosition.dx)) + "," +
                   std::to_string(int(e.localPosition.dy)) + " d" + std::to_string(int(e.localDelta.dy)));
  }

 private:
  std::string _name;
  Strings& _log;
};

TEST(PointerDispatcherTest, DispatchesAlongTheDownPathInLocalCoordinates) {
  time::VirtualClock clock;
  async::VirtualExecutor executor(clock);
  Strings log;
  auto inner = std::make_shared<Recorder>("inner", log);
  auto outer = std::make_shared<Recorder>("outer", log);
  int hitTests = 0;
  PointerDispatcher dispatcher(executor, [&](HitTestResult& result, Offset) {
    ++hitTests;
    result.pushOffset({-100, -50});  // the inner view sits at (100, 50), scaled twice
    result.pushTransform(Transform::scaling(2));
    result.add(HitTestEntry(inner));
    result.popTransform();
    result.popTransform();
    result.add(HitTestEntry(outer));
  });

  dispatcher.handlePointerEvent(PointerEvent::down(7, {110, 60}, clock.now()));
  dispatcher.handlePointerEvent(PointerEvent::move(7, {110, 70}, clock.now()));
  inner.reset();  // its view went away mid-gesture
  dispatcher.handlePointerEvent(PointerEvent::up(7, {110, 70}, clock.now()));
  EXPECT_EQ(log, (Strings{"inner down @20,20 d0", "outer down @110,60 d0", "inner move @20,40 d20",
                          "outer move @110,70 d10", "outer up @110,70 d0"}));
  EXPECT_EQ(hitTests, 1);  // moves and ups reuse the down's path
  EXPECT_EQ(dispatcher.pointersInContact(), 0u);
}

TEST(PointerDispatcherTest, ADownForAPointerStillDownCancelsTheOldContactFirst) {
  time::VirtualClock clock;
  async::VirtualExecutor executor(clock);
  Strings log;
  auto target = std::make_shared<Recorder>("t", log);
  PointerDispatcher dispatcher(executor, [&](HitTestResult& result, Offset) { result.add(HitTestEntry(target)); });
  dispatcher.handlePointerEvent(PointerEvent::down(1, {10, 10}, clock.now()));
  dispatcher.handlePointerEvent(PointerEvent::down(1, {30, 30}, clock.now()));  // the up was lost
  EXPECT_EQ(log, (Strings{"t down @10,10 d0", "t cancel @10,10 d0", "t down @30,30 d0"}));
  EXPECT_EQ(dispatcher.pointersInContact(), 1u);
  dispatcher.cancelAllPointers(clock.now());
  EXPECT_EQ(log.back(), "t cancel @30,30 d0");
  EXPECT_EQ(dispatcher.pointersInContact(), 0u);
}

TEST(PointerDispatcherTest, ScrollGoesToTheFirstTargetThatOffersToHandleIt) {
  time::VirtualClock clock;
  async::VirtualExecutor executor(clock);
  Strings log;
  PointerDispatcher* self = nullptr;
  struct Scrollable final : HitTestTarget {
    Scrollable(std::string n, Strings& l, PointerDispatcher*& d) : name(std::move(n)), log(l), dispatcher(d) {}
    void handleEvent(const PointerEvent& e, const HitTestEntry&) override {
      if (e.type != PointerEventType::scroll) return;
      dispatcher->signalResolver().registerHandler(
          e, [this](const PointerEvent& s) { log.push_back(name + " scrolls " + std::to_string(int(s.scrollDelta.dy))); });
    }
    std::string name;
    Strings& log;
    PointerDispatcher*& dispatcher;
  };
  auto inner = std::make_shared<Scrollable>("inner", log, self);
  auto outer = std::make_shared<Scrollable>("outer", log, self);
  PointerDispatcher dispatcher(executor, [&](HitTestResult& result, Offset) {
    result.add(HitTestEntry(inner));
    result.add(HitTestEntry(outer));
  });
  self = &dispatcher;
  dispatcher.handlePointerEvent(PointerEvent::scroll(0, {5, 5}, {0, 120}, clock.now()));
  EXPECT_EQ(log, (Strings{"inner scrolls 120"}));
}

}  // namespace
}  // namespace korvel::toolkit::ui
