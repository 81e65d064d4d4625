// The connect's side of the block notice and of the application routes, with the fake core:
// the route table handed to DraxoSetAppRoutes, and the configuration text and owner binding
// a connect leaves for its start.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "windows/vpn_bridge/draxo/notice/connect_notice.h"
#include "windows/vpn_bridge/draxo/notice/tests/fake_core_bridge.h"

namespace korvel::runner {
namespace {

using notice_testing::FakeCoreBridge;
using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;

class ConnectNoticeTest : public FakeCoreBridge {
 protected:
  BlockNoticeOwner owner() {
    std::lock_guard guard(bridge->blockNotice.ownerLock);
    return bridge->blockNotice.owner;
  }
};

EncodableMap configuration(const std::string& epoch, const std::string& nonce) {
  return EncodableMap{{EncodableValue("schema_version"), EncodableValue(std::int64_t{1})},
                      {EncodableValue("enabled"), EncodableValue(false)},
                      {EncodableValue("owner_epoch"), EncodableValue(epoch)},
                      {EncodableValue("auth_binding"), EncodableValue("auth")},
                      {EncodableValue("payload_sha256"), EncodableValue("payload")},
                      {EncodableValue("command_nonce"), EncodableValue(nonce)},
                      {EncodableValue("service_id"), EncodableValue("7")},
                      {EncodableValue("title"), EncodableValue("t")},
                      {EncodableValue("body"), EncodableValue("b")},
                      {EncodableValue("action_title"), EncodableValue("a")},
                      {EncodableValue("permission"), EncodableValue("unknown")}};
}

std::string canonical(const std::string& epoch, const std::string& nonce) {
  return R"({"schema_version":1,"enabled":false,"owner_epoch":")" + epoch +
         R"(","auth_binding":"auth","payload_sha256":"payload","command_nonce":")" + nonce +
         R"(","service_id":"7","title":"t","body":"b","action_title":"a","permission":"unknown"})";
}

EncodableMap withNotice(EncodableValue notice) {
  return EncodableMap{{EncodableValue("profile"), EncodableValue("envelope")},
                      {EncodableValue("block_notice_configuration"), std::move(notice)}};
}

TEST_F(ConnectNoticeTest, AValidConfigurationForAnAppGivenIdBindsTheOwnerAndGoesToTheStart) {
  startWithCore();
  auto first = makeCurrent("0123456789abcdef0123456789abcdef", false);
  EXPECT_EQ(BindBlockNoticeOwner(*bridge, withNotice(configuration("epoch-1", "nonce-1")), first),
            canonical("epoch-1", "nonce-1"));
  EXPECT_EQ(owner().ownerEpoch, "epoch-1");
  EXPECT_EQ(owner().commandNonce, "nonce-1");
  EXPECT_EQ(owner().operation, first);

  // A later connect with a valid configuration replaces the binding ...
  auto second = makeCurrent("11111111111111111111111111111111", false);
  EXPECT_EQ(BindBlockNoticeOwner(*bridge, withNotice(configuration("epoch-2", "nonce-2")), second),
            canonical("epoch-2", "nonce-2"));
  EXPECT_EQ(owner().operation, second);
  EXPECT_EQ(owner().ownerEpoch, "epoch-2");

  // ... one without, or with an invalid one, leaves it as it was, and starts without a notice.
  auto invalid = configuration("epoch-3", "nonce-3");
  invalid.set(EncodableValue("schema_version"), EncodableValue(2));
  struct Case {
    std::string name;
    EncodableMap arguments;
    bool runnerMade;
  };
  const std::vector<Case> cases = {
      {"no configuration key", EncodableMap{{EncodableValue("profile"), EncodableValue("envelope")}}, false},
      // Only the connect's own key counts: "configuration" belongs to blockNotice calls.
      {"configuration under the blockNotice key",
       EncodableMap{{EncodableValue("configuration"), EncodableValue(configuration("epoch-3", "nonce-3"))}}, false},
      {"invalid configuration", withNotice(invalid), false},
      {"configuration not a map", withNotice(EncodableValue(canonical("epoch-3", "nonce-3"))), false},
      {"runner-made id", withNotice(configuration("epoch-3", "nonce-3")), true},
  };
  for (const auto& c : cases) {
    auto operation = makeCurrent("22222222222222222222222222222222", false, c.runnerMade);
    EXPECT_EQ(BindBlockNoticeOwner(*bridge, c.arguments, operation), "") << c.name;
    EXPECT_EQ(owner().operation, second) << c.name;
    EXPECT_EQ(owner().ownerEpoch, "epoch-2") << c.name;
    EXPECT_EQ(owner().commandNonce, "nonce-2") << c.name;
  }
}

TEST_F(ConnectNoticeTest, TheRouteTableGoesToTheCoreAndOnlyAnErrReplyIsWrittenOut) {
  struct Case {
    std::string name;
    EncodableMap arguments;
    std::string coreReply;
    std::string routes;                   // what the core is given
    std::vector<std::string> debugLines;  // what the debugger output shows
  };
  const std::vector<Case> cases = {
      {"no app_routes still sends an empty table", EncodableMap{}, "OK stored (no tunnel yet)", "{}", {}},
      {"a table",
       EncodableMap{{EncodableValue("app_routes"), EncodableValue(EncodableMap{
                                                       {EncodableValue("b.exe"), EncodableValue("direct")},
                                                       {EncodableValue("a.exe"), EncodableValue("tunnel")}})}},
       "OK routing on",
       R"({"a.exe":"tunnel","b.exe":"direct"})",
       {}},
      {"a refusal of the core", EncodableMap{}, "ERR app routes: not an object", "{}",
       {"DRAXO app routes: ERR app routes: not an object"}},
  };
  for (const auto& c : cases) {
    host.facet<platform::win::sim::SimDebugOutput>().clear();
    startWithCore();
    fake->setReply("DraxoSetAppRoutes", c.coreReply);
    SendAppRoutesToCore(*bridge, c.arguments);
    ASSERT_EQ(fake->calls("DraxoSetAppRoutes"), 1) << c.name;
    EXPECT_EQ(coreArgument("DraxoSetAppRoutes", 0, 0), c.routes) << c.name;
    EXPECT_EQ(debugLines(), c.debugLines) << c.name;
    EXPECT_EQ(fake->outstandingStrings(), 0) << c.name;
    fake->reset();
  }
}

TEST_F(ConnectNoticeTest, ACoreWithoutTheRouteExportIsNotAsked) {
  startWithCore({"DraxoSetAppRoutes"});
  SendAppRoutesToCore(*bridge, EncodableMap{});
  EXPECT_EQ(fake->calls("DraxoSetAppRoutes"), 0);
  EXPECT_TRUE(debugLines().empty());
}

}  // namespace
}  // namespace korvel::runner
