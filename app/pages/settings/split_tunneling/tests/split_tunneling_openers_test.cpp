// The assistant opens the relay routing rules page by its screen name "split_tunneling": on
// the app's root navigator, as a route of that name (which the assistant's route observer
// recognises), and the page loads; a name with no page here opens nothing.

#include <gtest/gtest.h>

#include "app/features/assistant/zel_screen_openers.h"
#include "app/features/assistant/zel_workspace.h"
#include "app/main/root/app_route_table.h"
#include "app/pages/settings/split_tunneling/tests/split_tunneling_page_fixture.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"

namespace korvel::app {
namespace {

using namespace split_tunneling_testing;

using SplitTunnelingOpenersTest = SplitTunnelingPageTest;

TEST_F(SplitTunnelingOpenersTest, TheAssistantOpensThePageByItsScreenName) {
  giveRules(json::Json::array({storedRule("r-1", "1001", "shop.example", "direct")}));
  world = std::make_unique<SplitTunnelingPageWorld>(zelNavigatorKey());
  // The assistant opens its screens through the app's destinations, as the app fills them.
  defineAppRoutes();
  for (const char* unknown : {"", "Split_Tunneling", "split-tunneling", "tunneling"}) {
    SCOPED_TRACE(unknown);
    EXPECT_FALSE(zelScreenPage(unknown));
    EXPECT_FALSE(openZelScreen(unknown));
  }
  world->tester.pump();
  EXPECT_FALSE(world->isOpen());

  ASSERT_TRUE(openZelScreen(SplitTunnelingPage::kScreenName));
  ASSERT_TRUE(world->settleLoaded([&] { return world->shows(rowKey("r-1")); }));
  ui::ModalRoute* route = ui::ModalRoute::of(world->tester.element(ui::find::byType<SplitTunnelingPage>()));
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route->settings().name, "split_tunneling");
  EXPECT_TRUE(route->isCurrent());
}

}  // namespace
}  // namespace korvel::app
