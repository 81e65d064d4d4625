// The page's status members over the mounted page (the real controller on the fake runner):
// which connect label a design and variant give, the place it names, and the home error
// notice's currency.

#include <gtest/gtest.h>

#include "app/features/nopay/connect_label/connect_label_flag.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/pages/home/state/tests/home_page_harness.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/feature_flags/vpn_status_design_flag.h"
#include "app/widgets/home/banners/home_notices.h"
#include "app/widgets/home/status/connect_status_label.h"
#include "app/widgets/home/status/vpn_status_views.h"
#include "app/widgets/notice_impression.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;

// Calls the page's status members directly on a mounted page and inspects the widgets they return,
// without drawing a shot. Each test signs in and mounts through the harness, sets the design flag,
// tunnel id or page fields, and then asks a member for its result. The flag and the tunnel id are
// shared by the whole process, so the fixture saves both on construction and puts them back on
// destruction. A null widget is a meaningful answer here: the page has nothing to show in that
// place.
class HomeStatusMembersTest : public testing::HomePageHarness {
 protected:
  HomeStatusMembersTest() : _design(VpnStatusDesignFlag::design().value()), _active(MyVPN::state().activeServiceId) {}
  ~HomeStatusMembersTest() override {
    VpnStatusDesignFlag::design().setValue(_design);
    MyVPN::state().activeServiceId = _active;
  }
  static ActiveServicePtr service(const std::string& id, const std::string& city) {
    return ActiveService::fromJson(json::Json{{"id", id},
                                              {"location", city},
                                              {"city_names", json::Json::array({{{"lang", "en"}, {"name", city}}})}});
  }
  // The label a member built, looking through the key that lets the ring fit measure it.
  static const ConnectStatusLabel* labelOf(const ui::WidgetPtr& widget) {
    // Null passes through, so a caller can tell "no label" from a label. A keyed wrapper is opened
    // by calling this again on its child; any widget that is neither wrapper nor label also gives
    // null.
    if (!widget) return nullptr;
    if (auto* keyed = dynamic_cast<const ui::KeyedSubtree*>(widget.get())) return labelOf(keyed->props.child);
    return dynamic_cast<const ConnectStatusLabel*>(widget.get());
  }

 private:
  VpnStatusDesign _design;
  std::optional<std::string> _active;
};

TEST_F(HomeStatusMembersTest, OnlyTheProcessVariantShowsAndOnlyInDesignsThatShowALabel) {
  signIn("owner-1");
  mount(false);
  HomePageState& page = state();
  ui::BuildContext& context = page.context();
  const ConnectLabelVariant variant = ConnectLabelFlag::variant().value();
  // Everything below expects variant b to be the one shown and a and c to be refused, so the test
  // stops here if the process runs another variant.
  ASSERT_EQ(variant, ConnectLabelVariant::b) << "the delivered build's setting is empty";
  VpnStatusDesignFlag::design().setValue(VpnStatusDesign::current);
  const ConnectStatusLabel* label = labelOf(page._connectLabel(context, ConnectLabelVariant::b));
  ASSERT_NE(label, nullptr);
  // Baseline for the current design: the label carries its own status line and the ordinary
  // colors. The capsule design below must turn both around.
  EXPECT_TRUE(label->props.showStatus);
  EXPECT_FALSE(label->props.darkStateColors);
  EXPECT_EQ(page._connectLabel(context, ConnectLabelVariant::a), nullptr);
  EXPECT_EQ(page._connectLabel(context, ConnectLabelVariant::c), nullptr);
  // The ring, capsule and accent designs show the label without its own status line.
  VpnStatusDesignFlag::design().setValue(VpnStatusDesign::capsule);
  // This call leaves the choice of variant to the page, where the calls above name one.
  label = labelOf(page._buildConnectLabel(context));
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(label->props.showStatus);
  EXPECT_TRUE(label->props.darkStateColors);
  ASSERT_NE(page._statusCapsule(context), nullptr);
  EXPECT_EQ(page._statusBlock(context), nullptr);
  // No room for it: gone.
  page._ringFit._connectLabelFits = false;
  // The design still allows a label at this point, so the null comes from the ring fit alone.
  EXPECT_EQ(page._connectLabel(context, ConnectLabelVariant::b), nullptr);
  // Put back before the loop; otherwise the missing room would explain every null below and the
  // designs would not be tested at all.
  page._ringFit._connectLabelFits = true;
  for (VpnStatusDesign hiding : {VpnStatusDesign::halo, VpnStatusDesign::arc, VpnStatusDesign::header,
                                 VpnStatusDesign::gearA, VpnStatusDesign::gearC, VpnStatusDesign::jelly,
                                 VpnStatusDesign::liquid, VpnStatusDesign::globe}) {
    VpnStatusDesignFlag::design().setValue(hiding);
    EXPECT_EQ(page._buildConnectLabel(context), nullptr) << vpnStatusDesignName(hiding);
  }
  VpnStatusDesignFlag::design().setValue(VpnStatusDesign::ring);
  EXPECT_NE(page._statusBlock(context), nullptr);
  VpnStatusDesignFlag::design().setValue(VpnStatusDesign::arc);
  // The arc view and the capsule belong to different designs: with arc in force the first is built
  // and the second is null.
  EXPECT_NE(page._arcStatus(context, 280), nullptr);
  EXPECT_EQ(page._statusCapsule(context), nullptr);
}

TEST_F(HomeStatusMembersTest, TheLabelNamesTheTunnelsCityElseTheSelectedOnes) {
  signIn("owner-1");
  mount(false);
  HomePageState& page = state();
  const ActiveServicePtr berlin = service("berlin", "Berlin");
  const ActiveServicePtr oslo = service("oslo", "Oslo");
  // Oslo is selected while the tunnel will run to Berlin, so the two sources give different
  // answers and the test can tell which one was used.
  page.update([&] {
    page._servicesList._services = {berlin, oslo};
    page._selectedService = oslo;
  });
  MyVPN::state().activeServiceId = std::nullopt;
  EXPECT_EQ(page._statusCity(), "Oslo");
  MyVPN::state().activeServiceId = "berlin";
  EXPECT_EQ(page._statusCity(), "Berlin");
  // A tunnel of a service not listed names no city.
  MyVPN::state().activeServiceId = "elsewhere";
  // The selected Oslo must not step in here: a tunnel is up, and naming the selection would claim
  // a place it does not run to.
  EXPECT_EQ(page._statusCity(), std::nullopt);
}

TEST_F(HomeStatusMembersTest, TheErrorNoticesCloseButtonDoesNothingOnceANewerErrorReplacedIt) {
  signIn("owner-1");
  mount(false);
  HomePageState& page = state();
  ui::BuildContext& context = page.context();
  EXPECT_EQ(page._buildHomeErrorNotice(context), nullptr);
  page.update([&] { page._setHomeError("first", {.origin = HomeErrorOrigin::capture()}); });
  // Kept in a variable because the raw notice pointer taken from it is used again after the second
  // error has been set.
  const ui::WidgetPtr first = page._buildHomeErrorNotice(context);
  ASSERT_NE(first, nullptr);
  // The notice sits inside an impression wrapper that carries the reason and the screen. Checks in
  // here are EXPECT, since ASSERT needs a function that returns void and this one returns the
  // notice.
  auto noticeOf = [](const ui::WidgetPtr& widget) {
    auto* impression = dynamic_cast<const NoticeImpression*>(widget.get());
    EXPECT_NE(impression, nullptr);
    EXPECT_EQ(impression->props.reason, "visible_error_text");
    EXPECT_EQ(impression->props.screen, "home");
    return dynamic_cast<const HomeErrorNotice*>(impression->props.child.get());
  };
  const HomeErrorNotice* firstNotice = noticeOf(first);
  ASSERT_NE(firstNotice, nullptr);
  EXPECT_EQ(firstNotice->props.text, "first");
  page.update([&] { page._setHomeError("second", {.origin = HomeErrorOrigin::capture()}); });
  // Presses close on the outdated notice, as a tap arriving just before the rebuild would. The
  // callback belongs to the first error, so the second must survive it.
  firstNotice->props.onDismiss();
  EXPECT_EQ(page._homeError, "second");
  const ui::WidgetPtr second = page._buildHomeErrorNotice(context);
  const HomeErrorNotice* secondNotice = noticeOf(second);
  ASSERT_NE(secondNotice, nullptr);
  // The notice built for the current error does clear it, which shows that the earlier press was
  // ignored for its age and not because closing has no effect.
  secondNotice->props.onDismiss();
  EXPECT_FALSE(page._homeError);
}

TEST_F(HomeStatusMembersTest, ASwitchsStopFailureHasItsOwnNoticeCode) {
  signIn("owner-1");
  mount(false);
  HomePageState& page = state();
  // Uses the page's own translated text, and the origin is made the same way in both cases, so the
  // text is what decides the code. Any other text falls back to the general code. No update is
  // needed, as the code is read straight from the state and nothing is rebuilt.
  page._setHomeError(page._text("protocol_switch_stop_failed"), {.origin = HomeErrorOrigin::capture()});
  EXPECT_EQ(page._homeErrorNoticeCode(), "switch_stop_failed");
  page._setHomeError("Something else", {.origin = HomeErrorOrigin::capture()});
  EXPECT_EQ(page._homeErrorNoticeCode(), "visible_error_text");
}

}  // namespace
}  // namespace korvel::app
