/*
 * Drives MethodChannel from call to outcome: the call is encoded, carried by the messenger,
 * handled, and its reply envelope decoded into a MethodOutcome. Both fixture channels share one
 * name and one messenger, so a handler set through runner serves the calls made through app. Calls
 * that were sent stay pending until the executor runs, which settle() does for a single call. The
 * cases cover the ordinary outcomes, the error codes that failures on either side turn into,
 * answers and calls from worker threads, and who owns a handler when channels are destroyed.
 */
#include "platform/toolkit/channels/method_channel.h"

#include "platform/toolkit/async/task.h"
#include "platform/toolkit/channels/channel_errors.h"
#include "platform/toolkit/channels/channel_exceptions.h"
#include "platform/toolkit/channels/tests/channel_fixture.h"
#include "platform/toolkit/channels/tests/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace korvel::toolkit::channels {
namespace {

using ::testing::HasSubstr;

// A runner-side channel and an app-side channel of the same name on one messenger.
class MethodChannelTest : public testing::ChannelTest {
 protected:
  // Runs the loop and answers the outcome of a call that must have completed.
  MethodOutcome settle(const async::Future<MethodOutcome>& f) {
    executor.runUntilIdle();
    // EXPECT and not ASSERT, because gtest's fatal assertions cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(f.isReady());
    return f.value();
  }

  // Members of the derived fixture are destroyed before those of its base, so both channels go
  // before the messenger they were built on.
  MethodChannel runner{"app.korvelvpn/test", messenger};
  MethodChannel app{"app.korvelvpn/test", messenger};
};

// The handler of the four-outcome table: answers by method name, as runner handlers do.
void answerByName(const MethodCall& call, const MethodResult& result) {
  // Names are compared exactly, so "Ok" falls through to notImplemented().
  if (call.method == "ok") {
    result.success(EncodableMap{{"echo", call.arguments}});
  } else if (call.method == "fail") {
    result.error("INVALID_ARGS", "Expected map arguments");
  } else if (call.method == "null") {
    result.success();
  } else {
    result.notImplemented();
  }
}

TEST_F(MethodChannelTest, TheFourOutcomesStayApart) {
  runner.setMethodCallHandler(answerByName);
  MethodChannel unhandled("app.korvelvpn/nobody", messenger);
  const EncodableValue args = EncodableMap{{"size", 32}};

  struct Case {
    async::Future<MethodOutcome> future;
    MethodOutcome expected;
  };
  // The calls are all made before the loop runs, so this also checks that replies in flight
  // together reach their own futures.
  std::vector<Case> cases = {
      {app.invokeMethod("ok", args), MethodOutcome::success(EncodableMap{{"echo", args}})},
      {app.invokeMethod("null"), MethodOutcome::success(nullptr)},
      {app.invokeMethod("fail"), MethodOutcome::error("INVALID_ARGS", "Expected map arguments")},
      {app.invokeMethod("Ok"), MethodOutcome::notImplemented()},
      {unhandled.invokeMethod("ok"), MethodOutcome::noHandler()},
  };
  executor.runUntilIdle();
  for (const Case& c : cases) {
    ASSERT_TRUE(c.future.isReady());
    EXPECT_EQ(c.future.value(), c.expected) << c.future.value().debugString();
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(MethodChannelTest, CallTurnsTheOutcomesIntoDistinctExceptions) {
  runner.setMethodCallHandler(answerByName);
  MethodChannel unhandled("app.korvelvpn/nobody", messenger);
  // call() yields the bare value on success and turns the other outcomes into exceptions held by
  // the future. A null result is still a success.
  async::Future<EncodableValue> ok = app.call("null");
  async::Future<EncodableValue> fail = app.call("fail");
  async::Future<EncodableValue> missing = app.call("other");
  async::Future<EncodableValue> nobody = unhandled.call("ok");
  executor.runUntilIdle();

  EXPECT_EQ(ok.value(), EncodableValue());
  EXPECT_EQ(async::typeNameOf(fail.error()), "ChannelError");
  EXPECT_EQ(async::describe(fail.error()), "ChannelError: INVALID_ARGS: Expected map arguments");
  try {
    // Rethrown to get at the typed exception, since code() cannot be read from an exception_ptr.
    std::rethrow_exception(fail.error());
  } catch (const ChannelError& e) {
    EXPECT_EQ(e.code(), "INVALID_ARGS");
  }
  EXPECT_EQ(async::typeNameOf(missing.error()), "MethodNotImplemented");
  EXPECT_EQ(async::typeNameOf(nobody.error()), "MissingChannelHandler");
}

// The coroutine keeps only the pointer across its suspensions, so the channel must outlive the
// task. It calls "status" twice: once to inspect the outcome, once for the value.
async::Task<std::string> readStatus(const MethodChannel* channel) {
  MethodOutcome outcome = co_await channel->invokeMethod("status");
  if (outcome.isNotImplemented()) co_return "not available";
  co_return (co_await channel->call("status")).get<std::string>();
}

TEST_F(MethodChannelTest, CallsAreAwaitableFromTasks) {
  runner.setMethodCallHandler([](MethodCall call, MethodResult result) {
    if (call.method == "status") result.success("connected");
  });
  async::Task<std::string> status = readStatus(&app);
  executor.runUntilIdle();
  ASSERT_TRUE(status.isReady());
  EXPECT_EQ(status.future().value(), "connected");
}

TEST_F(MethodChannelTest, AReplyMovedToAWorkerIsDeliveredOnTheUiThread) {
  std::optional<std::pair<MethodCall, MethodResult>> pending;
  runner.setMethodCallHandler([&](MethodCall call, MethodResult result) {
    EXPECT_TRUE(executor.isCurrentThread());
    // Storing the result keeps the call open after the handler returns.
    pending.emplace(std::move(call), std::move(result));
  });
  bool continuedOnUiThread = false;
  async::Future<MethodOutcome> f = app.invokeMethod("slow", EncodableMap{{"n", 4}});
  // Registered before the call completes, so it observes the thread on which the future is
  // completed.
  f.onComplete([&](const auto&) { continuedOnUiThread = executor.isCurrentThread(); });
  executor.runUntilIdle();
  ASSERT_TRUE(pending);
  // Answered on a worker once the loop is idle: the answer can only arrive by a post.
  std::thread([job = std::move(*pending)] {
    EXPECT_TRUE(job.second.success(*job.first.argument("n")));
  }).join();
  pending.reset();
  // The worker has answered, but the future changes only when the executor runs the posted
  // response.
  EXPECT_FALSE(f.isReady());
  EXPECT_EQ(settle(f), MethodOutcome::success(4));
  EXPECT_TRUE(continuedOnUiThread);
}

TEST_F(MethodChannelTest, AWorkerThreadMayInvokeAndTheHandlerStillRunsOnTheUiThread) {
  runner.setMethodCallHandler([&](MethodCall call, MethodResult result) {
    EXPECT_TRUE(executor.isCurrentThread());
    result.success(call.method);
  });
  async::Future<MethodOutcome> f;
  // join() comes before f is read, so the worker's assignment is finished and visible here. The
  // handler runs later, inside settle().
  std::thread([&] { f = app.invokeMethod("fromWorker"); }).join();
  EXPECT_EQ(settle(f), MethodOutcome::success("fromWorker"));
}

TEST_F(MethodChannelTest, OnlyTheFirstAnswerCountsAndTheRestAreReported) {
  runner.setMethodCallHandler([](MethodCall, MethodResult result) {
    EXPECT_TRUE(result.success(1));
    EXPECT_FALSE(result.error("LATE", "too late"));
    EXPECT_FALSE(result.notImplemented());
  });
  EXPECT_EQ(settle(app.invokeMethod("x")), MethodOutcome::success(1));
  // One report for each refused answer; the first answer reaches the caller unchanged.
  EXPECT_EQ(reports().size(), 2u);
}

TEST_F(MethodChannelTest, AnUnansweredCallEndsWithAnErrorNotAWaitForever) {
  runner.setMethodCallHandler([](MethodCall, MethodResult) {});
  const MethodOutcome outcome = settle(app.invokeMethod("x"));
  // A method caller sees a dropped result as an error outcome with this code, where a raw
  // messenger caller would see the kind unanswered.
  EXPECT_EQ(outcome.errorCode(), errors::kUnanswered);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_THAT(reports()[0], HasSubstr("dropped without an answer"));
}

TEST_F(MethodChannelTest, AThrowingHandlerAnswersHandlerFailed) {
  runner.setMethodCallHandler([](MethodCall, MethodResult) {
    throw std::runtime_error("boom");
  });
  // The channel answers for the handler and puts the exception's text into the error message, so
  // the caller gets more than a bare unanswered.
  const MethodOutcome outcome = settle(app.invokeMethod("x"));
  EXPECT_EQ(outcome.errorCode(), errors::kHandlerFailed);
  EXPECT_THAT(outcome.errorMessage().value_or(""), HasSubstr("boom"));
  EXPECT_EQ(reports().size(), 1u);  // the exception; the reply was answered
}

TEST_F(MethodChannelTest, AMalformedCallIsAnsweredWithAnErrorAndNeverReachesTheHandler) {
  bool called = false;
  runner.setMethodCallHandler([&](MethodCall, MethodResult result) {
    called = true;
    result.success();
  });
  std::vector<BinaryResponse> responses;
  // In turn: no bytes at all; a type byte the format does not define; an int32 where the name must
  // be a string; and the complete call "a" with null arguments followed by one byte too many.
  for (const char* bytes : {"", "05", "03 01 00 00 00 00", "07 01 61 00 00"}) {
    messenger.send(runner.name(), testing::hex(bytes),
                   [&](BinaryResponse r) { responses.push_back(std::move(r)); });
  }
  executor.runUntilIdle();
  EXPECT_FALSE(called);
  ASSERT_EQ(responses.size(), 4u);
  for (const BinaryResponse& r : responses) {
    // The calls went straight to the messenger, so the test has to decode the reply envelopes
    // itself.
    DecodeResult<MethodOutcome> outcome = StandardMethodCodec::shared()->decodeEnvelope(r.bytes);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.value().errorCode(), errors::kMalformedCall);
  }
}

TEST_F(MethodChannelTest, AMalformedReplyIsAnErrorOutcome) {
  // Registered on the messenger under the channel's name, which bypasses the channel's encoding.
  // The reply claims success with 00, but 05 is no known value type.
  messenger.setMessageHandler(runner.name(), [](Bytes, BinaryReply reply) {
    reply.send(testing::hex("00 05"));
  });
  const MethodOutcome outcome = settle(app.invokeMethod("x"));
  EXPECT_EQ(outcome.errorCode(), errors::kMalformedReply);
}

TEST_F(MethodChannelTest, ValuesTheCodecCannotCarryFailLoudly) {
  runner.setMethodCallHandler([](MethodCall, MethodResult result) {
    // 0xff cannot occur in UTF-8. success() still returns true, because the call does get its one
    // answer: an error in place of the value.
    EXPECT_TRUE(result.success(std::string("\xff")));
  });
  EXPECT_EQ(settle(app.invokeMethod("x")).errorCode(), errors::kReplyEncodingFailed);

  // C0 80 is an overlong encoding of the zero character, which UTF-8 forbids.
  async::Future<MethodOutcome> bad = app.invokeMethod("x", std::string("\xc0\x80"));
  // Ready without running the loop: encoding fails inside invokeMethod(), which hands the
  // EncodeError over in the future and does not throw it.
  ASSERT_TRUE(bad.isReady());
  EXPECT_EQ(async::typeNameOf(bad.error()), "EncodeError");
}

TEST_F(MethodChannelTest, CallsWithoutReplyReachTheHandler) {
  std::vector<MethodCall> calls;
  runner.setMethodCallHandler([&](MethodCall call, MethodResult result) {
    calls.push_back(call);
    // The handler is written as for any other call and still receives a result to answer, though
    // no caller waits for it.
    result.success();
  });
  app.invokeMethodWithoutReply("notify", EncodableMap{{"event", "blocked"}});
  executor.runUntilIdle();
  EXPECT_EQ(calls, (std::vector<MethodCall>{MethodCall("notify", EncodableMap{{"event", "blocked"}})}));
}

TEST_F(MethodChannelTest, AChannelTakesOnlyItsOwnHandlerWithItWhenDestroyed) {
  {
    MethodChannel temporary("app.korvelvpn/test", messenger);
    temporary.setMethodCallHandler([](MethodCall, MethodResult r) { r.success("temporary"); });
  }
  // The destroyed channel removed its handler, so the name has none, although runner and app still
  // exist under it.
  EXPECT_TRUE(settle(app.invokeMethod("x")).isNoHandler());

  auto first = std::make_unique<MethodChannel>("app.korvelvpn/test", messenger);
  first->setMethodCallHandler([](MethodCall, MethodResult r) { r.success("first"); });
  // Replaces first's handler under the shared name. Destroying first afterwards must leave this
  // one in place, since the current registration is no longer its own.
  runner.setMethodCallHandler([](MethodCall, MethodResult r) { r.success("runner"); });
  first.reset();
  EXPECT_EQ(settle(app.invokeMethod("x")), MethodOutcome::success("runner"));
}

}  // namespace
}  // namespace korvel::toolkit::channels
