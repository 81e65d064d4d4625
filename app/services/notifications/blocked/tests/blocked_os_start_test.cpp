// A notice start's custody and its exchange with the native side: prepare binds it to the
// account, the token and the profile; didReady adopts the first valid snapshot, stores the
// receipt and configures the native side; retirement and account changes end it; a start
// the app lost comes back from its receipt only in the run and session it belongs to.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/notifications/blocked/tests/blocked_os_world.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using testing::BlockedOsTest;
using testing::kEnvelope;
using testing::kOwner;
using testing::kService;

// Looks up a nested map, giving null when the value is no map, the key is absent or the entry is
// of another type. The result points into the value passed in, so that value must outlive it.
const toolkit::channels::EncodableMap* mapArg(const toolkit::channels::EncodableValue& value, const char* key) {
  const auto* map = value.getIf<toolkit::channels::EncodableMap>();
  const auto* entry = map ? map->find(key) : nullptr;
  return entry ? entry->getIf<toolkit::channels::EncodableMap>() : nullptr;
}

TEST_F(BlockedOsTest, PrepareBindsTheStartToItsProfileAndOnlyToACanonicalEnvelopeAndService) {
  // Seven bytes, encoded as ten characters and two padding signs. The ten characters carry 60 bits
  // for 56 bits of data, which leaves four spare bits at the end.
  const std::string payload = R"({"a":1})";  // "eyJhIjoxfQ==" in its one canonical form
  struct Case {
    const char* name;
    std::string envelope;
    std::string service;
    bool prepared;
  };
  // The four spare bits must be zero. Q ends in four zero bits, whereas R sets the last one and
  // would decode to the same seven bytes, so accepting it would allow two texts for one payload.
  // The largest service id is 2^63 - 1, and one more is refused, as is a leading zero, which would
  // give one number a second spelling.
  const std::vector<Case> cases = {
      {"canonical", R"({"payload":"eyJhIjoxfQ=="})", kService, true},
      {"the largest service id", R"({"payload":"eyJhIjoxfQ=="})", "9223372036854775807", true},
      {"padding left out", R"({"payload":"eyJhIjoxfQ"})", kService, false},
      {"trailing bits set", R"({"payload":"eyJhIjoxfR=="})", kService, false},
      {"a line break inside", R"({"payload":"eyJhIjox\nfQ=="})", kService, false},
      {"an empty payload", R"({"payload":""})", kService, false},
      {"a payload that is no text", R"({"payload":5})", kService, false},
      {"no map", R"(["eyJhIjoxfQ=="])", kService, false},
      {"no JSON", "payload", kService, false},
      {"one above the signed 64-bit maximum", R"({"payload":"eyJhIjoxfQ=="})", "9223372036854775808", false},
      {"a leading zero", R"({"payload":"eyJhIjoxfQ=="})", "04242", false},
      {"no service", R"({"payload":"eyJhIjoxfQ=="})", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BlockedOsStartPtr start = prepare(c.envelope, c.service);
    EXPECT_EQ(start != nullptr, c.prepared);
    // The refused rows end here, since there is no start to look into.
    if (!start) continue;
    // The digest is taken over the decoded bytes, not over the base64 text in the envelope.
    EXPECT_EQ(start->owner->payloadSha256(), crypto::sha256Hex(crypto::asBytes(payload)));
    EXPECT_TRUE(crypto::isLowerHex(start->owner->ownerEpoch(), 64));
    EXPECT_TRUE(crypto::isLowerHex(start->owner->commandNonce(), 32));
    // The start holds a hash of the authorization value and not the token itself, and a new token
    // gives another binding.
    EXPECT_EQ(start->authBinding, crypto::sha256Hex(crypto::asBytes("Bearer " + *MyAPI::accessToken)));
    EXPECT_EQ(BlockedOsNotifications::current(), start);
    EXPECT_EQ(BlockedOsNotifications::availability().value(), "pending");
  }
}

TEST_F(BlockedOsTest, WithoutCustodyNoStartIsPreparedAndTheReasonIsLogged) {
  // The starter has been superseded while the sign-in is intact. This is why the logged reasons
  // read true three times and no start is made all the same.
  starterCurrent = false;
  EXPECT_FALSE(prepare());
  EXPECT_TRUE(logs.containsFragment("BlockedOs: no notice custody for this start (auth=true account=true store=true)"));

  starterCurrent = true;
  // An account and its store exist for this name, yet it yields no auth binding, so the log shows
  // auth alone as false.
  testing::signInForTest("owner-x");  // no canonical owner: no auth binding
  EXPECT_FALSE(prepare());
  EXPECT_TRUE(logs.containsFragment("(auth=false account=true store=true)"));

  testing::signOutForTest();
  EXPECT_FALSE(prepare());
  EXPECT_TRUE(logs.containsFragment("(auth=false account=false store=false)"));
  EXPECT_EQ(BlockedOsNotifications::availability().value(), "unavailable");
}

TEST_F(BlockedOsTest, ANewStartRetiresThePreviousOneFirst) {
  const BlockedOsStartPtr first = prepare();
  ASSERT_TRUE(first);
  // This mark decides whether the native side hears of the retirement. Without it the list of
  // requests below would be empty.
  first->markHandedToRunner();
  const BlockedOsStartPtr second = prepare();
  ASSERT_TRUE(second);
  EXPECT_TRUE(first->retired());
  EXPECT_FALSE(second->retired());
  EXPECT_NE(first->owner->ownerEpoch(), second->owner->ownerEpoch());
  EXPECT_EQ(BlockedOsNotifications::current(), second);
  EXPECT_EQ(BlockedOsNotifications::availability().value(), "pending");
  // The first start is already retired at this point, but the request to the native side waits for
  // the executor.
  executor.runUntilIdle();
  ASSERT_EQ(requestsSent(), (std::vector<std::string>{"block_notice_retire"})) << "the dispatched one is told";
  const auto retireCall = runner.draxo.calls("blockNotice")[0];
  // The request has to name the epoch of the old start. With the epoch of the new one it would end
  // the start that has just been made.
  EXPECT_EQ(retireCall.text("owner_epoch"), first->owner->ownerEpoch());

  BlockedOsNotifications::retire(second);  // never dispatched: the native side is not told
  executor.runUntilIdle();
  EXPECT_EQ(requestsSent().size(), 1u);
  EXPECT_EQ(BlockedOsNotifications::availability().value(), "unavailable");
  EXPECT_FALSE(BlockedOsNotifications::current());
}

TEST_F(BlockedOsTest, TheFirstValidSnapshotMakesTheStartReadyStoresItsReceiptAndConfiguresTheNativeSide) {
  const BlockedOsStartPtr start = readyStart();
  ASSERT_TRUE(start);
  EXPECT_EQ(BlockedOsNotifications::availability().value(), "available");
  EXPECT_EQ(start->profileScope, testing::kProfileScope);
  EXPECT_EQ(start->historyGeneration, testing::kHistoryGeneration);
  EXPECT_EQ(start->nativeGeneration, 7u);
  EXPECT_TRUE(BlockedOsNotifications::isCurrentReceipt(start));
  // The snapshot comes first, because a start is configured once a valid snapshot has made it
  // ready.
  EXPECT_EQ(requestsSent(), (std::vector<std::string>{"block_notice_snapshot", "block_notice_configure"}));

  // Kept in a local variable because configuration below points into the second call.
  const std::vector<korvel::testing::fakes::RecordedCall> calls = runner.draxo.calls("blockNotice");
  const auto* configuration = mapArg(calls[1].arguments, "configuration");
  ASSERT_NE(configuration, nullptr);
  std::vector<std::string> keys;
  for (const auto& [key, value] : *configuration) keys.push_back(*key.getIf<std::string>());
  // The list is compared as a whole, so an additional key, a missing one or another order fails
  // the test.
  EXPECT_EQ(keys, (std::vector<std::string>{"schema_version", "enabled", "permission", "owner_epoch", "auth_binding",
                                            "payload_sha256", "command_nonce", "service_id", "title", "body",
                                            "action_title"}));
  EXPECT_EQ(*configuration->find("enabled"), toolkit::channels::EncodableValue(true));
  EXPECT_EQ(*configuration->find("permission"), toolkit::channels::EncodableValue("authorized"));
  // The body goes over as a template with its placeholders still in it, since the host and the
  // rule are not known until something is blocked.
  EXPECT_EQ(*configuration->find("body"), toolkit::channels::EncodableValue("{site}\nBlocked by rule: {rule}"));

  const std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
  // The receipt's key ends in the owner, so each account has its own.
  const std::optional<std::string> receiptText = prefs->getString("notifications.blocked_os_start.v1.owner." + kOwner);
  ASSERT_TRUE(receiptText);
  const json::Json receipt = json::parse(*receiptText).value();
  std::vector<std::string> receiptKeys;
  for (const auto& [key, value] : receipt.items()) receiptKeys.push_back(key);
  EXPECT_EQ(receiptKeys, (std::vector<std::string>{"owner_epoch", "command_nonce", "auth_binding", "payload_sha256",
                                                   "service_id", "profile_scope", "history_generation",
                                                   "native_generation", "owner_start_history_generation",
                                                   "process_scope", "account_revision"}));
  EXPECT_EQ(receipt["service_id"], kService);
  // Stored so that a later restore can tell whether the account has changed hands since; the
  // restore test below relies on it.
  EXPECT_EQ(receipt["account_revision"], MyAPI::accountRevision().value());

  // The poll runs every 3 s while the app shows the notices.
  executor.advance(3s);
  // The snapshot and the configuration made two requests, and the first poll is the third.
  EXPECT_EQ(requestsSent().size(), 3u);
  executor.advance(3s);
  EXPECT_EQ(requestsSent().size(), 4u);
  BlockedOsNotifications::retire(start);
  // Three polls would fit into 9 s. The count rises from 4 to 5 for the retirement request alone.
  executor.advance(9s);
  EXPECT_EQ(requestsSent().back(), "block_notice_retire");
  EXPECT_EQ(requestsSent().size(), 5u) << "no poll after retirement";
}

TEST_F(BlockedOsTest, ATamperedFirstSnapshotLeavesTheStartUnavailableWithoutReceiptOrConfiguration) {
  // Everything but the epoch is as the start expects, so the refusal rests on that one field.
  const BlockedOsStartPtr start = readyStart([](const BlockedOsStart& s) {
    json::Json snapshot = BlockedOsTest::snapshotFor(s);
    snapshot["owner_epoch"] = std::string(64, '0');
    return snapshot;
  });
  ASSERT_TRUE(start);
  EXPECT_EQ(BlockedOsNotifications::availability().value(), "unavailable");
  EXPECT_FALSE(start->retired()) << "a failed snapshot does not retire";
  // Receipt and configuration both follow adoption. Storing a receipt for a refused snapshot would
  // let a restore bring back a start that was not confirmed.
  EXPECT_FALSE(BlockedOsNotifications::isCurrentReceipt(start));
  EXPECT_EQ(requestsSent(), (std::vector<std::string>{"block_notice_snapshot"}));
  const std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
  EXPECT_FALSE(prefs->containsKey("notifications.blocked_os_start.v1.owner." + kOwner));
  executor.advance(9s);
  EXPECT_EQ(requestsSent().size(), 1u) << "no poll for a start that never got ready";
}

TEST_F(BlockedOsTest, TheUnsupportedReplyOfARunnerWithoutTheOperationGivesNoStart) {
  const BlockedOsStartPtr start = prepare();
  ASSERT_TRUE(start);
  // Marks the start as handed to the runner before didReady, as is done here wherever didReady is
  // called directly.
  start->markHandedToRunner();
  await(BlockedOsNotifications::didReady(start));  // the fake answers the runner's fixed text
  EXPECT_EQ(BlockedOsNotifications::availability().value(), "unavailable");
  EXPECT_FALSE(start->ready());
}

TEST_F(BlockedOsTest, AConfigurationTheNativeSideDidNotAcceptLeavesTheStartDisabled) {
  const BlockedOsStartPtr start = prepare();
  ASSERT_TRUE(start);
  start->markHandedToRunner();
  const std::string snapshot = testing::textOf(snapshotFor(*start));
  // Replies are used in the order given: the first answers the snapshot request and the second the
  // configuration.
  runner.draxo.script("blockNotice", {korvel::testing::fakes::Reply::value(snapshot),
                                      korvel::testing::fakes::Reply::value(R"({"accepted":false})")});
  await(BlockedOsNotifications::didReady(start));
  // The two states are separate. The history can be read because the snapshot was valid, while
  // notices stay off because the configuration was refused.
  EXPECT_EQ(BlockedOsNotifications::availability().value(), "available");
  EXPECT_FALSE(start->enabled);
}

TEST_F(BlockedOsTest, AnAccountChangeRetiresTheActiveStart) {
  const BlockedOsStartPtr start = readyStart();
  ASSERT_TRUE(start);
  testing::signInForTest("2002");
  // Checked with no executor run in between, so the old account's start is gone as soon as the
  // other account is signed in.
  EXPECT_TRUE(start->retired());
  EXPECT_FALSE(BlockedOsNotifications::current());
  EXPECT_EQ(BlockedOsNotifications::availability().value(), "unavailable");
}

TEST_F(BlockedOsTest, ALostStartComesBackFromItsReceiptOnlyInItsOwnRunAndSession) {
  const BlockedOsStartPtr start = readyStart();
  ASSERT_TRUE(start);
  const std::string epoch = start->owner->ownerEpoch();
  // Drops the start held in memory and leaves the preferences alone, which is the situation a
  // restore is made for.
  BlockedOsNotifications::reset();  // the app lost the start; its receipt stays

  await(BlockedOsNotifications::restoreForTap());
  const BlockedOsStartPtr restored = BlockedOsNotifications::current();
  ASSERT_TRUE(restored);
  // The same epoch shows that the start was rebuilt from its receipt and not prepared anew.
  EXPECT_EQ(restored->owner->ownerEpoch(), epoch);
  // The receipt was written for a start the runner already had, so retiring the restored one must
  // tell the native side too.
  EXPECT_TRUE(restored->handedToRunner());
  EXPECT_FALSE(restored->enabled) << "until its preference is sent again";
  EXPECT_TRUE(BlockedOsNotifications::isCurrentReceipt(restored));
  EXPECT_EQ(BlockedOsNotifications::availability().value(), "available");

  // A snapshot of another history start: the restored start is retired at once.
  BlockedOsNotifications::reset();
  json::Json other = snapshotFor(*start);
  // A first snapshot may bring a new owner start generation, but a restored start is held to the
  // one in its receipt.
  other["owner_start_history_generation"] = std::string(32, 'e');
  answerSnapshots(other);
  await(BlockedOsNotifications::restoreForTap());
  EXPECT_FALSE(BlockedOsNotifications::current());

  // After a sign-out and sign-in in this run, the receipt's revision is outdated.
  BlockedOsNotifications::reset();
  // A valid snapshot is put back first, so that the account revision is the one thing left to stop
  // the restore.
  answerSnapshots(snapshotFor(*start));
  testing::signOutForTest();
  // It is the same owner, and the receipt is found under the same key. Signing out and in has
  // moved the revision on, so the owner's name is not enough to bring the start back.
  testing::signInForTest(kOwner);
  await(BlockedOsNotifications::restoreForTap());
  EXPECT_FALSE(BlockedOsNotifications::current());
}

TEST_F(BlockedOsTest, CallersOfARestoreInFlightShareIt) {
  const BlockedOsStartPtr start = readyStart();
  ASSERT_TRUE(start);
  BlockedOsNotifications::reset();
  const std::size_t before = requestsSent().size();
  toolkit::async::Future<void> one = BlockedOsNotifications::restoreForTap();
  // Called before the first restore has been awaited, so it joins that one. Two separate restores
  // would send two snapshot requests and build two starts for one epoch.
  toolkit::async::Future<void> two = BlockedOsNotifications::restoreForTap();
  await(one);
  await(two);
  EXPECT_EQ(requestsSent().size(), before + 1) << "one snapshot request for both";
  EXPECT_TRUE(BlockedOsNotifications::current());
}

}  // namespace
}  // namespace korvel::app
