// The protocol detail page of kinds that load nothing, through the tester: the slot cards
// (tags, change buttons, the lock of fixed slots), an edit through the port sheet, a
// dismissed sheet, and going back, which always hands the working plan to the opener.
// Screenshots of a WireGuard page in English and Arabic.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/pages/settings/protocol_ports/detail/tests/detail_test_screen.h"
#include "app/pages/settings/protocol_ports/views/port_tag.h"

namespace korvel::app {
namespace {

using namespace detail_testing;
using enum ProtocolKind;
namespace find = toolkit::ui::find;

class ProtocolDetailPageTest : public ::testing::Test {
 protected:
  void SetUp() override { KORVEL_REQUIRE_PROGRAM_FONTS(); }

  // Goes back with the top bar's button and answers what the opener got.
  std::optional<PortPlan> back() {
    screen.tap(ProtocolDetailPage::kBackKey);
    EXPECT_TRUE(screen.pageResult && screen.pageResult->isReady());
    if (!screen.pageResult || !screen.pageResult->isReady()) return std::nullopt;
    return screen.pageResult->value();
  }
  std::size_t tagsReading(const std::string& text) {
    return find::byWidgetPredicate([&](const toolkit::ui::Widget& w) {
             const auto* tag = dynamic_cast<const PortTag*>(&w);
             return tag != nullptr && tag->props.text == text;
           })
        .count();
  }

  DetailScreen screen;
  const PortPlan plan = servicePlan();
};

TEST_F(ProtocolDetailPageTest, GoingBackHandsTheUntouchedPlanBack) {
  screen.openPage({.kind = wireguard, .plan = plan, .serviceId = "svc-1"});
  EXPECT_TRUE(screen.shows("edit-slot-0"));
  EXPECT_TRUE(screen.shows("edit-slot-1"));
  EXPECT_TRUE(screen.shows("fallback-ports"));
  EXPECT_TRUE(screen.shows("files-note"));
  EXPECT_FALSE(screen.shows("masking"));
  EXPECT_EQ(tagsReading(screen.tr("ports_default")), 2u);
  EXPECT_EQ(back(), plan);
}

TEST_F(ProtocolDetailPageTest, AnEditThroughTheSheetBecomesTheWorkingPlanAndTheResult) {
  screen.openPage({.kind = wireguard, .plan = plan, .serviceId = "svc-1"});
  screen.tap("edit-slot-1");
  EXPECT_EQ(screen.field("port-field"), "51830");
  screen.type("port-field", "51950");
  screen.tap(PortEditSheet::kDoneKey);
  EXPECT_FALSE(screen.shows(PortEditSheet::kPortFieldKey)) << "the sheet closed";
  EXPECT_EQ(tagsReading(screen.tr("ports_custom")), 1u);
  EXPECT_EQ(tagsReading(screen.tr("ports_default")), 1u);

  // The next sheet starts from the working plan; a dismissal keeps it.
  screen.tap("edit-slot-1");
  EXPECT_EQ(screen.field("port-field"), "51950");
  screen.type("port-field", "51960");
  screen.tester().tapAt({200, 10});
  screen.tester().pumpAndSettle();

  const std::optional<PortPlan> result = back();
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, plan.apply(wireguard, 1, 51950));
}

TEST_F(ProtocolDetailPageTest, FixedSlotsShowTheirLockAndNoChange) {
  screen.openPage({.kind = ikev2, .plan = plan, .serviceId = "svc-1"});
  EXPECT_FALSE(screen.shows("edit-slot-0"));
  EXPECT_FALSE(screen.shows("edit-slot-1"));
  EXPECT_EQ(find::text(screen.tr("ports_ikev2_locked")).count(), 2u);
  EXPECT_EQ(tagsReading(screen.tr("ports_default")) + tagsReading(screen.tr("ports_custom")), 0u);
  EXPECT_FALSE(screen.shows("files-note"));
  EXPECT_EQ(back(), plan);
}

TEST(ProtocolDetailPageScreens, AWireGuardPageWithACustomPort) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : {screen_testing::ScreenLook{"en", 1}, screen_testing::ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    DetailScreen screen(look, {400, 1100});
    screen.openPage({.kind = wireguard, .plan = servicePlan().apply(wireguard, 1, 51950), .serviceId = "svc-1"});
    screen.shot("protocol_detail_page_wireguard");
    screen.screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
