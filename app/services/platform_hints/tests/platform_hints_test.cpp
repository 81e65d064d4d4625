// The platform hints: the opener of the system's VPN settings and the classifier of
// system-extension problems in a failure text.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/platform_hints/mac_sysext_issue.h"
#include "app/services/platform_hints/vpn_permission_settings.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/plugins/url_launcher/url_launcher.h"

namespace korvel::app {
namespace {

// Records what it is asked to open and answers as told: true, false, a failed future or a
// throw.
class RecordingLauncher final : public plugins::UrlLauncher {
 public:
  enum class Answer { opens, refuses, fails, throws };
  explicit RecordingLauncher(Answer answer) : _answer(answer) {}

  toolkit::async::Future<bool> canLaunch(std::string) override { return toolkit::async::makeReadyFuture(true); }
  toolkit::async::Future<bool> launch(std::string url) override {
    asked.push_back(url);
    switch (_answer) {
      case Answer::opens:
        return toolkit::async::makeReadyFuture(true);
      case Answer::refuses:
        return toolkit::async::makeReadyFuture(false);
      case Answer::fails:
        return toolkit::async::makeFailedFuture<bool>(std::make_exception_ptr(std::runtime_error("no handler")));
      case Answer::throws:
        break;
    }
    throw std::runtime_error("launcher gone");
  }

  std::vector<std::string> asked;

 private:
  Answer _answer;
};

class VpnPermissionSettingsTest : public testing::AppLoopTest {
 protected:
  ~VpnPermissionSettingsTest() override { KorvelOutboundLinks::setContext({}); }
};

TEST_F(VpnPermissionSettingsTest, OpensTheWindowsVpnSettingsPageOrAnswersFalseWithoutThrowing) {
  using A = RecordingLauncher::Answer;
  for (const auto& [answer, opened] : std::vector<std::pair<A, bool>>{
           {A::opens, true}, {A::refuses, false}, {A::fails, false}, {A::throws, false}}) {
    SCOPED_TRACE(static_cast<int>(answer));
    RecordingLauncher launcher(answer);
    KorvelOutboundLinks::setContext({.launcher = &launcher});
    toolkit::async::Future<bool> result = settle(openVpnPermissionSettings());
    ASSERT_FALSE(result.hasError());
    EXPECT_EQ(result.value(), opened);
    EXPECT_EQ(launcher.asked, std::vector<std::string>{"ms-settings:network-vpn"});
  }
  KorvelOutboundLinks::setContext({});
  EXPECT_FALSE(await(openVpnPermissionSettings())) << "no launcher";
}

struct SysextCase {
  std::optional<std::string> text;
  std::optional<MacSysextIssue> issue;
};

TEST(MacSysextIssueTest, TheFirstMatchingRuleWins) {
  using I = MacSysextIssue;
  const std::vector<SysextCase> cases = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"ROUTES_NOT_APPLIED", std::nullopt},
      {"HANDSHAKE_FAILED: timed out", std::nullopt},
      {"available after the Mac restarts", std::nullopt},  // no "SYSTEM_EXTENSION_": none
      {"SYSTEM_EXTENSION_APP_LOCATION", I::location},
      {"SYSTEM_EXTENSION_ERROR: move the app to /Applications", I::location},
      {"SYSTEM_EXTENSION_ERROR: code 4", I::failed},
      {"SYSTEM_EXTENSION_REBOOT_REQUIRED", I::rebootRequired},
      {"SYSTEM_EXTENSION_X: available after the Mac restarts", I::rebootRequired},
      {"SYSTEM_EXTENSION_DENIED", I::blocked},
      {"SYSTEM_EXTENSION_APPROVAL_REQUIRED", I::approval},
      {"SYSTEM_EXTENSION_DENIED and SYSTEM_EXTENSION_APP_LOCATION", I::location},
      {"SYSTEM_EXTENSION_DENIED then SYSTEM_EXTENSION_REBOOT_REQUIRED", I::rebootRequired},
      {"SYSTEM_EXTENSION_APPROVAL_REQUIRED SYSTEM_EXTENSION_DENIED", I::blocked},
      {"SYSTEM_EXTENSION_UNKNOWN", std::nullopt},
  };
  for (const SysextCase& c : cases) {
    SCOPED_TRACE(c.text.value_or("<none>"));
    const std::optional<std::string_view> text = c.text ? std::optional<std::string_view>(*c.text) : std::nullopt;
    EXPECT_EQ(macSysextIssueOf(text), c.issue);
  }
}

}  // namespace
}  // namespace korvel::app
