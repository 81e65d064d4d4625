// The outside-client offer's policy: the server's switches for the current account only,
// the policy revision raised on a change and on every account change, the gateway
// allowance kept per account revision, and its refresh through a loader.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "app/models/account_info.h"
#include "app/services/api/my_api.h"
#include "app/services/client_link/rire_connect_policy.h"
#include "lib/json/reader.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;

// The policy is one shared instance and MyAPI keeps static state, so both are reset before and
// after each test; otherwise a token or a switch would leak into the next one.
class RireConnectPolicyTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the executor scope is already in place during
  // the resets.
  RireConnectPolicyTest() {
    MyAPI::reset();
    policy.reset();
  }
  ~RireConnectPolicyTest() override {
    policy.reset();
    MyAPI::reset();
  }

  // The result is unwrapped without a check, so a test has to pass valid JSON within 4096 bytes.
  static AccountInfo info(const char* data) { return AccountInfo::fromJson(json::readBounded(data, 4096).value()); }
  int revision() { return MyAPI::accountRevision().value(); }
  // Starts a refresh and runs the executor until nothing is left to do. A future that is still
  // pending fails the expectation and returns false, and its value is not read.
  bool refresh(RireConnectPolicy::AccountLoader loader) {
    async::Future<bool> done = policy.refreshGatewayAccess(std::move(loader));
    executor.runUntilIdle();
    EXPECT_TRUE(done.isReady());
    return done.isReady() && done.value();
  }

  // The order of these members matters: the executor refers to the clock and the scope to the
  // executor, and they are destroyed in reverse.
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
  RireConnectPolicy& policy = RireConnectPolicy::instance();
};

TEST_F(RireConnectPolicyTest, BothSwitchesAreOnUntilAReplySaysOtherwise) {
  EXPECT_TRUE(policy.isEnabled());
  EXPECT_TRUE(policy.isMultiRouteX2Enabled());
  // The text "0" and the literal false both switch off. The next reply has "yes" for one switch
  // and leaves the other out, and both come back on: a missing field returns to its default and
  // does not keep the earlier false.
  policy.applyAccountInfo(info(R"({"rire_connect_enabled":"0","rire_multi_route_x2_enabled":false})"), revision());
  EXPECT_FALSE(policy.isEnabled());
  EXPECT_FALSE(policy.isMultiRouteX2Enabled());
  policy.applyAccountInfo(info(R"({"rire_connect_enabled":"yes"})"), revision());
  EXPECT_TRUE(policy.isEnabled()) << "on unless switched off explicitly";
  EXPECT_TRUE(policy.isMultiRouteX2Enabled());
}

TEST_F(RireConnectPolicyTest, ARevisionIsRaisedOncePerChangeAndOnEveryAccountChange) {
  struct Step {
    const char* name;
    bool gateway, connect, x2;
    bool accountChangesFirst;
    bool staleRevision;
    int revisionAfter;
    // No value means the allowance is not known for the current account, which differs from a
    // known false.
    std::optional<bool> allowance;
  };
  // The steps build on each other, so their order matters. The stale reply carries different
  // switches yet leaves revision 2 and the allowance alone. The account change then raises 2 to 3,
  // and its first reply, with unchanged switches but a newly known allowance, raises it to 4.
  const std::vector<Step> steps = {
      {"the first reply", true, true, true, false, false, 1, true},
      {"the same reply again", true, true, true, false, false, 1, true},
      {"the offer switched off", true, false, true, false, false, 2, true},
      {"a reply for the account before", false, true, false, false, true, 2, true},
      {"another account, same switches", true, false, true, true, false, 4, true},
      {"only the allowance changes", false, false, true, false, false, 5, false},
  };
  for (const Step& s : steps) {
    if (s.accountChangesFirst) {
      MyAPI::accountRevision().raise();
      EXPECT_EQ(policy.gatewayCheckoutAllowed(), std::nullopt) << s.name << ": the allowance belonged to the account before";
    }
    // One below the current revision stands for a reply that was requested under the previous
    // account.
    const int at = s.staleRevision ? revision() - 1 : revision();
    policy.applyServerPolicy(s.gateway, s.connect, s.x2, at);
    EXPECT_EQ(policy.policyRevision().value(), s.revisionAfter) << s.name;
    EXPECT_EQ(policy.gatewayCheckoutAllowed(), s.allowance) << s.name;
  }
  EXPECT_FALSE(policy.isEnabled()) << "the switches stay across an account change";
}

TEST_F(RireConnectPolicyTest, AStoredTrueCountsOnlyWhileSignedInAndForItsRevision) {
  // The stored true is already there but reads as unknown until a token is set, while the false
  // applied below still counts after the token is gone.
  policy.applyServerPolicy(true, true, true, revision());
  EXPECT_EQ(policy._currentServerGatewayCheckoutAllowed(), std::nullopt) << "signed out";
  MyAPI::accessToken = "token";
  EXPECT_EQ(policy._currentServerGatewayCheckoutAllowed(), std::optional<bool>(true));
  policy.applyServerPolicy(false, true, true, revision());
  MyAPI::accessToken.reset();
  EXPECT_EQ(policy._currentServerGatewayCheckoutAllowed(), std::optional<bool>(false)) << "a false needs no session";
}

TEST_F(RireConnectPolicyTest, TheRefreshAsksTheLoaderOnlyWhenTheAllowanceIsUnknownAndAlwaysAnswersTrue) {
  int calls = 0;
  // Builds loaders that share one counter. The counter is captured by reference and the text by
  // pointer, which works because the literals outlive the test.
  auto answering = [&calls](const char* data) -> RireConnectPolicy::AccountLoader {
    return [&calls, data] {
      ++calls;
      return async::makeReadyFuture(std::optional<AccountInfo>(info(data)));
    };
  };
  EXPECT_TRUE(refresh(nullptr));
  EXPECT_TRUE(refresh(answering(R"({"rire_connect_enabled":false})")));
  EXPECT_EQ(calls, 0) << "signed out: no call";
  EXPECT_TRUE(policy.isEnabled());

  MyAPI::accessToken = "token";
  EXPECT_TRUE(refresh(answering(R"({"rire_connect_enabled":false})")));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(policy.isEnabled());
  // The reply named only the connect switch, yet the allowance now counts as known for this
  // revision, which is why the next refresh makes no call.
  EXPECT_EQ(policy.gatewayCheckoutRevision(), std::optional<int>(revision()));
  EXPECT_TRUE(refresh(answering(R"({"rire_connect_enabled":true})")));
  EXPECT_EQ(calls, 1) << "the allowance of this revision is known";

  // Raising the revision makes the allowance unknown again, so the next two refreshes reach their
  // loaders: one fails, one answers with no account. Both still end in true.
  MyAPI::accountRevision().raise();
  EXPECT_TRUE(refresh([] { return async::makeFailedFuture<std::optional<AccountInfo>>(std::make_exception_ptr(std::runtime_error("down"))); }));
  EXPECT_FALSE(policy.isEnabled()) << "a failing loader leaves the policy as it was";
  EXPECT_TRUE(refresh([] { return async::makeReadyFuture(std::optional<AccountInfo>()); }));
  EXPECT_EQ(policy.gatewayCheckoutAllowed(), std::nullopt);
}

TEST_F(RireConnectPolicyTest, AnAnswerThatArrivesAfterAnAccountChangeIsDropped) {
  MyAPI::accessToken = "token";
  async::Completer<std::optional<AccountInfo>> answer;
  async::Future<bool> done = policy.refreshGatewayAccess([&answer] { return answer.future(); });
  // Runs the loader under the old revision first; the account must change between the question and
  // its answer for this test to mean anything.
  executor.runUntilIdle();
  EXPECT_FALSE(done.isReady());
  MyAPI::accountRevision().raise();
  // This answer would switch both off if it were applied, so the switches still being on shows
  // that it was dropped.
  answer.complete(info(R"({"rire_connect_enabled":false,"rire_multi_route_x2_enabled":false})"));
  executor.runUntilIdle();
  ASSERT_TRUE(done.isReady());
  EXPECT_TRUE(done.value());
  EXPECT_TRUE(policy.isEnabled());
  EXPECT_TRUE(policy.isMultiRouteX2Enabled());
}

}  // namespace
}  // namespace korvel::app
