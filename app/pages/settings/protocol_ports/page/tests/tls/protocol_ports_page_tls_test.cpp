// The protocol ports page against the local backend over TLS, with the connection controller
// on the fake runner channels: the plan it loads and how it groups it, an edit that shows in
// the review and the body its apply sends, an apply followed until the server confirms it
// and the service's running tunnel reconnected, a refusal that keeps the edits, a reset, the
// failed and unavailable reads, and an apply found under way at open that never ends. The
// backend answers in real time; the page's 3 s pauses run on the tester's virtual clock.
// Screenshots go to test_output/screens.

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/pages/settings/protocol_ports/detail/protocol_detail_page.h"
#include "app/pages/settings/protocol_ports/page/protocol_ports_page.h"
#include "app/pages/settings/protocol_ports/page/protocol_ports_page_state.h"
#include "app/pages/settings/protocol_ports/page/review_sheet.h"
#include "app/pages/settings/testing/settings_page_tls_test.h"
#include "app/services/server_settings/protocol_ports_calls.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "testing/backend/service_api/server_settings_routes.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;
using screen_testing::ScreenLook;
using settings_testing::key;

// Helsinki: korvel and vless recommended; hysteria, wireguard, openvpn and shadowsocks not.
const std::string kService = "1003";
const std::string kRoute = "/services/" + kService + "/protocol-ports";

class ProtocolPortsPageTlsTest : public settings_testing::AppScreenTlsTest {
 protected:
  ProtocolPortsPageTlsTest() : SettingsPageTlsTest(kRoute) {}

  void TearDown() override {
    closeScreen();
    ProtocolPortsPageState::_confirming().clear();
    SettingsPageTlsTest::TearDown();
  }

  void open(const ScreenLook& look = {"en", 1}, const std::string& serviceId = kService) {
    newScreen(look, ui::Size{400, 1100})
        .show(ProtocolPortsPage::create({.serviceId = serviceId, .locationLabel = "Helsinki, FI · 203.0.113.30"}));
    ASSERT_TRUE(settle([&] { return !state().loading(); }));
  }

  ProtocolPortsPageState& state() {
    return screen->tester().state<ProtocolPortsPageState>(find::byType<ProtocolPortsPage>());
  }
  bool showsIn(const std::string& outer, const std::string& inner) {
    return find::descendant(find::byKey(key(outer)), find::byKey(key(inner))).count() > 0;
  }
  // Every text under the keyed widget.
  std::vector<std::string> textsIn(const std::string& k) {
    std::vector<std::string> all;
    for (ui::Element* e : find::descendant(find::byKey(key(k)), find::byType<ui::Text>()).evaluate()) {
      all.push_back(ui::readElementText(*e).value_or(""));
    }
    return all;
  }
  bool hasText(const std::string& k, const std::string& text) {
    const std::vector<std::string> all = textsIn(k);
    return std::find(all.begin(), all.end(), text) != all.end();
  }

  // The server's plan saved before the page opens.
  void seed(ProtocolPortsMap ports, const std::string& serviceId = kService) {
    const DataOrFailure<ProtocolPortsState> saved = wait(updateProtocolPorts(serviceId, std::move(ports)).future());
    ASSERT_TRUE(saved.isSuccess()) << saved.message().value_or("");
  }

  // Opens the protocol's detail page from its row, and leaves it with the working plan in
  // which the protocol's first slot moved to `port`, as a move on that page does.
  void editThroughDetail(ProtocolKind kind, int port) {
    const PortPlan before = *state().edited();
    tapKey("proto-" + std::string(protocolKindKey(kind)));
    ASSERT_TRUE(settle([&] { return find::byType<ProtocolDetailPage>().count() == 1; }, 16ms));
    const PortPlan moved = before.apply(kind, 0, port);
    ASSERT_NE(moved, before);
    screen->tester().state<ui::NavigatorState>(find::byType<ui::Navigator>()).pop(std::any(moved));
    ASSERT_TRUE(settle([&] { return find::byType<ProtocolDetailPage>().count() == 0; }, 16ms));
  }

  // Opens the review from the pending bar.
  void openReview() {
    tapKey("apply");
    ASSERT_TRUE(settle([&] { return shows(ReviewSheet::kApplyKey); }, 16ms));
    // The sheet has risen all the way.
    for (int i = 0; i < 20; ++i) screen->tester().pump(20ms);
  }
};

TEST_F(ProtocolPortsPageTlsTest, ThePlanIsLoadedIntoItsSectionsWithTheIntroCard) {
  seed({{"korvel:0", 51830}});
  open();
  EXPECT_EQ(reads(), 1u);
  EXPECT_FALSE(state().error());
  EXPECT_EQ(state().status(), ApplyStatus::idle);
  for (const char* kind : {"korvel", "vless"}) {
    EXPECT_TRUE(showsIn("ports-section-recommended", std::string("proto-") + kind)) << kind;
  }
  for (const char* kind : {"hysteria", "wireguard", "openvpn", "shadowsocks"}) {
    EXPECT_TRUE(showsIn("ports-section-other", std::string("proto-") + kind)) << kind;
  }
  EXPECT_FALSE(shows("proto-draxo")) << "not a protocol of this service";
  EXPECT_TRUE(hasText("ports-intro", tr("ports_n_custom", {{"n", "1"}})));
  EXPECT_TRUE(hasText("proto-korvel", "51830"));
  EXPECT_TRUE(hasText("proto-korvel", tr("ports_custom")));
  EXPECT_TRUE(shows("ports-reset-all")) << "one protocol is on a custom port";
  EXPECT_FALSE(shows("pending-bar")) << "nothing edited yet";
  EXPECT_TRUE(hasText("ports-section-recommended", "RECOMMENDED")) << "the section title in capitals";
  shot("protocol_ports_page");
}

TEST_F(ProtocolPortsPageTlsTest, AnEditShowsInTheReviewAndItsApplySendsEveryNonDefaultPort) {
  seed({{"korvel:0", 51830}});
  open();
  editThroughDetail(ProtocolKind::wireguard, 51900);
  ASSERT_EQ(state().changes().size(), 1u);
  EXPECT_TRUE(shows("pending-wireguard")) << "the row marks its pending change";
  EXPECT_FALSE(shows("pending-korvel"));
  EXPECT_TRUE(hasText("pending-bar", tr("ports_pending_n", {{"n", "1"}})));
  EXPECT_EQ(writes(), 1u) << "only the seed: nothing is sent before the review";

  openReview();
  EXPECT_TRUE(shows("review-change-0"));
  EXPECT_FALSE(shows("review-change-1"));
  EXPECT_TRUE(hasText("review-change-0", "51820")) << "the port before";
  EXPECT_TRUE(hasText("review-change-0", "51900")) << "the port after";
  shot("protocol_ports_review");

  tapKey(ReviewSheet::kApplyKey);
  ASSERT_TRUE(settle([&] { return state().status() == ApplyStatus::done && !shows(ReviewSheet::kKey); }, 16ms));
  EXPECT_EQ(writes(), 2u);
  EXPECT_EQ(lastWrite(), (json::Json{{"ports", {{"korvel:0", 51830}, {"wireguard:0", 51900}}}}))
      << "the other protocol's custom port goes too";
  EXPECT_EQ(reads(), 1u) << "the save's answer said applied: no poll";
  EXPECT_TRUE(state().changes().empty());
  EXPECT_TRUE(shows("ports-status-done"));
  EXPECT_TRUE(hasText("ports-status-done", tr("ports_done_body_live"))) << "no tunnel ran";
  EXPECT_FALSE(shows("pending-bar"));
}

TEST_F(ProtocolPortsPageTlsTest, AnApplyIsFollowedUntilConfirmedAndThenTheServicesTunnelReconnects) {
  running(kService);
  routes().setPortsApply(server->serviceApi().state(), kService, 2);
  open();
  editThroughDetail(ProtocolKind::openvpn, 1195);
  openReview();
  tapKey(ReviewSheet::kApplyKey);
  ASSERT_TRUE(settle([&] { return state().status() == ApplyStatus::applying && !shows(ReviewSheet::kKey); }));
  EXPECT_EQ(state().applyingKinds(), std::set<ProtocolKind>{ProtocolKind::openvpn});
  EXPECT_TRUE(shows("ports-status-applying"));
  EXPECT_DOUBLE_EQ(state().applyProgress(), 0.06);
  EXPECT_TRUE(hasText("proto-openvpn", tr("ports_applying_row")));
  EXPECT_FALSE(shows("pending-bar"));
  EXPECT_FALSE(shows("ports-reset-all"));
  EXPECT_EQ(runner.vpn.callCount("openvpnConnect") + runner.vpn.callCount("wireguardConnect"), 0u)
      << "nothing before the server confirms";

  // The backend answers "applying" to the first two reads after the save, then the plan.
  ASSERT_TRUE(poll([&] { return state().status() == ApplyStatus::done; }));
  EXPECT_EQ(reads(), 1u + 3u) << "the load, then three polls";
  EXPECT_EQ(state().polls(), 3);
  EXPECT_TRUE(state().applyingKinds().empty());

  // The cache is dropped and the running tunnel of the service is reconnected.
  ASSERT_TRUE(settle([&] { return runner.vpn.callCount("wireguardDisconnect") >= 1; }))
      << ::testing::PrintToString(screen->logs().formatted());
  ASSERT_TRUE(settle([&] { return state().liveReconnected(); }, 50ms))
      << ::testing::PrintToString(screen->logs().formatted());
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u);
  EXPECT_TRUE(hasText("ports-status-done", tr("ports_done_body")));
  EXPECT_TRUE(ProtocolPortsPageState::_confirming().empty()) << "the owner let the service go";
}

TEST_F(ProtocolPortsPageTlsTest, ARefusedSaveShowsTheRulesTextOnTheSheetAndKeepsTheEdits) {
  open();
  // 53 is kept for DNS on the server: the backend refuses it with the slot's key.
  editThroughDetail(ProtocolKind::wireguard, 53);
  openReview();
  tapKey(ReviewSheet::kApplyKey);
  ASSERT_TRUE(settle([&] { return shows(ReviewSheet::kErrorKey); }));
  EXPECT_TRUE(hasText(ReviewSheet::kErrorKey, tr("ports_err_title")));
  EXPECT_TRUE(hasText(ReviewSheet::kErrorKey, tr("ports_err_reserved", {{"name", "WireGuard"}})));
  EXPECT_TRUE(shows(ReviewSheet::kApplyKey)) << "the user can try again";
  EXPECT_EQ(state().status(), ApplyStatus::idle);

  tapKey(ReviewSheet::kCancelKey);
  ASSERT_TRUE(settle([&] { return !shows(ReviewSheet::kKey); }, 16ms));
  EXPECT_EQ(state().status(), ApplyStatus::idle);
  ASSERT_EQ(state().changes().size(), 1u) << "the edit is kept";
  EXPECT_EQ(state().changes()[0].after->port, 53);
  EXPECT_TRUE(shows("pending-bar"));
  EXPECT_EQ(reads(), 1u);
}

TEST_F(ProtocolPortsPageTlsTest, ResetAllTurnsCustomPortsIntoPendingChangesAndSendsNothing) {
  seed({{"korvel:0", 51830}, {"hysteria:0", 9444}});
  open();
  EXPECT_EQ(state().customCount(), 2);
  tapKey("ports-reset-all");
  EXPECT_EQ(state().customCount(), 0);
  EXPECT_EQ(state().changes().size(), 2u);
  EXPECT_TRUE(hasText("pending-bar", tr("ports_pending_n", {{"n", "2"}})));
  EXPECT_FALSE(shows("ports-reset-all")) << "nothing custom is left";
  EXPECT_EQ(writes(), 1u) << "only the seed";

  openReview();
  tapKey(ReviewSheet::kApplyKey);
  ASSERT_TRUE(settle([&] { return state().status() == ApplyStatus::done; }));
  EXPECT_EQ(lastWrite(), (json::Json{{"ports", json::Json::object()}})) << "every slot back on its default";
  EXPECT_EQ(state().customCount(), 0);
}

TEST_F(ProtocolPortsPageTlsTest, AFailedReadShowsItsNoticeAndRetryLoads) {
  struct Case {
    const char* name;
    backend::RouteFault fault;
    std::string notice;
  };
  const Case cases[] = {
      {"unavailable without a code", {.status = 503}, "ports-unavailable"},
      {"a server error",
       {.status = 500, .refusalCode = "server_error", .refusalMessage = "Broken"},
       "ports-load-error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server->setFault("GET", kRoute, c.fault);
    open();
    EXPECT_TRUE(shows(c.notice));
    EXPECT_TRUE(shows("ports-retry"));
    EXPECT_FALSE(shows("ports-section-recommended"));
    server->clearFaults();
    tapKey("ports-retry");
    ASSERT_TRUE(settle([&] { return shows("ports-section-recommended"); }));
    EXPECT_FALSE(shows(c.notice));
  }
}

TEST_F(ProtocolPortsPageTlsTest, AnApplyFoundUnderWayAtOpenEndsSlowAfterSixtyPollsAndCheckAgainReloads) {
  routes().setPortsApply(server->serviceApi().state(), kService, -1);
  routes().setPortsApplying(server->serviceApi().state(), kService);
  open();
  EXPECT_EQ(state().status(), ApplyStatus::applying);
  EXPECT_TRUE(shows("ports-status-applying"));
  EXPECT_DOUBLE_EQ(state().applyProgress(), 0.06);
  tapKey("proto-wireguard");
  EXPECT_EQ(find::byType<ProtocolDetailPage>().count(), 0u) << "rows stay closed while applying";

  ASSERT_TRUE(poll([&] { return state().polls() == 30; }));
  EXPECT_DOUBLE_EQ(state().applyProgress(), 0.5);
  ASSERT_TRUE(poll([&] { return state().status() == ApplyStatus::slow; }));
  EXPECT_EQ(reads(), 1u + 60u);
  EXPECT_DOUBLE_EQ(state().applyProgress(), 0.95);
  EXPECT_TRUE(shows("ports-status-slow"));
  EXPECT_TRUE(ProtocolPortsPageState::_confirming().empty());

  // The server still applies at the next read and is done at the one after.
  routes().setPortsApply(server->serviceApi().state(), kService, 1);
  tapKey("ports-check-again");
  ASSERT_TRUE(settle([&] { return reads() == 62u && !state().loading(); }));
  EXPECT_EQ(state().status(), ApplyStatus::applying);
  ASSERT_TRUE(poll([&] { return state().status() == ApplyStatus::done; }));
  EXPECT_EQ(reads(), 63u) << "check again found it applying; one poll found it done";
}

TEST_F(ProtocolPortsPageTlsTest, TheSecondDraxoPortOfAReplyBecomesTheServicesDraxoPortOverride) {
  // Amsterdam: Draxo on its fixed port 22, and WireGuard.
  const std::string amsterdam = "1001";
  seed({{"draxo:1", 8443}}, amsterdam);
  MyAPI::setDraxoPortOverride(amsterdam, std::string("9999"));
  open({"en", 1}, amsterdam);
  EXPECT_EQ(MyAPI::draxoPortOverride(amsterdam), std::optional<std::string>("8443"));
  EXPECT_TRUE(hasText("proto-draxo", "8443"));

  closeScreen();
  seed({{"draxo:1", 0}}, amsterdam);
  open({"en", 1}, amsterdam);
  EXPECT_EQ(MyAPI::draxoPortOverride(amsterdam), std::nullopt) << "no second slot: no override";
  EXPECT_TRUE(hasText("proto-draxo", tr("ports_draxo_can_add")));
}

TEST_F(ProtocolPortsPageTlsTest, ThePageAndItsReviewInArabic) {
  seed({{"korvel:0", 51830}});
  open({"ar", 1});
  shot("protocol_ports_page");
  editThroughDetail(ProtocolKind::wireguard, 51900);
  openReview();
  shot("protocol_ports_review");
  EXPECT_TRUE(screen->texts()->tr("ports_review_title") != "ports_review_title");
}

}  // namespace
}  // namespace korvel::app
