// Where device-link codes come from besides typed text: links the application is asked to
// open (the link router offers each to the device links first) and opened notifications
// whose payload asks for a login approval.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/main/notification_opener.h"
#include "app/services/account/device_links.h"
#include "app/services/account/login_approval_push.h"
#include "app/services/links/share_links.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/base64.h"

namespace korvel::app {
namespace {

using json::Json;

std::string pushTarget(const Json& data) {
  const std::string body = Json{{"data", data}, {"title", "Sign-in"}, {"body", "Approve?"}}.dump();
  return "push_target_v1:" +
         crypto::base64Encode(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()),
                              crypto::Base64Alphabet::Url, crypto::Base64Padding::Without);
}

struct PushCase {
  const char* name;
  std::string payload;
  std::optional<std::string> code;
  friend void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }
};

class LoginApprovalPushTest : public ::testing::TestWithParam<PushCase> {};

TEST_P(LoginApprovalPushTest, OnlyALoginApprovalWithACodeGivesOne) {
  EXPECT_EQ(loginApprovalCodeOf(GetParam().payload), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, LoginApprovalPushTest,
    ::testing::Values(PushCase{"Plain", "login_approval:ABCD-EFGH", "ABCD-EFGH"},
                      PushCase{"Typed", " login_approval:abcd efgh ", "ABCD-EFGH"},
                      PushCase{"NotACode", "login_approval:ABCD-EFG1", std::nullopt},
                      PushCase{"PathInsteadOfCode", "login_approval:../../etc", std::nullopt},
                      PushCase{"NoCode", "login_approval:", std::nullopt},
                      PushCase{"TooLong", "login_approval:" + std::string(80, 'A'), std::nullopt},
                      PushCase{"OtherKind", "change_ip:42", std::nullopt},
                      PushCase{"InAPushTarget", pushTarget({{"payload", "login_approval:WXYZ-2345"}}), "WXYZ-2345"},
                      PushCase{"OtherPushTarget", pushTarget({{"payload", "renewal:42"}}), std::nullopt},
                      PushCase{"PushTargetWithoutPayload", pushTarget(Json::object()), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

class DeviceLinkSourcesTest : public testing::AppLoopTest {
 protected:
  DeviceLinkSourcesTest() {
    links.reset();
    links.setClock(&clock);
  }
  ~DeviceLinkSourcesTest() override { links.reset(); }

  toolkit::async::Executor::Scope scope{executor};
  DeviceLinks& links = DeviceLinks::instance();
};

TEST_F(DeviceLinkSourcesTest, AnOpenedLoginApprovalBecomesThePendingLinkAndNothingElseOpens) {
  std::vector<std::string> opened;
  NotificationOpenHooks hooks;
  hooks.openLoginApproval = [&](const std::string& code) {
    opened.push_back(code);
    settle(openLoginApprovalPush(code));
  };
  hooks.reportOpened = [&](const Json&, const std::string&) { opened.push_back("reported"); };
  hooks.openLocalTarget = [&](const std::string&) { opened.push_back("target"); };

  openFromNotification(hooks, pushTarget({{"payload", "login_approval:wxyz2345"}}), std::nullopt);
  EXPECT_EQ(opened, std::vector<std::string>{"WXYZ-2345"});
  EXPECT_EQ(await(links.pendingCode()), "WXYZ-2345");

  openFromNotification(hooks, "login_approval:nonsense", std::nullopt);
  EXPECT_EQ(opened, (std::vector<std::string>{"WXYZ-2345", "reported"})) << "not a login approval: opened as before";
}

struct LinkCase {
  const char* name;
  std::string link;
  std::optional<std::string> code;
  friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
};

class LinkRouterTest : public DeviceLinkSourcesTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkRouterTest, TheRouterOffersEveryLinkToTheDeviceLinksFirst) {
  EXPECT_EQ(await(ShareLinks::instance()._handleUri(GetParam().link)), GetParam().code.has_value());
  EXPECT_EQ(links.latest().value(), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkRouterTest,
    ::testing::Values(LinkCase{"WebLink", "https://korvelvpn.test/link?code=abcd-efgh", "ABCD-EFGH"},
                      LinkCase{"AppLink", "korvelvpn://link?code=ABCDEFGH", "ABCD-EFGH"},
                      LinkCase{"ReferralLink", "https://korvelvpn.test/r/friend42", std::nullopt},
                      LinkCase{"ForeignHost", "https://korvelvpn.test.evil.test/link?code=ABCD-EFGH", std::nullopt},
                      LinkCase{"BadCode", "korvelvpn://link?code=ABCD-EFG0", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The app-links plugin as the router sees it: a launch link and a listener.
class ScriptedAppLinks final : public plugins::AppLinks {
 public:
  std::optional<std::string> launch;
  LinkListener listener;
  toolkit::async::Future<std::optional<std::string>> initialLink() override { return toolkit::async::makeReadyFuture(launch); }
  void setLinkListener(LinkListener l) override { listener = std::move(l); }
  void receiveLink(std::string link) override {
    if (listener) listener(link);
  }
};

TEST_F(DeviceLinkSourcesTest, TheLaunchLinkAndLaterLinksReachTheDeviceLinks) {
  auto plugin = std::make_shared<ScriptedAppLinks>();
  plugin->launch = "korvelvpn://link?code=abcd-efgh";
  ShareLinks::instance().setAppLinks([plugin] { return plugin; });
  settle(ShareLinks::instance().start());
  EXPECT_EQ(links.latest().value(), "ABCD-EFGH");
  ASSERT_TRUE(plugin->listener);

  plugin->receiveLink("https://korvelvpn.test/link?code=wxyz2345");
  clock.runUntilIdle();
  EXPECT_EQ(links.latest().value(), "WXYZ-2345");
  ShareLinks::instance().setAppLinks(nullptr);
}

}  // namespace
}  // namespace korvel::app
