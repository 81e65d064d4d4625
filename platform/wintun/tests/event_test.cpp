/*
 * Checks that an event keeps its signal until it is reset, and that waitAny() reports which handle
 * woke it, a time-out or a failure.
 */
#include "platform/wintun/event.h"
#include "platform/wintun/failure.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace korvel::platform::wintun {
namespace {

using namespace std::chrono_literals;

TEST(WintunEvent, ManualResetStaysSignalledUntilReset) {
  auto event = Event::create();
  ASSERT_TRUE(event);
  auto& e = **event;
  const std::array<WaitHandle, 1> handles{e.handle()};
  EXPECT_FALSE(e.isSet());
  // A zero time-out only polls; an empty optional inside a successful result means that nothing
  // was signalled.
  EXPECT_EQ(waitAny(handles, 0ms).value(), std::nullopt);
  // set() returns an error object, so false means success.
  ASSERT_FALSE(e.set());
  ASSERT_FALSE(e.set());  // setting twice is one signal
  EXPECT_EQ(waitAny(handles, 0ms).value(), std::optional<std::size_t>(0));
  EXPECT_EQ(waitAny(handles, 0ms).value(), std::optional<std::size_t>(0));  // still set
  e.reset();
  EXPECT_EQ(waitAny(handles, 0ms).value(), std::nullopt);
  auto initially = Event::create(true);
  ASSERT_TRUE(initially);
  EXPECT_TRUE((*initially)->isSet());
}

TEST(WintunEvent, AStopEventWakesAThreadWaitingOnBoth) {
  auto readEvent = Event::create();
  auto stopEvent = Event::create();
  ASSERT_TRUE(readEvent && stopEvent);
  // Starts as a failure, so the test cannot pass unless the waiter has stored a result.
  runtime::Result<std::optional<std::size_t>> woke = runtime::Error::make(runtime::ErrorKind::other, "not run");
  // The waiter's time-out is a hang guard only: the stop event must end the wait.
  std::thread waiter([&] {
    const std::array<WaitHandle, 2> handles{(*readEvent)->handle(), (*stopEvent)->handle()};
    woke = waitAny(handles, 30s);
  });
  // The signal stays set, so it does not matter whether the waiter is already waiting.
  ASSERT_FALSE((*stopEvent)->set());
  // Joining first makes it safe to read woke from this thread.
  waiter.join();
  ASSERT_TRUE(woke) << woke.error();
  // Index 1 is the stop event's place in the handles array.
  EXPECT_EQ(*woke, std::optional<std::size_t>(1));
}

TEST(WintunEvent, WaitingOnAnInvalidHandleFails) {
  const std::array<WaitHandle, 1> handles{WaitHandle{-1}};
  auto result = waitAny(handles, 0ms);
  ASSERT_FALSE(result);
  EXPECT_TRUE(isFailure(result.error(), FailureCode::invalidHandle));
}

}  // namespace
}  // namespace korvel::platform::wintun
