// The blockNotice method over the Draxo channel with the fake core: what reaches the core
// for the live owner, byte for byte, and the fixed unsupported reply for every refusal.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "windows/vpn_bridge/draxo/notice/connect_notice.h"
#include "windows/vpn_bridge/draxo/notice/notice_texts.h"
#include "windows/vpn_bridge/draxo/notice/tests/fake_core_bridge.h"

namespace korvel::runner {
namespace {

using notice_testing::FakeCoreBridge;
using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;

const std::string kId = "0123456789abcdef0123456789abcdef";
const std::string kEpoch(64, 'a');
const std::string kAuth(64, 'b');
const std::string kNonce(32, 'd');
const std::string kUnsupported(kBlockNoticeUnsupportedReply);

EncodableMap configuration() {
  return EncodableMap{{EncodableValue("schema_version"), EncodableValue(std::int32_t{1})},
                      {EncodableValue("enabled"), EncodableValue(true)},
                      {EncodableValue("owner_epoch"), EncodableValue(kEpoch)},
                      {EncodableValue("auth_binding"), EncodableValue(kAuth)},
                      {EncodableValue("payload_sha256"), EncodableValue(std::string(64, 'c'))},
                      {EncodableValue("command_nonce"), EncodableValue(kNonce)},
                      {EncodableValue("service_id"), EncodableValue("42")},
                      {EncodableValue("title"), EncodableValue("Site blocked")},
                      {EncodableValue("body"), EncodableValue("Line one\nline two")},
                      {EncodableValue("action_title"), EncodableValue("Open")},
                      {EncodableValue("permission"), EncodableValue("authorized")}};
}

const std::string kCanonical = R"({"schema_version":1,"enabled":true,"owner_epoch":")" + kEpoch +
                               R"(","auth_binding":")" + kAuth + R"(","payload_sha256":")" + std::string(64, 'c') +
                               R"(","command_nonce":")" + kNonce +
                               R"(","service_id":"42","title":"Site blocked","body":"Line one\u000aline two",)"
                               R"("action_title":"Open","permission":"authorized"})";

EncodableMap connectArguments() {
  return EncodableMap{{EncodableValue("operation_id"), EncodableValue(kId)},
                      {EncodableValue("block_notice_configuration"), EncodableValue(configuration())}};
}

EncodableMap request(const std::string& method, const std::string& epoch = kEpoch,
                     const std::string& nonce = kNonce) {
  return EncodableMap{{EncodableValue("draxo_request"), EncodableValue(method)},
                      {EncodableValue("owner_epoch"), EncodableValue(epoch)},
                      {EncodableValue("command_nonce"), EncodableValue(nonce)},
                      {EncodableValue("auth_binding"), EncodableValue(kAuth)}};
}

std::string snapshotRequestText() {
  return R"({"draxo_request":"block_notice_snapshot","owner_epoch":")" + kEpoch + R"(","command_nonce":")" + kNonce +
         R"(","auth_binding":")" + kAuth + R"("})";
}

class BlockNoticeMethodTest : public FakeCoreBridge {
 protected:
  // An operation admitted and published, bound as the owner by its connect.
  owned_draxo::OperationPtr liveOwner() {
    auto operation = makeCurrent(kId, /*published=*/true);
    EXPECT_EQ(BindBlockNoticeOwner(*bridge, connectArguments(), operation), kCanonical);
    return operation;
  }

  std::string blockNotice(EncodableValue arguments) {
    auto outcome = call(kDraxoChannelName, kBlockNoticeMethod, std::move(arguments));
    EXPECT_TRUE(outcome.isSuccess());
    const auto* text = outcome.isSuccess() ? outcome.value().getIf<std::string>() : nullptr;
    return text != nullptr ? *text : "<not a text>";
  }
};

TEST_F(BlockNoticeMethodTest, TheLiveOwnersSnapshotRequestReachesTheCoreAndItsReplyComesBackUnchanged) {
  startWithCore();
  liveOwner();
  const std::string reply = R"({"schema_version":1,"supported":true,"events":[{"host":"x"}]})";
  fake->setReply("DraxoBlockNotice", reply);

  EXPECT_EQ(blockNotice(request("block_notice_snapshot")), reply);

  ASSERT_EQ(fake->calls("DraxoBlockNotice"), 1);
  EXPECT_EQ(coreArgument("DraxoBlockNotice", 0, 0), kId);
  // No configuration member for a request other than a configure.
  EXPECT_EQ(coreArgument("DraxoBlockNotice", 0, 1), snapshotRequestText());
  EXPECT_EQ(fake->outstandingStrings(), 0);
  EXPECT_EQ(fake->badFrees(), 0);
}

TEST_F(BlockNoticeMethodTest, AConfigureRequestCarriesItsCanonicalConfigurationAsAnObject) {
  startWithCore();
  liveOwner();
  for (const char* key : {"configuration", "block_notice_configuration"}) {
    auto arguments = request("block_notice_configure");
    arguments.set(EncodableValue(key), EncodableValue(configuration()));
    blockNotice(arguments);
  }

  const std::string expected = R"({"draxo_request":"block_notice_configure","owner_epoch":")" + kEpoch +
                               R"(","command_nonce":")" + kNonce + R"(","auth_binding":")" + kAuth +
                               R"(","configuration":)" + kCanonical + "}";
  ASSERT_EQ(fake->calls("DraxoBlockNotice"), 2);
  EXPECT_EQ(coreArgument("DraxoBlockNotice", 0, 1), expected);
  EXPECT_EQ(coreArgument("DraxoBlockNotice", 1, 1), expected);
}

TEST_F(BlockNoticeMethodTest, EveryRefusalIsTheFixedReplyWithoutAskingTheCore) {
  struct Case {
    std::string name;
    std::function<EncodableValue(owned_draxo::OperationPtr&)> arrange;  // the call's arguments
  };
  const std::vector<Case> cases = {
      {"argument not a map", [](auto&) { return EncodableValue("block_notice_snapshot"); }},
      {"wrong owner epoch",
       [](auto&) { return EncodableValue(request("block_notice_snapshot", std::string(64, 'e'))); }},
      {"wrong command nonce",
       [](auto&) { return EncodableValue(request("block_notice_snapshot", kEpoch, std::string(32, 'e'))); }},
      {"selectors missing", [](auto&) { return EncodableValue(EncodableMap{}); }},
      {"owner still starting",
       [](auto& op) {
         op->published = false;
         return EncodableValue(request("block_notice_snapshot"));
       }},
      {"owner cancelled",
       [](auto& op) {
         op->cancelled = true;
         return EncodableValue(request("block_notice_snapshot"));
       }},
      {"configure without a configuration", [](auto&) { return EncodableValue(request("block_notice_configure")); }},
      {"configure with an invalid configuration",
       [](auto&) {
         auto arguments = request("block_notice_configure");
         auto invalid = configuration();
         invalid.set(EncodableValue("schema_version"), EncodableValue("1"));
         arguments.set(EncodableValue("configuration"), EncodableValue(invalid));
         return EncodableValue(arguments);
       }},
  };
  startWithCore();
  for (const auto& c : cases) {
    auto operation = liveOwner();
    const EncodableValue arguments = c.arrange(operation);
    EXPECT_EQ(blockNotice(arguments), kUnsupported) << c.name;
    EXPECT_EQ(fake->calls("DraxoBlockNotice"), 0) << c.name;
  }
}

TEST_F(BlockNoticeMethodTest, AStaleOwnerNoLongerMatchesOnceItsOperationWasReplaced) {
  startWithCore();
  liveOwner();
  // The owner's operation left the registry and another one (connected without a notice)
  // became current.
  {
    std::lock_guard guard(bridge->draxoOperations.lock);
    bridge->draxoOperations.current.reset();
  }
  EXPECT_EQ(blockNotice(request("block_notice_snapshot")), kUnsupported);
  makeCurrent("fedcba9876543210fedcba9876543210", /*published=*/true);
  EXPECT_EQ(blockNotice(request("block_notice_snapshot")), kUnsupported);
  // A runner-made id is never served, even when bound and live.
  auto runnerMade = makeCurrent("00000000000000010000000000000001", /*published=*/true, /*runnerMade=*/true);
  {
    std::lock_guard guard(bridge->blockNotice.ownerLock);
    bridge->blockNotice.owner = BlockNoticeOwner{kEpoch, kNonce, runnerMade};
  }
  EXPECT_EQ(blockNotice(request("block_notice_snapshot")), kUnsupported);
  EXPECT_EQ(fake->calls("DraxoBlockNotice"), 0);
}

TEST_F(BlockNoticeMethodTest, WithoutTheCoreOrItsExportTheReplyIsFixed) {
  // Not loaded.
  startWithCore({}, /*load=*/false);
  EXPECT_EQ(blockNotice(request("block_notice_snapshot")), kUnsupported);
  // Loaded without DraxoBlockNotice, with a live owner.
  startWithCore({"DraxoBlockNotice"});
  liveOwner();
  EXPECT_EQ(blockNotice(request("block_notice_snapshot")), kUnsupported);
  EXPECT_EQ(fake->calls("DraxoBlockNotice"), 0);
}

TEST_F(BlockNoticeMethodTest, AnEmptyCoreReplyIsAnsweredAsItIs) {
  startWithCore();
  liveOwner();
  fake->setReply("DraxoBlockNotice", "");
  EXPECT_EQ(blockNotice(request("block_notice_snapshot")), "");
  EXPECT_EQ(fake->outstandingStrings(), 0);
}

TEST_F(BlockNoticeMethodTest, ARequestWaitsForTheEngineLockAndIsAdmittedAgainAfterTheWait) {
  struct Case {
    std::string name;
    bool cancelWhileWaiting;
    std::string reply;
    int coreCalls;
  };
  const std::string served = R"({"schema_version":1,"supported":true,"events":[]})";
  const std::vector<Case> cases = {
      {"still live after the wait", false, served, 1},
      {"stopped while it waited", true, kUnsupported, 0},
  };
  for (const auto& c : cases) {
    startWithCore();
    auto operation = liveOwner();
    fake->setReply("DraxoBlockNotice", served);
    std::unique_lock engine(bridge->engineLock);
    auto pending = send(kDraxoChannelName, kBlockNoticeMethod, request("block_notice_snapshot"));
    // The checks passed on the UI thread; the worker now waits for the engine lock.
    ASSERT_TRUE(settleUntil([&] { return bridge->workers.workersInFlight() == 1; })) << c.name;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(pending.isReady()) << c.name;
    if (c.cancelWhileWaiting) {
      std::lock_guard state(operation->stateLock);
      operation->cancelled = true;
    }
    engine.unlock();
    auto outcome = await(pending);
    ASSERT_TRUE(outcome.isSuccess()) << c.name;
    EXPECT_EQ(outcome.value(), EncodableValue(c.reply)) << c.name;
    EXPECT_EQ(fake->calls("DraxoBlockNotice"), c.coreCalls) << c.name;
    fake->reset();
  }
}

// A core whose DraxoBlockNotice hands back no text at all.
char* noText(const char*, const char*) { return nullptr; }

TEST_F(BlockNoticeMethodTest, ANullCoreReplyGivesTheFallback) {
  startWithCore();
  auto operation = liveOwner();
  bridge->draxoCore.blockNotice = &noText;
  auto outcome = call(kDraxoChannelName, kBlockNoticeMethod, request("block_notice_snapshot"));
  ASSERT_TRUE(outcome.isSuccess());
  EXPECT_EQ(outcome.value(), EncodableValue(kUnsupported));
}

}  // namespace
}  // namespace korvel::runner
