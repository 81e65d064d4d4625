/*
 * Checks BinaryMessenger on the fixture's virtual executor. Sending only queues work, so a test
 * sends, calls runUntilIdle() to let handlers and responses run, and then looks at what was
 * recorded. The cases tell apart the response kinds reply, noHandler and unanswered, and follow
 * replies that are kept, answered from another thread, answered twice or dropped. Misuse of a
 * reply shows up in the fixture's reports(), so an empty list there is part of what several tests
 * demand.
 */
#include "platform/toolkit/channels/binary_messenger.h"

#include "platform/toolkit/async/zone.h"
#include "platform/toolkit/channels/tests/channel_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace korvel::toolkit::channels {
namespace {

using ::testing::HasSubstr;

// Records responses in order of arrival, whatever their channel, so tests that send several
// messages index them by send order.
class BinaryMessengerTest : public testing::ChannelTest {
 protected:
  // Sends and records the one response.
  void sendRecording(const std::string& channel, Bytes message) {
    messenger.send(channel, std::move(message), [this](BinaryResponse r) {
      // Checked for worker-thread answers too: the response callback must run on the executor, not
      // on the thread that called reply.send().
      EXPECT_TRUE(executor.isCurrentThread());
      responses.push_back(std::move(r));
    });
  }

  std::vector<BinaryResponse> responses;
};

TEST_F(BinaryMessengerTest, HandlerAnswersAndTheResponseArrivesLaterOnTheExecutor) {
  std::vector<Bytes> received;
  messenger.setMessageHandler("echo", [&](Bytes message, BinaryReply reply) {
    // Copied before the 9 is appended, so the request and the reply can be checked separately.
    received.push_back(message);
    message.push_back(9);
    EXPECT_TRUE(reply.send(message));
  });
  sendRecording("echo", Bytes{1, 2});
  EXPECT_TRUE(received.empty());  // nothing runs inside send()
  executor.runUntilIdle();
  EXPECT_EQ(received, (std::vector<Bytes>{{1, 2}}));
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].kind, BinaryResponse::Kind::reply);
  EXPECT_EQ(responses[0].bytes, (Bytes{1, 2, 9}));
}

TEST_F(BinaryMessengerTest, NoHandlerIsDistinctFromAnEmptyReply) {
  messenger.setMessageHandler("empty", [](Bytes, BinaryReply reply) { reply.send({}); });
  sendRecording("nobody", Bytes{1});
  sendRecording("empty", Bytes{1});
  executor.runUntilIdle();
  ASSERT_EQ(responses.size(), 2u);
  // The kind has to be checked, not the bytes: an empty reply is a real answer. A missing handler
  // is an ordinary outcome and leaves no report.
  EXPECT_EQ(responses[0].kind, BinaryResponse::Kind::noHandler);
  EXPECT_EQ(responses[1].kind, BinaryResponse::Kind::reply);
  EXPECT_TRUE(responses[1].bytes.empty());
  EXPECT_TRUE(reports().empty());
}

TEST_F(BinaryMessengerTest, LinkedEndsReachEachOthersHandlersOnTheSameChannelName) {
  auto [runner, app] = BinaryMessenger::linkedPair(executor);
  // Both sides handle "cli": each end's messages reach the other end's handler only.
  runner->setMessageHandler("cli", [](Bytes, BinaryReply reply) { reply.send(Bytes{1}); });
  app->setMessageHandler("cli", [](Bytes, BinaryReply reply) { reply.send(Bytes{2}); });
  std::vector<std::pair<std::string, BinaryResponse>> got;
  // Both ends use one executor, so the app's exchange, sent first, is also recorded first.
  app->send("cli", Bytes{}, [&](BinaryResponse r) { got.emplace_back("app", std::move(r)); });
  runner->send("cli", Bytes{}, [&](BinaryResponse r) { got.emplace_back("runner", std::move(r)); });
  executor.runUntilIdle();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].first, "app");
  EXPECT_EQ(got[0].second.bytes, (Bytes{1}));  // answered by the runner's handler
  EXPECT_EQ(got[1].first, "runner");
  EXPECT_EQ(got[1].second.bytes, (Bytes{2}));  // answered by the app's handler

  // An end that is gone answers "no handler" at once, never "unanswered".
  app.reset();
  runner->send("cli", Bytes{}, [&](BinaryResponse r) { got.emplace_back("late", std::move(r)); });
  executor.runUntilIdle();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2].second.kind, BinaryResponse::Kind::noHandler);
  EXPECT_TRUE(reports().empty());
}

TEST_F(BinaryMessengerTest, AReplyAnsweredOnAWorkerThreadIsDeliveredOnTheExecutor) {
  BinaryReply kept;
  // Moving the reply out keeps the exchange open after the handler returns; letting it die there
  // would answer unanswered.
  messenger.setMessageHandler("slow", [&](Bytes, BinaryReply reply) { kept = std::move(reply); });
  sendRecording("slow", {});
  executor.runUntilIdle();
  // The worker runs after the loop has gone idle, so its answer can only arrive by a post.
  std::thread([reply = std::move(kept)] { EXPECT_TRUE(reply.send(Bytes{7})); }).join();
  // The worker's send() has already returned true, yet the response waits for the next run of the
  // loop.
  EXPECT_TRUE(responses.empty());
  executor.runUntilIdle();
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].bytes, Bytes{7});
}

TEST_F(BinaryMessengerTest, ASecondAnswerIsRefusedAndReported) {
  messenger.setMessageHandler("twice", [](Bytes, BinaryReply reply) {
    // Copies share one answered state: sending through reply makes copy.send() return false and
    // copy.answered() return true. The first answer stands and the second is reported.
    BinaryReply copy = reply;
    EXPECT_TRUE(reply.send(Bytes{1}));
    EXPECT_FALSE(copy.send(Bytes{2}));
    EXPECT_TRUE(copy.answered());
  });
  sendRecording("twice", {});
  executor.runUntilIdle();
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].bytes, Bytes{1});
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_THAT(reports()[0], HasSubstr("StateError"));
  EXPECT_THAT(reports()[0], HasSubstr("answered twice"));
}

TEST_F(BinaryMessengerTest, ADroppedReplyAnswersUnansweredAndIsReported) {
  // The handler's reply is the last one alive, so its destruction when the handler returns is what
  // produces the response.
  messenger.setMessageHandler("forgetful", [](Bytes, BinaryReply) {});
  sendRecording("forgetful", {});
  executor.runUntilIdle();
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].kind, BinaryResponse::Kind::unanswered);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_THAT(reports()[0], HasSubstr("forgetful was dropped without an answer"));
}

TEST_F(BinaryMessengerTest, AThrowingHandlerIsReportedAndItsCallerStillHearsBack) {
  messenger.setMessageHandler("throws", [](Bytes, BinaryReply) {
    throw async::StateError("handler bug");
  });
  sendRecording("throws", {});
  executor.runUntilIdle();
  ASSERT_EQ(responses.size(), 1u);
  // The exception unwinds past the unanswered reply, so the sender gets the same kind as for a
  // dropped one.
  EXPECT_EQ(responses[0].kind, BinaryResponse::Kind::unanswered);
  // Contains leaves room for further reports besides the exception, such as one about the dropped
  // reply.
  EXPECT_THAT(reports(), ::testing::Contains(HasSubstr("handler bug")));
}

TEST_F(BinaryMessengerTest, WithoutAResponseHandlerAnswersAndDropsGoNowhere) {
  int calls = 0;
  messenger.setMessageHandler("note", [&](Bytes, BinaryReply reply) {
    // The first message is answered and the second dropped. With no response handler nobody is
    // waiting, so even the drop is not reported.
    if (++calls == 1) reply.send(Bytes{1});
  });
  messenger.send("note", {});
  messenger.send("note", {});
  executor.runUntilIdle();
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(reports().empty());
}

TEST_F(BinaryMessengerTest, HandlersAreReplacedAndClearedByRegistration) {
  std::vector<int> hits;
  // Each registration returns a token. Clearing with a token works only while that registration is
  // the current one, so a former owner cannot remove its successor's handler.
  const auto first = messenger.setMessageHandler("c", [&](Bytes, BinaryReply r) {
    hits.push_back(1);
    r.send({});
  });
  const auto second = messenger.setMessageHandler("c", [&](Bytes, BinaryReply r) {
    hits.push_back(2);
    r.send({});
  });
  EXPECT_FALSE(messenger.clearMessageHandler("c", first));  // replaced: not its own any more
  sendRecording("c", {});
  executor.runUntilIdle();
  EXPECT_EQ(hits, std::vector<int>{2});
  EXPECT_TRUE(messenger.clearMessageHandler("c", second));
  EXPECT_FALSE(messenger.hasMessageHandler("c"));
  sendRecording("c", {});
  executor.runUntilIdle();
  EXPECT_EQ(responses.back().kind, BinaryResponse::Kind::noHandler);
}

TEST_F(BinaryMessengerTest, AHandlerMayClearItselfWhileItRuns) {
  messenger.setMessageHandler("once", [this](Bytes, BinaryReply reply) {
    // The handler goes on to reply after removing its own registration, so the messenger has to
    // keep the callable alive until it returns.
    messenger.clearMessageHandler("once");
    reply.send(Bytes{1});
  });
  sendRecording("once", {});
  // Queued while the handler is still registered, but answered noHandler: the handler is looked up
  // on delivery, not on sending.
  sendRecording("once", {});
  executor.runUntilIdle();
  ASSERT_EQ(responses.size(), 2u);
  EXPECT_EQ(responses[0].bytes, Bytes{1});
  EXPECT_EQ(responses[1].kind, BinaryResponse::Kind::noHandler);
}

inline const async::ZoneKey<std::string> kAttempt{"attempt"};

TEST_F(BinaryMessengerTest, HandlersRunInTheRootZoneAndResponsesInTheSendersZone) {
  const std::string* seenByHandler = nullptr;
  std::optional<std::string> seenByResponse;
  messenger.setMessageHandler("z", [&](Bytes, BinaryReply reply) {
    // get() gives null when the zone has no such value, which is expected here although the
    // message was sent inside a zone that sets it.
    seenByHandler = async::Zone::current().get(kAttempt);
    reply.send({});
  });
  async::Zone::run(async::ZoneValues().set(kAttempt, "a-1"), [&] {
    messenger.send("z", {}, [&](BinaryResponse) {
      // Copies the string, because the zone that owns it may be gone by the time of the checks.
      if (const std::string* a = async::Zone::current().get(kAttempt)) seenByResponse = *a;
    });
  });
  // Runs outside the zone, so the response can see "a-1" only if send() captured the sender's
  // zone.
  executor.runUntilIdle();
  EXPECT_EQ(seenByHandler, nullptr);
  EXPECT_EQ(seenByResponse, "a-1");
}

TEST_F(BinaryMessengerTest, AnswersAfterTheMessengerIsGoneAreDroppedQuietly) {
  auto own = std::make_unique<BinaryMessenger>(executor);
  BinaryReply kept;
  bool responded = false;
  own->setMessageHandler("late", [&](Bytes, BinaryReply reply) { kept = reply; });
  own->send("late", {}, [&](BinaryResponse) { responded = true; });
  executor.runUntilIdle();
  own.reset();
  // The reply outlives its messenger. It still accepts its first answer and returns true, but the
  // answer has nowhere to go.
  std::thread([kept] { EXPECT_TRUE(kept.send(Bytes{1})); }).join();
  executor.runUntilIdle();
  // Releases the test's own copy before the checks, so that a report made on destruction would be
  // noticed.
  kept = BinaryReply();
  EXPECT_FALSE(responded);
  EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace korvel::toolkit::channels
