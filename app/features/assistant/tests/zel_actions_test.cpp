// The assistant's actions against the test backend's assistant routes on virtual time:
// confirming and cancelling server actions with their request ids and uncertain outcomes,
// device actions with their local status and the local results the backend receives, the
// delivery's treatment of refusals, and the actions the app completes by itself.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/features/assistant/tests/zel_controller_world.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;
using korvel::testing::backend::refusal;

// Each case offers actions as a backend message and loads the history, so that the controller
// holds its own parsed copies. It then drives act, actLocal, completeLocal or
// autoConfirmDeviceActions and checks two sides: the status the controller shows, and the bodies
// the backend's routes received. Backend state and received bodies pile up within a case, so later
// steps use fresh action ids and count from earlier totals.
class ZelActionsTest : public ZelControllerWorld {
 protected:
  // The conversation holds one message with these actions.
  void offer(json::Json actions) {
    // The counter grows before use, so the first offer of a case is message m1, which the
    // uncertain-confirmation case relies on when it scripts a history by hand.
    routes().addMessage(state(), message("m" + std::to_string(++_offered), std::move(actions)));
    loadHistory();
  }
  int _offered = 0;
  // The perform step ignores the currency test it is given and hands back a finished future, so
  // the outcome is fixed and no virtual time passes in it.
  static ZelPerform answering(bool result) {
    return [result](CurrencyTest) { return toolkit::async::makeReadyFuture(result); };
  }
  // The caller's own test is always true here, so a false result comes from the action's state,
  // its kind, the perform step or the account, not from a caller that went away.
  bool runLocal(const ZelActionPtr& a, ZelPerform perform, ZelFailureKey key = nullptr) {
    return await(zel.actLocal(a, std::move(perform), [] { return true; }, std::move(key)).future());
  }
  // The status is read through shownAction because local outcomes are shown there without another
  // history load; the action listed in the message serves as the lookup key.
  std::string shownStatus(const std::string& id) { return zel.shownAction(loadedAction(id))->status; }
  // The local results the backend received, as {"id", "body"} records.
  json::Json results() { return routes().bodies("result"); }
};

TEST_F(ZelActionsTest, AConfirmationIsRecordedAndAFailedOneIsUncertainUntilTheHistoryShowsIt) {
  offer(json::Json::array({action("o1", zel_kind::orderCreate, {{"payment_method", "paypal"}})}));
  const ZelActionPtr order = loadedAction("o1");

  // The connection breaks before the backend's route sees the confirmation, so the app cannot tell
  // whether the order was made and has to treat the outcome as unknown.
  fake->once("POST", kBase + "/assistant/actions/o1/confirm",
             toolkit::http::FakeReply::failure(toolkit::http::FailureKind::connectionError,
                                               toolkit::http::FailureCause::socket));
  EXPECT_FALSE(await(zel.act(order).future()));
  EXPECT_EQ(zel.errorKey(), std::optional<std::string>("zel_check_status"));
  EXPECT_TRUE(zel.uncertainActionIds().contains("o1"));
  // The mark carries the account revision it was made under, which ties the uncertainty to that
  // sign-in.
  EXPECT_EQ(zel.uncertainRevisions().at("o1"), MyAPI::accountRevision().value());

  // A false result alone could also come from a second failed request. The unchanged request count
  // proves that nothing was sent, so an order cannot be placed twice.
  const std::size_t sent = fake->requests().size();
  EXPECT_FALSE(await(zel.act(order).future())) << "an uncertain action is not confirmed again";
  EXPECT_EQ(fake->requests().size(), sent);

  // The server did carry it out; a history load shows it and lifts the mark.
  json::Json done = routes().history(state());
  // The backend's own history still has the order pending, as the confirmation never arrived. The
  // completed version is therefore scripted as the answer to the next load.
  routes().queue("history", korvel::testing::backend::success(json::Json{
                                {"schema", 1},
                                {"messages", json::Json::array({message("m1", json::Json::array({[&] {
                                                                  // Copying the stored action keeps its id, kind and
                                                                  // expiry; just the status and the result differ, and
                                                                  // the id o1 is what links it to the uncertain mark.
                                                                  json::Json a = done[0]["actions"][0];
                                                                  a["status"] = "completed";
                                                                  a["result"] = json::Json{{"order_id", 7}};
                                                                  return a;
                                                                }()}))})}}));
  loadHistory();
  EXPECT_FALSE(zel.uncertainActionIds().contains("o1"));
  EXPECT_EQ(zel.actionResults().at("o1"), (json::Json{{"order_id", 7}}));
  EXPECT_EQ(shownStatus("o1"), "completed");
}

// Two confirmations are refused with 503 and the third gets the backend's own answer, with a reset
// before each new try. That makes three recorded bodies, of which the first two must carry
// different request ids.
TEST_F(ZelActionsTest, ARepeatedConfirmationKeepsItsRequestIdUntilAReset) {
  offer(json::Json::array({action("o1", zel_kind::serviceReinstall)}));
  routes().queue("confirm", refusal(503, "busy", "later"));
  EXPECT_FALSE(await(zel.act(loadedAction("o1")).future()));
  // A reset also forgets the messages, so the history has to be loaded again before loadedAction
  // can find o1.
  zel.reset();
  loadHistory();
  routes().queue("confirm", refusal(503, "busy", "later"));
  EXPECT_FALSE(await(zel.act(loadedAction("o1")).future()));
  zel.reset();
  loadHistory();
  const std::optional<json::Json> result = await(zel.act(loadedAction("o1")).future());
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)["action_id"], "o1");
  EXPECT_EQ(shownStatus("o1"), "completed");
  // What act returns is also what the controller keeps under the action's id, so a view can read
  // the result later without holding the future.
  EXPECT_EQ(zel.actionResults().at("o1"), *result);

  const json::Json bodies = routes().bodies("confirm");
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_NE(bodies[0]["body"]["request_id"], bodies[1]["body"]["request_id"]) << "the map was emptied by the reset";
}

TEST_F(ZelActionsTest, ACancellationShowsTheKeyOfItsFailure) {
  offer(json::Json::array({action("o1", zel_kind::orderRenew)}));
  routes().queue("cancel", refusal(401, "unauthorized", "x"));
  // A 401 is a definite answer, unlike a lost connection. The action is not marked uncertain, and
  // the same cancellation can be sent again straight away.
  EXPECT_FALSE(await(zel.act(loadedAction("o1"), {.cancel = true}).future()));
  EXPECT_EQ(zel.errorKey(), std::optional<std::string>("zel_sign_in"));
  EXPECT_TRUE(zel.uncertainActionIds().empty());
  EXPECT_TRUE(await(zel.act(loadedAction("o1"), {.cancel = true}).future()));
  EXPECT_EQ(shownStatus("o1"), "cancelled");
  // Index 1 is the second, accepted cancellation. Its body is an empty object: a cancellation
  // carries no request id, while a confirmation does.
  EXPECT_EQ(routes().bodies("cancel")[1]["body"], json::Json::object());
}

TEST_F(ZelActionsTest, ADeviceActionEndsCompletedOrFailedAndTheBackendHearsHow) {
  struct Case {
    std::string name;
    bool performs;
    ZelFailureKey key;
    std::string status;
    json::Json body;
  };
  // Without a caller's key the code falls back to zel_vpn_action_failed. A key with a hyphen or of
  // 65 characters is left out of the body, yet the failed status is still reported.
  const std::vector<Case> cases = {
      {"success", true, nullptr, "completed", {{"status", "completed"}}},
      {"false without a key", false, nullptr, "failed", {{"status", "failed"}, {"error_code", "zel_vpn_action_failed"}}},
      {"false with the caller's key", false, [] { return std::optional<std::string>("zel_protocol_unavailable"); },
       "failed", {{"status", "failed"}, {"error_code", "zel_protocol_unavailable"}}},
      {"a key the server may not take", false, [] { return std::optional<std::string>("zel-bad"); }, "failed",
       {{"status", "failed"}}},
      {"a key of 65 characters", false, [] { return std::optional<std::string>(std::string(65, 'k')); }, "failed",
       {{"status", "failed"}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new id for each case keeps it apart from the actions already completed or failed, and the
    // newest result is read with back() because the earlier ones stay recorded.
    const std::string id = "d" + std::to_string(++n);
    offer(json::Json::array({action(id, zel_kind::appVpnConnect)}));
    EXPECT_EQ(runLocal(loadedAction(id), answering(c.performs), c.key), c.performs);
    EXPECT_EQ(shownStatus(id), c.status);
    // The local run finishes without waiting for its report, so the pending delivery has to be run
    // before the backend's side is checked.
    executor.runUntilIdle();
    const json::Json received = results();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back()["id"], id);
    EXPECT_EQ(received.back()["body"], c.body);
    EXPECT_TRUE(zel.queuedLocalResultIds().empty());
    if (!c.performs && !c.key) {
      EXPECT_EQ(zel.errorKey(), std::optional<std::string>("zel_vpn_action_failed"));
    }
  }
}

TEST_F(ZelActionsTest, AFailedDeviceActionMayBeRetriedUntilItExpires) {
  offer(json::Json::array({action("d1", zel_kind::appVpnDisconnect)}));
  const ZelActionPtr a = loadedAction("d1");
  EXPECT_FALSE(runLocal(a, answering(false)));
  // The same loaded action is passed to all three runs. The perform step of the third would answer
  // true, so its false shows that a completed action is turned away before anything is performed.
  EXPECT_TRUE(runLocal(a, answering(true))) << "a failed device action runs again";
  EXPECT_FALSE(runLocal(a, answering(true))) << "a completed one does not";
  offer(json::Json::array({action("o1", zel_kind::orderCreate)}));
  EXPECT_FALSE(runLocal(loadedAction("o1"), answering(true))) << "not a device action";
}

TEST_F(ZelActionsTest, AResultRefusedForGoodIsDroppedAndOneThatFailedWaits) {
  offer(json::Json::array({action("d1", zel_kind::appVpnConnect), action("d2", zel_kind::appVpnDisconnect)}));
  // Just the first result is scripted to fail; d2 gets the backend's normal answer. With 1 s per
  // reply, d2 is queued while d1 is under way, and 5 s is enough for both.
  routes().queue("result", refusal(404, "action_not_found", "x"));
  replyDelay = 1s;
  zel.completeLocal(loadedAction("d1"));
  zel.completeLocal(loadedAction("d2"));
  executor.advance(5s);
  replyDelay = {};
  json::Json received = results();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0]["id"], "d1");
  EXPECT_EQ(received[1]["id"], "d2") << "the next result goes at once";
  EXPECT_TRUE(zel.queuedLocalResultIds().empty());

  offer(json::Json::array({action("d3", zel_kind::appVpnConnect), action("d4", zel_kind::appSetProtocol, {{"protocol", "wireguard"}})}));
  // A 500 may pass, so d3 keeps its place at the head and d4 is not tried ahead of it. One attempt
  // on top of the two earlier results gives three.
  routes().queue("result", refusal(500, "oops", "x"));
  zel.completeLocal(loadedAction("d3"));
  zel.completeLocal(loadedAction("d4"));
  executor.runUntilIdle();
  EXPECT_EQ(results().size(), 3u) << "the delivery stopped after the 500";
  EXPECT_EQ(zel.queuedLocalResultIds(), (std::vector<std::string>{"d3", "d4"}));

  // The next message waits for the delivery first.
  EXPECT_TRUE(await(zel.send("next", "en", "home", nullptr).future()));
  received = results();
  // The five are d1, d2, the failed try of d3, then d3 again and d4, both sent because of the new
  // message. Order is kept across the retry.
  ASSERT_EQ(received.size(), 5u);
  EXPECT_EQ(received[3]["id"], "d3");
  EXPECT_EQ(received[4]["id"], "d4");
  EXPECT_TRUE(zel.queuedLocalResultIds().empty());
}

TEST_F(ZelActionsTest, CompletingAnOrderLocallyShowsItButQueuesNothing) {
  offer(json::Json::array({action("o1", zel_kind::orderCreate)}));
  // Showing and reporting are separate steps: an order is no device action, so completing it
  // locally changes the shown status and leaves the result route alone.
  zel.completeLocal(loadedAction("o1"));
  EXPECT_EQ(shownStatus("o1"), "completed");
  EXPECT_TRUE(zel.queuedLocalResultIds().empty());
  executor.runUntilIdle();
  EXPECT_TRUE(results().empty());
}

TEST_F(ZelActionsTest, TheAppCompletesWhatItSawByItself) {
  json::Json expired = action("s2", zel_kind::appOpenScreen, {{"screen", "transactions"}});
  // s2 is loaded while still valid for 10 s; the 20 s advance then takes it past its expiry, while
  // the others keep their hour.
  expired["expires_at"] = time::formatIso8601(clock.wallNow() + 10s);
  offer(json::Json::array({action("s1", zel_kind::appOpenScreen, {{"screen", "transactions"}}), expired,
                           action("cA", zel_kind::appVpnConnect, {{"service_id", "A"}}),
                           action("cAny", zel_kind::appVpnConnect)}));
  executor.advance(20s);

  zel.autoConfirmDeviceActions({.openedScreen = "transactions"});
  EXPECT_EQ(shownStatus("s1"), "completed");
  EXPECT_EQ(shownStatus("s2"), "pending") << "an expired one is left unchanged";
  EXPECT_EQ(shownStatus("cA"), "pending");

  // cA names service A, so a tunnel for B does not satisfy it. cAny names no service and accepts
  // whichever one is connected.
  zel.autoConfirmDeviceActions({.vpnConnected = true, .connectedServiceId = "B"});
  EXPECT_EQ(shownStatus("cA"), "pending") << "the tunnel came up for another service";
  EXPECT_EQ(shownStatus("cAny"), "completed");
  zel.autoConfirmDeviceActions({.vpnConnected = true});
  EXPECT_EQ(shownStatus("cA"), "completed") << "no connected service id known";
  executor.runUntilIdle();
  const json::Json received = results();
  // The three are s1, cAny and cA. The expired s2 is neither completed nor reported.
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0], (json::Json{{"id", "s1"}, {"body", {{"status", "completed"}}}}));
}

TEST_F(ZelActionsTest, ADeviceActionWhoseAccountLapsesGetsItsEarlierStateBack) {
  offer(json::Json::array({action("d1", zel_kind::appVpnConnect)}));
  const ZelActionPtr a = loadedAction("d1");
  // A first failed run gives the action a state other than pending, so that restoring the earlier
  // state can be told from falling back to the loaded one.
  EXPECT_FALSE(runLocal(a, answering(false)));
  ASSERT_EQ(shownStatus("d1"), "failed");
  const ZelActionPtr failedState = zel.shownAction(a);
  executor.runUntilIdle();
  const std::size_t delivered = results().size();

  // The open completer holds the action in processing, which leaves room to sign out in the middle
  // of the run.
  toolkit::async::Completer<bool> gate(executor);
  ZelPerform held = [gate](CurrencyTest) { return gate.future(); };
  toolkit::async::Future<bool> running = zel.actLocal(a, held, [] { return true; }).future();
  EXPECT_EQ(shownStatus("d1"), "processing");
  EXPECT_TRUE(zel.busy());
  signOutForTest();
  // The device step itself succeeds, but the account it ran for is gone, so the run still ends
  // false and its success is discarded.
  gate.complete(true);
  EXPECT_FALSE(await(running));
  EXPECT_EQ(zel.shownAction(a), failedState) << "not left processing";
  EXPECT_FALSE(zel.busy());
  executor.runUntilIdle();
  EXPECT_EQ(results().size(), delivered) << "nothing reported for a lapsed account";
}

}  // namespace
}  // namespace korvel::app::testing
