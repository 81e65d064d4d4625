// The strip of down split exits under another home card: the running operation's card keeps
// its place and the strip follows it; dismissing from the strip hides both the strip and the
// down-exit card for those exits.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/pages/home/connection/tests/home_connection_world.h"
#include "app/services/split_exits/split_exit_dismissals.h"
#include "app/widgets/split_exit/split_exit_down_card.h"
#include "app/widgets/split_exit/split_exit_parts.h"
#include "app/widgets/split_exit/split_exit_strip.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/ui/testing/finder.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace ui = toolkit::ui;
namespace find = ui::find;

// Serves one service with a running operation and one whose split exit is down, then checks which
// of them gets the home card and which the strip. The list goes through a forced revalidation and
// a pump, so the widgets are built from fetched services. The dismissals are shared by the process
// and are reset before and after the test.
class HomeSplitExitStripTest : public testing::HomeConnectionWorld {
 protected:
  HomeSplitExitStripTest() { SplitExitDismissals::instance().reset(); }
  ~HomeSplitExitStripTest() override { SplitExitDismissals::instance().reset(); }

  ActiveServicePtr operating(const std::string& id, const std::string& kind) {
    // The start is taken from the tester's clock, 10 s back, so the operation counts as recent at
    // whatever time the test runs.
    const std::string since = time::formatIso8601(time::toMicroTime(tester.clock().wallNow() - 10s));
    return service(R"({"id":")" + id + R"(","protocol_id":"wireguard","config_base64":")" +
                   testing::base64Of(testing::kWireGuardProfile) + R"(","operation":{"kind":")" + kind +
                   R"(","since":")" + since + "\"}}");
  }
  ui::Finder strip() { return find::byKey(ui::ValueKey<std::string>::make(SplitExitStrip::kKey)); }
};

TEST_F(HomeSplitExitStripTest, TheStripFollowsTheOperationCardUntilDismissed) {
  openPage();
  served = {operating("svc-1", "restart"),
            service(R"({"id":"svc-2","location":"Paris","split_exit":{"state":"down","entry":"svc-1"}})")};
  settle(state()._revalidateActiveServersInBackground(true));
  tester.pump();
  ASSERT_TRUE(state()._operationHomeCard(state().context())) << "the operation card takes the slot";
  ASSERT_EQ(strip().count(), 1u);
  // The slot holds one card: while the operation has it, the down exit appears in the strip alone.
  EXPECT_EQ(find::byKey(ui::ValueKey<std::string>::make(SplitExitDownCard::kKey)).count(), 0u);
  // The search is limited to the strip, so a close button elsewhere on the page cannot be the one
  // tapped.
  tester.tap(find::descendant(strip(), find::byKey(detail::CloseButton::dismissKey())));
  tester.pump();
  EXPECT_TRUE(SplitExitDismissals::instance().isDismissed("svc-2"));
  EXPECT_EQ(strip().count(), 0u);
}

}  // namespace
}  // namespace korvel::app
