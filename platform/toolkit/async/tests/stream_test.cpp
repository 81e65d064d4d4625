/*
 * Covers Stream and StreamController in both modes: a single-subscription stream stores events
 * until its one listener arrives, and a broadcast stream sends each event to those listening when
 * it was added. Events go in through the controller and reach listeners when run() drains the
 * virtual executor, which is why many tests check the state both before and after it. Other tests
 * cover cancelling at awkward moments, the lifetime of callbacks and hooks, zones, unhandled
 * errors and first().
 */
#include "platform/toolkit/async/stream.h"
#include "platform/toolkit/async/stream_controller.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/async/zone.h"

#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace korvel::toolkit::async {
namespace {

// Records every event a listener hears as text: "1", "error:boom", "done".
struct Recorder {
  std::vector<std::string> events;

  // The callbacks hold a pointer to this recorder, so it must outlive the deliveries. The
  // subscription may be discarded: doing so does not stop the listening.
  StreamSubscription listen(const Stream<int>& stream) {
    return stream.listen([this](const int& v) { events.push_back(std::to_string(v)); },
                         [this](std::exception_ptr e) { events.push_back("error:" + messageOf(e)); },
                         [this] { events.push_back("done"); });
  }
};

using Events = std::vector<std::string>;

class StreamTest : public ::testing::Test {
 protected:
  void run() { executor.runUntilIdle(); }

  time::VirtualClock clock;
  VirtualExecutor executor{clock};
};

TEST_F(StreamTest, SingleSubscriptionKeepsEarlyEventsAndDeliversInOrderAsynchronously) {
  StreamController<int> controller(executor);
  controller.add(1);
  controller.addError(std::runtime_error("boom"));
  controller.add(2);
  Recorder recorder;
  recorder.listen(controller.stream());
  controller.add(3);
  controller.close();
  EXPECT_TRUE(recorder.events.empty()) << "nothing is delivered inside add() or listen()";

  run();

  EXPECT_EQ(recorder.events, (Events{"1", "error:boom", "2", "3", "done"}));
  // The done event ended the subscription without a cancel().
  EXPECT_FALSE(controller.hasListener());
}

TEST_F(StreamTest, SingleSubscriptionRefusesASecondListenerEvenAfterTheFirstLeft) {
  StreamController<int> controller(executor);
  auto first = controller.stream().listen([](const int&) {});
  EXPECT_THROW(controller.stream().listen([](const int&) {}), StateError);
  // Leaving does not free the place: a single-subscription stream accepts one listener in its
  // whole life.
  first.cancel();
  EXPECT_THROW(controller.stream().listen([](const int&) {}), StateError);
}

TEST_F(StreamTest, BroadcastEventsGoOnlyToTheListenersOfTheirMoment) {
  auto controller = StreamController<int>::broadcast(executor);
  controller.add(0);  // nobody listens: dropped
  Recorder early, late, afterClose;
  early.listen(controller.stream());
  controller.add(1);
  late.listen(controller.stream());  // before 1 is delivered, yet 1 is not for it
  controller.add(2);
  controller.close();
  // Listening to a closed broadcast stream is allowed and brings the done event alone.
  afterClose.listen(controller.stream());
  run();

  EXPECT_EQ(early.events, (Events{"1", "2", "done"}));
  EXPECT_EQ(late.events, (Events{"2", "done"}));
  EXPECT_EQ(afterClose.events, (Events{"done"}));
}

TEST_F(StreamTest, HooksRunOnFirstListenerAndWhenTheLastOneLeaves) {
  struct Case {
    const char* name;
    bool broadcast;
  };
  for (const Case& c : {Case{"single", false}, Case{"broadcast", true}}) {
    SCOPED_TRACE(c.name);
    Events hooks;
    // The same steps run for both modes. The hooks append to one list, so their order and number
    // are checked together.
    StreamController<int> controller(executor, {.broadcast = c.broadcast,
                                                .onListen = [&] { hooks.push_back("listen"); },
                                                .onCancel = [&] { hooks.push_back("cancel"); }});
    auto a = controller.stream().listen([](const int&) {});
    // Checked without a run(): the listen hook is called directly from listen(), unlike the
    // events.
    EXPECT_EQ(hooks, (Events{"listen"}));
    if (c.broadcast) {
      auto b = controller.stream().listen([](const int&) {});
      a.cancel();
      EXPECT_EQ(hooks, (Events{"listen"})) << "one listener is left";
      b.cancel();
      EXPECT_EQ(hooks, (Events{"listen", "cancel"}));
      // A broadcast stream can begin a new listener period after its last listener left. Reusing a
      // also gives the code below a live listener in both modes.
      a = controller.stream().listen([](const int&) {});
      EXPECT_EQ(hooks, (Events{"listen", "cancel", "listen"}));
    }
    // Emptied so that the comparison below sees nothing but what close() causes.
    hooks.clear();
    // Done ends the listener period as a cancel does.
    controller.close();
    run();
    EXPECT_EQ(hooks, (Events{"cancel"}));
    EXPECT_FALSE(a.isActive());
  }
}

TEST_F(StreamTest, HooksCapturingTheirControllerDoNotKeepAClosedStreamAlive) {
  std::weak_ptr<int> alive;
  {
    // The token is copied into both hooks, so it expires once both of them have been freed.
    auto token = std::make_shared<int>(0);
    alive = token;
    StreamController<int> controller(executor);
    // The hook is stored in the controller and holds a copy of that same controller, a cycle that
    // would keep both alive unless it is broken when the stream ends. The lambda is mutable
    // because captured copies are otherwise const and add() needs to change one.
    controller.setOnListen([controller, token]() mutable { controller.add(1); });
    controller.setOnCancel([controller, token] {});
    controller.stream().listen([](const int&) {});
    controller.close();
    run();
  }
  EXPECT_TRUE(alive.expired());
}

TEST_F(StreamTest, CancelDuringDeliveryStopsEventsAlreadyOnTheirWay) {
  auto controller = StreamController<int>::broadcast(executor);
  Events first, second;
  // Declared ahead of both listeners so that the first can cancel the second, whose subscription
  // is assigned later.
  StreamSubscription firstSub, secondSub;
  firstSub = controller.stream().listen([&](const int& v) {
    first.push_back(std::to_string(v));
    // Each listener stops at 1: itself, and the other one too.
    if (v == 1) {
      firstSub.cancel();
      secondSub.cancel();
    }
  });
  // The empty braces leave out the error callback. The done callback is there to show that a
  // cancelled listener does not hear the close either.
  secondSub = controller.stream().listen([&](const int& v) { second.push_back(std::to_string(v)); },
                                         {}, [&] { second.push_back("done"); });
  controller.add(1);
  controller.add(2);
  controller.close();
  run();

  EXPECT_EQ(first, (Events{"1"}));
  EXPECT_EQ(second, Events{}) << "its 1 was posted but not yet delivered when it was cancelled";
}

TEST_F(StreamTest, ScopedSubscriptionCancelsWhenItGoes) {
  StreamController<int> controller(executor);
  Recorder recorder;
  {
    // Taking the subscription into a scoped one ties the listening to this block, which a plain
    // handle does not do.
    ScopedSubscription scoped = recorder.listen(controller.stream());
    // Added while the listener was there, but the block ends before run(), so the cancel discards
    // it along with the later 2.
    controller.add(1);
  }
  controller.add(2);
  run();
  EXPECT_EQ(recorder.events, Events{});
  EXPECT_FALSE(controller.hasListener());
}

TEST_F(StreamTest, ListenerMayDropTheLastHandleOfItsOwnCallbacksWhileRunning) {
  StreamController<int> controller(executor);
  auto big = std::make_shared<std::string>("payload");
  std::string seen;
  StreamSubscription sub;
  sub = controller.stream().listen([&, big](const int&) {
    sub.cancel();  // frees the stored callbacks, this lambda included
    seen = *big;
  });
  // Makes the lambda's copy the last owner of the string. Reading it after the cancel works if the
  // running callback is kept alive until it returns.
  big.reset();
  controller.add(1);
  controller.add(2);
  run();
  EXPECT_EQ(seen, "payload");
}

TEST_F(StreamTest, EventsAfterCloseAreRefused) {
  StreamController<int> controller(executor);
  controller.close();
  // Closing again does nothing, whereas adding to a closed stream throws.
  controller.close();
  EXPECT_TRUE(controller.isClosed());
  EXPECT_THROW(controller.add(1), StateError);
  EXPECT_THROW(controller.addError(std::runtime_error("late")), StateError);
}

TEST_F(StreamTest, CallbacksRunInTheListenersZone) {
  static const ZoneKey<std::string> kWho("who");
  StreamController<int> controller(executor);
  std::vector<std::string> zones;
  // The zone in force at listen() is the one the callbacks get.
  Zone::run(ZoneValues().set(kWho, "listener"), [&] {
    controller.stream().listen([&](const int&) {
      const std::string* who = Zone::current().get(kWho);
      zones.push_back(who ? *who : "none");
    });
  });
  // One event is added from another zone and the next from outside both; neither changes what the
  // listener sees.
  Zone::run(ZoneValues().set(kWho, "producer"), [&] { controller.add(1); });
  controller.add(2);
  run();
  EXPECT_EQ(zones, (std::vector<std::string>{"listener", "listener"}));
}

TEST_F(StreamTest, ErrorWithoutOnErrorGoesToTheUnhandledErrorHandler) {
  std::vector<std::string> unhandled;
  // Replaces the handler for the length of this test, so the error is recorded here.
  ScopedUnhandledErrorHandler handler(
      [&](std::exception_ptr e, const std::string&) { unhandled.push_back(messageOf(e)); });
  StreamController<int> controller(executor);
  std::vector<int> data;
  // No error callback is given, so the error added below has no listener to go to and ends up at
  // the handler.
  controller.stream().listen([&](const int& v) { data.push_back(v); });
  controller.addError(std::runtime_error("lost?"));
  controller.add(5);
  run();
  EXPECT_EQ(unhandled, (std::vector<std::string>{"lost?"}));
  EXPECT_EQ(data, (std::vector<int>{5})) << "an error does not end the stream";
}

TEST_F(StreamTest, FirstAnswersTheFirstEventAndLetsGo) {
  {
    StreamController<int> controller(executor);
    auto first = controller.stream().first();
    controller.add(7);
    // Not wanted by first(), which stops listening after the 7.
    controller.add(8);
    run();
    ASSERT_TRUE(first.isReady());
    EXPECT_EQ(first.value(), 7);
    EXPECT_FALSE(controller.hasListener());
  }
  {
    StreamController<int> controller(executor);
    auto first = controller.stream().first();
    // An error is as good as a value here: it is the first event, so it decides the future.
    controller.addError(std::runtime_error("bad"));
    run();
    EXPECT_THROW(first.value(), std::runtime_error);
  }
  {
    auto controller = StreamController<int>::broadcast(executor);
    auto first = controller.stream().first();
    // Closed without an event, so there is no first value to give and the future fails with a
    // StateError.
    controller.close();
    run();
    EXPECT_THROW(first.value(), StateError);
  }
}

TEST_F(StreamTest, FirstOfAnAbandonedStreamIsABrokenPromise) {
  Future<int> first;
  {
    StreamController<int> controller(executor);
    // The controller goes away without being closed. The future has to fail then, or whoever waits
    // on it would wait forever.
    first = controller.stream().first();
  }
  run();
  ASSERT_TRUE(first.isReady());
  EXPECT_THROW(first.value(), BrokenPromiseException);
}

}  // namespace
}  // namespace korvel::toolkit::async
