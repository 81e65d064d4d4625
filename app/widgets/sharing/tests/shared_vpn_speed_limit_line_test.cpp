// The line under a service shared with the user follows the incoming share limits: it shows
// the owner's limit once one is known for its share and service, and goes when it goes.

#include <gtest/gtest.h>

#include "app/services/api/my_api.h"
#include "app/services/speed_limits/incoming_speed_limits.h"
#include "app/widgets/sharing/shared_vpn_speed_limit_line.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;

// Runs the real line against the real shared limits, which are static and outlive a test; they are
// therefore reset both before and after each one.
class SharedVpnSpeedLimitLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    text_testing::ensureGuiApplication();
    MyAPI::reset();  // signed out: the line's refresh loads nothing
    IncomingSpeedLimits::reset();
  }
  void TearDown() override { IncomingSpeedLimits::reset(); }

  // Supplies just the two texts the line looks up, and settles so that the listener is registered
  // before a test changes the limits.
  void show(std::int64_t shareId, std::string serviceId) {
    tester.pumpWidget(Localizations::create(
        {.localizations = widget_testing::texts({{"speed_limit_owner_limited", "Limited: {value}"},
                                                 {"speed_limit_unlimited", "Unlimited"}}),
         .child = Center::create({.child = SharedVpnSpeedLimitLine::create({.shareId = shareId, .serviceId = serviceId})})}));
    tester.pumpAndSettle();
  }

  // Sets the download rate alone, leaving the upload rate absent.
  static IncomingShare limited(std::int64_t id, std::int64_t downloadKbps) {
    IncomingShare share;
    share.id = id;
    share.speedLimit = SpeedLimitValue{.downloadKbps = downloadKbps};
    return share;
  }

  WidgetTester tester;
  // Declared after tester because it is built from the tester's executor; members are destroyed in
  // reverse order, so the scope ends first.
  toolkit::async::Executor::Scope scope{tester.executor()};
};

TEST_F(SharedVpnSpeedLimitLineTest, ShowsTheOwnersLimitWhileTheShareHasOne) {
  show(7, "42");
  const Finder line = find::byKey(ValueKey<std::string>::make("shared-vpn-speed-limit-42"));
  EXPECT_EQ(line.count(), 0u) << "no limit known yet";

  // The widget is not pumped anew here, so the line can appear only through its listener. 8000
  // kbit/s reads as 8 Mbit/s, and the absent upload rate adds nothing to the text.
  IncomingSpeedLimits::take({limited(7, 8000)});
  tester.pumpAndSettle();
  EXPECT_EQ(line.count(), 1u);
  EXPECT_EQ(find::text("Limited: \u2193 8 Mbit/s").count(), 1u);

  // The new list replaces the old one: share 7 is no longer in it, so its line goes.
  IncomingSpeedLimits::take({limited(8, 8000)});
  tester.pumpAndSettle();
  EXPECT_EQ(line.count(), 0u) << "another share's limit is not this one's";
}

// A limit is already known before the line is first built, so its absence comes from share id 0
// and not from empty data.
TEST_F(SharedVpnSpeedLimitLineTest, ALineWithoutAShareShowsNothing) {
  IncomingSpeedLimits::take({limited(7, 8000)});
  show(0, "42");
  EXPECT_EQ(find::byKey(ValueKey<std::string>::make("shared-vpn-speed-limit-42")).count(), 0u);
}

}  // namespace
}  // namespace korvel::app
