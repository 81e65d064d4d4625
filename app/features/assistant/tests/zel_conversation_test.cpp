// The assistant's conversation against the test backend's assistant routes on virtual time:
// the message request as sent (members, limits, checkout fields), its retries while the
// server is not reached and the request kept for the next send, history pages, clearing,
// drafts, failures as translation keys, and late answers of a superseded conversation.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/features/assistant/tests/zel_controller_world.h"
#include "lib/crypto/uuid.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;
using korvel::testing::backend::BackendAnswer;
using korvel::testing::backend::refusal;
using korvel::testing::backend::success;

// The cases send messages or load history through the controller, then compare its public state
// with the requests recorded by the fake adapter and the world. Scripted answers from
// routes().queue are used up one by one, after which the backend's own route answers again, so one
// case can show a failure and the recovery from it. Reply delays on virtual time hold a request
// open while the case acts on the controller.
class ZelConversationTest : public ZelControllerWorld {
 protected:
  // Without a provider the message goes out with no device state to ask for, which suits the cases
  // that are about something else.
  bool send(const std::string& text, ZelClientStateProvider state = nullptr) {
    return await(zel.send(text, "en", "home", std::move(state)).future());
  }
};

TEST_F(ZelConversationTest, AMessageGoesWithItsRequestMembersInOrderAndTheExchangeIsAppended) {
  ZelClientStateProvider state = [] {
    return toolkit::async::makeReadyFuture(std::optional<json::Json>(json::Json{{"vpn", "connected"}}));
  };
  // The spaces and the line break around the text check the trimming: both the posted message and
  // the listed one have lost them.
  ASSERT_TRUE(await(zel.send("  Why is it slow?\n", "ru", "services", state).future()));

  const std::vector<json::Json> posted = postedMessages();
  ASSERT_EQ(posted.size(), 1u);
  std::vector<std::string> members;
  // The names are gathered in document order, so the comparison fails on a moved member as well as
  // on a missing or an extra one.
  for (const auto& [name, value] : posted[0].items()) members.push_back(name);
  EXPECT_EQ(members, (std::vector<std::string>{"request_id", "message", "locale", "client_platform", "client_actions",
                                               "screen", "client_state", "install_channel", "in_app_checkout"}));
  EXPECT_TRUE(crypto::isUuidV4Text(posted[0]["request_id"].get<std::string>()));
  EXPECT_EQ(posted[0]["message"], "Why is it slow?");
  EXPECT_EQ(posted[0]["locale"], "ru");
  EXPECT_EQ(posted[0]["client_platform"], "windows");
  EXPECT_EQ(posted[0]["client_actions"].size(), 8u);
  EXPECT_EQ(posted[0]["client_actions"][0], "routes_configure");
  EXPECT_EQ(posted[0]["screen"], "services");
  EXPECT_EQ(posted[0]["client_state"], (json::Json{{"vpn", "connected"}}));
  EXPECT_EQ(posted[0]["install_channel"], "none");
  EXPECT_EQ(posted[0]["in_app_checkout"], true) << "the account allows gateway checkout";

  ASSERT_EQ(zel.messages().size(), 2u);
  // The user's own message takes the request id as its id, which links the listed entry to the
  // request that carried it.
  EXPECT_EQ(zel.messages()[0].id, posted[0]["request_id"]);
  EXPECT_EQ(zel.messages()[0].role, "user");
  EXPECT_EQ(zel.messages()[0].text, "Why is it slow?");
  EXPECT_EQ(zel.messages()[1].role, "assistant");
  // Two messages were appended but one is unread: the reply counts, the user's own text does not.
  EXPECT_EQ(zel.unreadCount(), 1) << "the panel is closed";
  EXPECT_FALSE(zel.pendingRequest());
  EXPECT_FALSE(zel.busy());
  ASSERT_TRUE(zel.checkoutContext());
  EXPECT_TRUE(zel.checkoutContext()->complete);

  zel.toggle();
  EXPECT_EQ(zel.unreadCount(), 0);
  ASSERT_TRUE(send("again"));
  EXPECT_EQ(zel.unreadCount(), 0) << "a reply while the panel is open is read";
  EXPECT_EQ(requestCount("GET /account/info"), 1u) << "a complete checkout context is cached";
}

TEST_F(ZelConversationTest, TheSizeLimitCountsUtf8BytesAfterTrimming) {
  struct Case {
    std::string text;
    bool sent;
  };
  // Each of these characters takes three bytes, so 2700 of them make 8100 bytes. A limit that
  // counted characters would let the text through.
  std::string threeByte;
  for (int i = 0; i < 2700; ++i) threeByte += "\xE2\x82\xAC";  // 8100 bytes
  // The first text has 8002 bytes as typed and exactly 8000 once trimmed, so it is sent; one byte
  // more is refused without a post.
  const std::vector<Case> cases = {
      {" " + std::string(8000, 'a') + " ", true},
      {std::string(8001, 'a'), false},
      {threeByte, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    fake->clearRequests();
    const int serial = zel.errorSerial();
    EXPECT_EQ(send(c.text), c.sent);
    EXPECT_EQ(postedMessages().size(), c.sent ? 1u : 0u);
    if (!c.sent) {
      EXPECT_EQ(zel.errorKey(), std::optional<std::string>("zel_message_too_long"));
      // The serial grows by one for each error shown, so a repeat of the same key can still be
      // noticed as a new error.
      EXPECT_EQ(zel.errorSerial(), serial + 1);
    }
  }
}

TEST_F(ZelConversationTest, ASendWhileBusyOrWithoutTextChangesNothing) {
  // With a 5 s reply and 1 s passed, the first message is still under way when the next ones are
  // tried.
  replyDelay = 5s;
  toolkit::async::Future<bool> first = zel.send("first", "en", "home", nullptr).future();
  executor.advance(1s);
  ASSERT_TRUE(zel.busy());
  // This error is planted as a marker: a turned-away send that cleared or replaced it would show
  // up in the key or in the serial.
  zel.showError("zel_unavailable");
  const int serial = zel.errorSerial();
  EXPECT_FALSE(await(zel.send("second", "en", "home", nullptr).future()));
  EXPECT_FALSE(await(zel.send(" \n ", "en", "home", nullptr).future()));
  EXPECT_EQ(zel.errorSerial(), serial);
  EXPECT_EQ(zel.errorKey(), std::optional<std::string>("zel_unavailable")) << "not even the error changes";
  EXPECT_TRUE(await(first));
  EXPECT_EQ(postedMessages().size(), 1u);
}

TEST_F(ZelConversationTest, AnUnreachedServerIsTriedFourTimesAndTheRequestIsKeptForTheNextSend) {
  // Four failures cover the first try and its three repeats, so the send gives up with no attempt
  // reaching the backend.
  failMessagePosts(4);
  const time::MonoTime start = clock.now();
  std::vector<time::Duration> sentAt;
  toolkit::async::Future<bool> sending = zel.send("first text", "en", "home", nullptr).future();
  EXPECT_FALSE(await(sending));
  for (const toolkit::http::FakeRequest& r : fake->requests()) {
    // Account info is requested through the same adapter, so the times are taken from message
    // posts alone. The waits add up: 0, 0+1=1, 1+2=3 and 3+4=7 s.
    if (r.url == kMessages) sentAt.push_back(r.sentAt - start);
  }
  EXPECT_EQ(sentAt, (std::vector<time::Duration>{0s, 1s, 3s, 7s})) << "waits of 1 s, 2 s and 4 s";
  EXPECT_EQ(zel.errorKey(), std::optional<std::string>("zel_unavailable"));
  ASSERT_TRUE(zel.pendingRequest());

  // While a request is kept, the next send repeats it and the newly typed text is not used. The
  // fifth post therefore equals the first, and the list shows "first text".
  EXPECT_TRUE(send("something else typed"));
  const std::vector<json::Json> posted = postedMessages();
  ASSERT_EQ(posted.size(), 5u);
  EXPECT_EQ(posted[4], posted[0]) << "the same request id and text";
  EXPECT_EQ(zel.messages()[0].text, "first text");
  EXPECT_FALSE(zel.pendingRequest());
}

TEST_F(ZelConversationTest, RefusedCheckoutFieldsAreLeftOutOnceAndForLaterMessages) {
  // The backend now refuses messages that carry the checkout fields. The controller answers by
  // posting the same request id again without them and shows no error.
  routes().refuseCheckoutFields(true);
  EXPECT_TRUE(send("one"));
  std::vector<json::Json> posted = postedMessages();
  ASSERT_EQ(posted.size(), 2u) << "exactly one silent second post";
  EXPECT_TRUE(posted[0].contains("in_app_checkout"));
  EXPECT_FALSE(posted[1].contains("in_app_checkout"));
  EXPECT_FALSE(posted[1].contains("install_channel"));
  EXPECT_EQ(posted[1]["request_id"], posted[0]["request_id"]);
  EXPECT_FALSE(zel.errorKey());

  EXPECT_TRUE(send("two"));
  posted = postedMessages();
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_FALSE(posted[2].contains("in_app_checkout")) << "no later message carries them";

  // What was learnt of the server survives a reset, as do the open panel and the error serial.
  zel.toggle();
  zel.showError("zel_unavailable");
  const int serial = zel.errorSerial();
  // A reset clears the error key but not the serial, so the next error still gets a number that
  // was not used before.
  zel.reset();
  EXPECT_TRUE(zel.isOpen());
  EXPECT_EQ(zel.errorSerial(), serial);
  EXPECT_FALSE(zel.errorKey());
  EXPECT_TRUE(send("three"));
  posted = postedMessages();
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_FALSE(posted[3].contains("install_channel"));
}

TEST_F(ZelConversationTest, AnInvalidRequestWithoutCheckoutFieldsIsShownAndDropped) {
  // Once the server refused the checkout fields, messages go without them.
  routes().refuseCheckoutFields(true);
  EXPECT_TRUE(send("learn that the fields are refused"));
  // The fields are already left out, so there is nothing more to drop and no silent second post;
  // the refusal has to reach the user.
  routes().queue("messages", refusal(400, "invalid_request", "bad"));
  EXPECT_FALSE(send("refused"));
  EXPECT_EQ(zel.errorKey(), std::optional<std::string>("zel_invalid_request"));
  EXPECT_FALSE(zel.pendingRequest()) << "the server did nothing with it";

  // A 503 leaves it open whether the server acted, so the request is kept. It is not repeated at
  // once either: a second post would have met the backend's normal answer and succeeded.
  routes().queue("messages", refusal(503, "busy", "later"));
  EXPECT_FALSE(send("kept"));
  EXPECT_EQ(zel.errorKey(), std::optional<std::string>("zel_unavailable"));
  ASSERT_TRUE(zel.pendingRequest());
  EXPECT_EQ((*zel.pendingRequest())["message"], "kept");
}

TEST_F(ZelConversationTest, AReplyAlreadyListedAppendsNothingButTheSendSucceeds) {
  routes().addMessage(state(), message("m-listed"));
  loadHistory();
  ASSERT_EQ(zel.messages().size(), 1u);
  // The scripted reply has an id that is already in the list. Neither it nor the user's text is
  // appended, so the exchange does not appear twice and nothing becomes unread.
  routes().queue("messages", success(json::Json{{"schema", 1}, {"message", message("m-listed")}}));
  EXPECT_TRUE(send("hello"));
  EXPECT_EQ(zel.messages().size(), 1u);
  EXPECT_EQ(zel.unreadCount(), 0);
  EXPECT_FALSE(zel.pendingRequest());
}

TEST_F(ZelConversationTest, ALateAnswerOfASupersededConversationChangesNothing) {
  for (const bool signOut : {false, true}) {
    SCOPED_TRACE(signOut ? "signed out" : "reset");
    // Signing in again at the start of each round keeps the rounds independent of what the
    // previous one did to the account.
    signInForTest(kOwner);
    zel.reset();
    replyDelay = 10s;
    toolkit::async::Future<bool> sending = zel.send("late", "en", "home", nullptr).future();
    // The request has been out for 2 of its 10 s, so the reset or the sign-out falls between
    // sending and the answer.
    executor.advance(2s);
    ASSERT_TRUE(zel.busy());
    if (signOut) {
      signOutForTest();
    } else {
      zel.reset();
    }
    EXPECT_FALSE(await(sending));
    EXPECT_TRUE(zel.messages().empty());
    EXPECT_FALSE(zel.errorKey()) << "dropped without a trace";
    EXPECT_FALSE(zel.busy());
    replyDelay = {};
  }
}

TEST_F(ZelConversationTest, HistoryPagesReplaceOrGoBeforeAndSkipListedMessages) {
  for (int i = 1; i <= 60; ++i) routes().addMessage(state(), message("m" + std::to_string(i)));
  // Older pages need the cursor of an earlier load. With none, the call ends without a request
  // rather than fetching the first page.
  settle(zel.load({.older = true}).future());
  EXPECT_TRUE(requests.empty()) << "no cursor: nothing to load";

  loadHistory();
  // A page holds the newest 50 of the 60, m11 to m60, and the cursor is the id of the oldest one
  // listed.
  ASSERT_EQ(zel.messages().size(), 50u);
  EXPECT_EQ(zel.messages().front().id, "m11");
  EXPECT_EQ(zel.nextCursor(), std::optional<std::string>("m11"));
  EXPECT_TRUE(zel.historyExportAvailable());
  EXPECT_TRUE(zel.loaded());

  // A message that arrives between two pages must not shift them. The older page brings m1 to m10,
  // making 60 in the list, and m61 stays out until the next first page.
  routes().addMessage(state(), message("m61"));
  settle(zel.load({.older = true}).future());
  EXPECT_EQ(requests.back(), "GET /assistant/history");
  ASSERT_EQ(zel.messages().size(), 60u);
  EXPECT_EQ(zel.messages().front().id, "m1");
  EXPECT_EQ(zel.messages()[10].id, "m11");
  EXPECT_FALSE(zel.nextCursor());

  loadHistory();
  // The replacing page is m12 to m61, so the older messages loaded before are gone from the list.
  EXPECT_EQ(zel.messages().size(), 50u) << "a first page replaces the list";
  EXPECT_EQ(zel.messages().back().id, "m61");
}

TEST_F(ZelConversationTest, FailuresBecomeTheirKeysAndKeepWhatWasShown) {
  routes().addMessage(state(), message("m1"));
  loadHistory();
  struct Case {
    std::string name;
    BackendAnswer answer;
    std::string key;
  };
  // A 400 gets its own key just for the code invalid_request; with another code it falls to the
  // general one. The last three answers arrive as successes, yet one malformed part fails the
  // whole load.
  const std::vector<Case> cases = {
      {"401", refusal(401, "unauthorized", "x"), "zel_sign_in"},
      {"409", refusal(409, "conflict", "x"), "zel_check_status"},
      {"400 of another code", refusal(400, "limit", "x"), "zel_unavailable"},
      {"schema 2", success(json::Json{{"schema", 2}, {"messages", json::Json::array()}}), "zel_unavailable"},
      {"a message that is no object", success(json::Json{{"schema", 1}, {"messages", json::Json::array({1})}}),
       "zel_unavailable"},
      {"an action whose parameters are a list",
       success(json::Json{{"schema", 1},
                          {"messages", json::Json::array({message(
                                           "m9", json::Json::array({json::Json{{"kind", "app_vpn_connect"},
                                                                               {"status", "pending"},
                                                                               {"parameters", json::Json::array()}}}))})}}),
       "zel_unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    routes().queue("history", c.answer);
    const int serial = zel.errorSerial();
    loadHistory();
    EXPECT_EQ(zel.errorKey(), std::optional<std::string>(c.key));
    EXPECT_EQ(zel.errorSerial(), serial + 1);
    // The error is stamped with the account revision, so that it can be told apart from errors of
    // another sign-in.
    EXPECT_EQ(zel.errorRevision(), std::optional<int>(MyAPI::accountRevision().value()));
    ASSERT_EQ(zel.messages().size(), 1u) << "the history shown stays";
    EXPECT_FALSE(zel.busy());
  }
  // Signed out, the load belongs to no account: nothing is asked and nothing shown.
  signOutForTest();
  requests.clear();
  // The marker makes the later check meaningful: after the load of a signed-out user no error may
  // be left, not even an older one.
  zel.showError("zel_unavailable");
  loadHistory();
  EXPECT_TRUE(requests.empty());
  EXPECT_FALSE(zel.errorKey());
  EXPECT_FALSE(zel.busy());
}

TEST_F(ZelConversationTest, ClearingEmptiesTheHistoryAndCountsAsLoaded) {
  routes().addMessage(state(), message("m1"));
  loadHistory();
  // Clearing empties both sides, the list in the controller and the history on the server, so a
  // later load cannot bring the messages back.
  settle(zel.clear().future());
  EXPECT_TRUE(zel.messages().empty());
  EXPECT_TRUE(zel.loaded()) << "reopening the panel does not fetch the emptied history";
  EXPECT_TRUE(routes().history(state()).empty());
  EXPECT_EQ(requests.back(), "DELETE /assistant/history");
}

TEST_F(ZelConversationTest, ADraftOpensThePanelOnlyWithText) {
  // Blank text is judged after trimming but a real draft is kept as given, so the spaces around
  // "help me" survive.
  zel.openWithDraft("  \n ");
  EXPECT_FALSE(zel.isOpen());
  EXPECT_FALSE(zel.takeDraft());
  zel.openWithDraft(" help me ");
  EXPECT_TRUE(zel.isOpen());
  EXPECT_EQ(zel.takeDraft(), std::optional<std::string>(" help me ")) << "kept untrimmed";
  EXPECT_FALSE(zel.takeDraft()) << "handed over once";
}

TEST_F(ZelConversationTest, AnAccountInfoThatIsLateLeavesCheckoutOffAndIsAskedAgain) {
  // Seven seconds is longer than the controller waits for the account info. The message then goes
  // out with checkout off, although the account allows it.
  accountInfoDelay = 7s;
  EXPECT_TRUE(send("one"));
  std::vector<json::Json> posted = postedMessages();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0]["in_app_checkout"], false);
  EXPECT_FALSE(zel.checkoutContext()) << "an incomplete context is not cached";
  accountInfoDelay = {};
  EXPECT_TRUE(send("two"));
  // Nothing was cached from the late answer, so the second message asks again and this time
  // carries the true flag.
  EXPECT_EQ(requestCount("GET /account/info"), 2u);
  EXPECT_EQ(postedMessages()[1]["in_app_checkout"], true);
}


TEST_F(ZelConversationTest, TheHistoryExportCollectsEveryPageOnlyOnceTheServerOffersIt) {
  // The export is expected to fail here, so the helper settles the future and hands back its
  // stored exception, which _error turns into a key.
  auto settleFailure = [this](toolkit::async::Future<std::string> f) {
    settle(f);
    EXPECT_TRUE(f.hasError());
    return f.error();
  };
  std::exception_ptr refused = settleFailure(zel.exportHistory());
  EXPECT_EQ(ZelController::_error(refused), "zel_unavailable") << "no history was loaded yet";

  for (int i = 0; i < 3; ++i) ASSERT_TRUE(send("question " + std::to_string(i)));
  // Sending alone is not relied on to offer the export; a history load is made first, after which
  // the flag is set.
  loadHistory();
  ASSERT_TRUE(zel.historyExportAvailable());
  const json::Json document = json::Json::parse(await(zel.exportHistory()));
  // Three exchanges of a question and a reply give six messages, oldest first.
  ASSERT_EQ(document["messages"].size(), 6u);
  EXPECT_EQ(document["messages"][0]["text"], "question 0");
  EXPECT_EQ(document["messages"][5]["role"], "assistant");

  toolkit::async::Future<std::string> stale = zel.exportHistory();
  // The export is started but not awaited, so the reset overtakes it. It must end in an error
  // instead of returning the text of a forgotten conversation.
  zel.reset();
  EXPECT_EQ(ZelController::_error(settleFailure(stale)), "zel_sign_in") << "the conversation was forgotten";
}

}  // namespace
}  // namespace korvel::app::testing
