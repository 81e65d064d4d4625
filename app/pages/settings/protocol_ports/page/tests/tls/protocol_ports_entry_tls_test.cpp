// The protocol ports entry of the server settings page against the local backend over TLS:
// its summary of the service's plan, the page it opens (with the service's location and
// address under the title) and the fresh read when that page closes.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/pages/settings/protocol_ports/page/protocol_ports_page.h"
#include "app/pages/settings/server_settings/tests/tls/server_settings_page_world.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/server_settings/protocol_ports_calls.h"
#include "app/widgets/protocol_ports/protocol_ports_entry_tile.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "testing/backend/service_api/server_settings_routes.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace server_settings_page_testing;

const std::string kRoute = "/services/501/protocol-ports";

class ProtocolPortsEntryTlsTest : public app::testing::SignedInTlsTest {
 public:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    giveBackend(*server, {ownService()});
  }
  void TestBody() override {}

  // The server is in the middle of applying a plan and never finishes.
  void applyingForEver() {
    routes().setPortsApply(server->serviceApi().state(), "501", -1);
    routes().setPortsApplying(server->serviceApi().state(), "501");
  }
  void failReads() { server->setFault("GET", kRoute, {.status = 500}); }
  void seed(ProtocolPortsMap ports) { ASSERT_TRUE(wait(updateProtocolPorts("501", std::move(ports))).isSuccess()); }

  backend::ServerSettingsRoutes& routes() { return server->serviceApi().module<backend::ServerSettingsRoutes>(); }
  std::size_t reads() { return server->requestCount("GET", kRoute); }

  // The words under the keyed widget, without the icons' glyphs.
  static std::vector<std::string> wordsIn(const std::string& k) {
    const std::vector<ui::Element*> glyphs =
        find::descendant(find::byType<ui::Icon>(), find::byType<ui::Text>()).evaluate();
    std::vector<std::string> all;
    for (ui::Element* e : find::descendant(find::byKey(key(k)), find::byType<ui::Text>()).evaluate()) {
      if (std::find(glyphs.begin(), glyphs.end(), e) != glyphs.end()) continue;
      all.push_back(ui::readElementText(*e).value_or(""));
    }
    return all;
  }
  // The summary line's words; empty when it shows none.
  static std::vector<std::string> summary() { return wordsIn(ProtocolPortsEntryTile::kSummaryKey); }
  // The tile's first two lines.
  static std::vector<std::string> tileTexts() {
    std::vector<std::string> all = wordsIn(ProtocolPortsEntryTile::kKey);
    all.resize(std::min<std::size_t>(all.size(), 2));
    return all;
  }
};

// What the backend holds before the page opens, and the summary the tile then shows. One
// world per test: a world closes the API client when it goes.
struct SummaryCase {
  const char* name;
  std::function<void(ProtocolPortsEntryTlsTest&)> prepare;
  std::vector<std::string> summary;
};

class ProtocolPortsEntrySummaryTlsTest : public ProtocolPortsEntryTlsTest,
                                         public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(ProtocolPortsEntrySummaryTlsTest, TheTileSumsUpThePlanAndAFailedReadLeavesNoSummary) {
  GetParam().prepare(*this);
  ServerSettingsPageWorld world;
  world.open(ownService());
  ASSERT_TRUE(world.settle([&] { return world.shows(ProtocolPortsEntryTile::kKey) && reads() > 0; }));
  ASSERT_TRUE(world.settle([&] { return GetParam().summary.empty() || !summary().empty(); }));
  EXPECT_EQ(summary(), GetParam().summary);
  EXPECT_EQ(tileTexts(), (std::vector<std::string>{"ports_title", "ports_entry_sub"})) << "the first two lines";
}

INSTANTIATE_TEST_SUITE_P(
    Plans, ProtocolPortsEntrySummaryTlsTest,
    ::testing::Values(SummaryCase{"Default", [](ProtocolPortsEntryTlsTest&) {}, {"ports_entry_default"}},
                      SummaryCase{"OneCustomProtocol",
                                  [](ProtocolPortsEntryTlsTest& t) {
                                    t.seed({{"korvel:0", 51830}});
                                  },
                                  {"ports_entry_custom"}},
                      SummaryCase{"ServerApplying",
                                  [](ProtocolPortsEntryTlsTest& t) { t.applyingForEver(); },
                                  {"ports_entry_applying"}},
                      SummaryCase{"FailedRead", [](ProtocolPortsEntryTlsTest& t) { t.failReads(); }, {}}),
    [](const ::testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

TEST_F(ProtocolPortsEntryTlsTest, TheTileOpensThePageAndReadsThePlanAgainWhenItCloses) {
  ServerSettingsPageWorld world;
  world.open(ownService());
  ASSERT_TRUE(world.settle([&] { return world.shows(ProtocolPortsEntryTile::kSummaryKey); }));
  EXPECT_EQ(reads(), 1u);

  world.tester.tap(find::byKey(key(ProtocolPortsEntryTile::kKey)));
  ASSERT_TRUE(
      world.settle([&] { return find::byType<ProtocolPortsPage>().count() == 1 && world.shows("proto-korvel"); }));
  const ProtocolPortsPageProps& props = world.tester.widget<ProtocolPortsPage>(find::byType<ProtocolPortsPage>()).props;
  EXPECT_EQ(props.serviceId, "501");
  EXPECT_EQ(props.locationLabel, "Oslo, NO · 198.51.100.7");
  EXPECT_EQ(reads(), 2u) << "the page's own read";

  world.navigator().pop();
  ASSERT_TRUE(world.settle([&] { return find::byType<ProtocolPortsPage>().count() == 0; }));
  ASSERT_TRUE(world.settle([&] { return reads() == 3u; })) << "the tile reads again";
}

TEST(ProtocolPortsEntryLabelTest, TheLocationIsFollowedByTheAddressOnlyWhenThereIsOne) {
  EXPECT_EQ(ProtocolPortsEntryTile::locationLabel(*serviceOf(ownService())), "Oslo, NO · 198.51.100.7");
  EXPECT_EQ(ProtocolPortsEntryTile::locationLabel(*serviceOf(with(ownService(), {{"ipv4", ""}}))), "Oslo, NO");
  EXPECT_EQ(ProtocolPortsEntryTile::locationLabel(*serviceOf(with(ownService(), {{"ipv4", nullptr}}))), "Oslo, NO");
}

}  // namespace
}  // namespace korvel::app
