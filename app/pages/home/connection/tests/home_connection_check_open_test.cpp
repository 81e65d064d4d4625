// Opening the connection check from the home page, on virtual time over the real controller
// on the fake runner: the button below the ring opens the check page for the selection with
// what the page knows of it, the check reads the controller's status, and the support report
// goes to the assistant only while the check still belongs to the page.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/features/assistant/zel_controller.h"
#include "app/pages/connection_check/connection_check_page.h"
#include "app/pages/home/connection/tests/home_health_world.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/testing/finder.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
namespace find = toolkit::ui::find;

class HomeConnectionCheckOpenTest : public HomeHealthWorld {
 protected:
  HomeConnectionCheckOpenTest() {
    // The check's outside probes stay in the test: no public names, no trace hosts, lookups
    // that find nothing.
    ConnectionCheckSettings settings;
    settings.publicDnsHosts = {};
    settings.traceHosts = {};
    ConnectionCheck::configure({
        .lookup = [](std::string) {
          return async::makeFailedFuture<std::vector<std::string>>(std::make_exception_ptr(std::runtime_error("none")));
        },
        .interfaceNames = [] { return std::vector<std::string>{"eth0"}; },
        .settings = settings,
    });
    ZelController::instance().close();
    ZelController::instance().setDraft("");
  }
  ~HomeConnectionCheckOpenTest() override {
    ConnectionCheck::configure({});
    ZelController::instance().close();
  }

  const ConnectionCheckPageProps& pageProps() {
    return tester.widget<ConnectionCheckPage>(find::byType<ConnectionCheckPage>()).props;
  }
};

TEST_F(HomeConnectionCheckOpenTest, TheButtonOpensTheCheckForTheSelection) {
  connectedTunnel();
  const int before = state()._health._connectionCheckSeq;
  ASSERT_TRUE(find::byKey(toolkit::ui::ValueKey<std::string>::make("home-connection-check")).exists());
  tester.tap(find::byKey(toolkit::ui::ValueKey<std::string>::make("home-connection-check")));
  advance(20s);
  ASSERT_TRUE(find::byType<ConnectionCheckPage>().exists());
  EXPECT_EQ(state()._health._connectionCheckSeq, before + 1);
  const ConnectionCheckPageProps& props = pageProps();
  EXPECT_TRUE(props.vpnSelected);
  EXPECT_EQ(props.serviceId, "svc-1");
  EXPECT_EQ(props.protocol, std::string(vpnProtocolTypeName(VPNProtocolType::wireguard)));
  EXPECT_FALSE(props.usingDraxo);
  EXPECT_FALSE(props.probes.routesCaptured) << "no Draxo route check for another protocol";
  EXPECT_TRUE(props.onAutofix) << "the trouble-shooter opens for the account's own service";
  // The controller said connected: the tunnel step passed.
  const std::string row = std::string(ConnectionCheckPage::kStepKeyPrefix) + "tunnel";
  EXPECT_TRUE(find::descendant(find::byKey(toolkit::ui::ValueKey<std::string>::make(row)),
                               find::byWidgetPredicate([](const toolkit::ui::Widget& w) {
                                 const auto* icon = dynamic_cast<const toolkit::ui::Icon*>(&w);
                                 return icon != nullptr && icon->props.icon == toolkit::ui::Icons::check;
                               }))
                  .exists());
}

TEST_F(HomeConnectionCheckOpenTest, TheSupportReportReachesTheAssistantWhileTheCheckIsTheCurrentOne) {
  connectedTunnel();
  const HomeConnectionCheckRecord older = state()._captureConnectionCheck();
  const HomeConnectionCheckRecord current = state()._captureConnectionCheck();
  state()._connectionCheckToSupport(older, "KorvelVPN connection check\nverdict: working\nadvice: none");
  EXPECT_FALSE(ZelController::instance().isOpen()) << "a newer check was opened since";
  state()._connectionCheckToSupport(current, "KorvelVPN connection check\nverdict: noVpnSelected\nadvice: chooseVpn");
  EXPECT_TRUE(ZelController::instance().isOpen());
  EXPECT_EQ(ZelController::instance().draft(),
            state()._text("connection_check_support_intro_no_vpn") +
                "\nKorvelVPN connection check\nverdict: noVpnSelected\nadvice: chooseVpn");
}

}  // namespace
}  // namespace korvel::app::testing
