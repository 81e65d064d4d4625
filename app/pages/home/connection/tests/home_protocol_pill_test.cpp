// What the home page hands its protocol pill: the entries in order (a divider after the
// leading protocol, the no-IPv6 mark from the catalogue, the protocols to reinstall), the
// shown protocol, the busy state, and what a pick records and runs.

#include <gtest/gtest.h>

#include <vector>

#include "app/pages/home/connection/tests/home_connection_world.h"
#include "app/pages/settings/tv_protocol/tv_protocol_page.h"
#include "app/utils/navigation/tv_device.h"
#include "app/widgets/home/protocol/protocol_pill.h"
#include "platform/toolkit/ui/testing/finder.h"

namespace korvel::app::testing {
namespace {

using T = VPNProtocolType;

// Each case brings the page into a state, then builds the pill anew from that state and reads the
// props it was given. The pill itself is never tapped here: a pick is made by calling onPicked on
// those props.
class HomeProtocolPillTest : public HomeConnectionWorld {
 protected:
  // A service with Draxo and WireGuard configured, with extra JSON members.
  static ActiveServicePtr both(const std::string& id, const std::string& extra = "") {
    // The pieces are joined as plain text, so extra is either empty or whole members that begin
    // with a comma, because it lands between configuration_summary and protocols.
    return service(
        R"({"id":")" + id + R"(","configuration_summary":true)" + extra +
        R"(,"protocols":[{"id":"korvel-draxo","artefact_kinds":["config_json"]},{"id":"wireguard","artefact_kinds":["peer1_conf"]}]})");
  }
  const ProtocolPillProps& pill() {
    // The props live inside the widget, so built holds it after the return. The next call replaces
    // it, so a reference from an earlier call must not be used after that.
    built = state()._protocolPill(state().context());
    const auto* widget = dynamic_cast<const ProtocolPill*>(built.get());
    // A fatal gtest assertion needs a void function, so a missing pill is thrown instead. A null
    // widget ends here too, since the cast of null is null.
    if (widget == nullptr) throw std::logic_error("no pill");
    return widget->props;
  }
  std::vector<std::optional<T>> order() {
    std::vector<std::optional<T>> out;
    // A divider is an entry without a protocol, so it shows up as nullopt in the list.
    for (const ProtocolMenuEntry& entry : pill().entries) out.push_back(entry.protocol);
    return out;
  }
  toolkit::ui::WidgetPtr built;
};

TEST_F(HomeProtocolPillTest, TheOfferedProtocolsWithADividerAfterTheLeadingOne) {
  listed = both("p-1");
  MyVPN::state()._selectedProtocol = T::korvelDraxo;
  show(listed, T::korvelDraxo);
  const std::vector<std::optional<T>> entries = order();
  // Stops the case on an empty list, where front() below would be undefined.
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front(), T::korvelDraxo);
  EXPECT_NE(std::find(entries.begin(), entries.end(), std::nullopt), entries.end()) << "Draxo leads: a divider";
  EXPECT_NE(std::find(entries.begin(), entries.end(), std::optional<T>(T::wireguard)), entries.end());
  EXPECT_FALSE(pill().busy);
}

TEST_F(HomeProtocolPillTest, WithoutALeadingProtocolThereIsNoDivider) {
  openPage();
  const std::vector<std::optional<T>> entries = order();
  // The whole list is compared, so one entry leaves no place for a divider.
  EXPECT_EQ(entries, (std::vector<std::optional<T>>{T::wireguard}));
}

TEST_F(HomeProtocolPillTest, TheShownProtocolIsTheFirstOfferedWhenTheSelectedOneIsNotOffered) {
  openPage();
  // The page's service offers only WireGuard, so hysteria cannot be shown and the pill falls back
  // to the first offer.
  state()._protocol = T::hysteria;
  (void)pill();
  EXPECT_EQ(state()._shownProtocol(), T::wireguard);
  EXPECT_EQ(state()._protocol, T::hysteria) << "the pill does not change the page's protocol";
}

TEST_F(HomeProtocolPillTest, ProtocolsToReinstallFollowDisabledAndNeverForADraxoOnlyService) {
  // A full record (not a summary) of a service the user manages.
  openPage();
  // WireGuard is already offered by the service, so of these two only hysteria is left to
  // reinstall, as a disabled last entry.
  state()._protocolChoice._catalogAvailableIds = {"wireguard", "hysteria"};
  // Copied, not referenced, because the second pill() call below replaces the widget that owns the
  // entries.
  std::vector<ProtocolMenuEntry> entries = pill().entries;
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back().protocol, T::hysteria);
  EXPECT_FALSE(entries.back().enabled);

  // The catalogue ids stay as they were, so the change of service alone must make hysteria go.
  state()._selectedService = both("free:1");
  entries = pill().entries;
  for (const ProtocolMenuEntry& entry : entries) EXPECT_NE(entry.protocol, T::hysteria);
  EXPECT_TRUE(state()._reinstallMenuProtocols().empty());
}

TEST_F(HomeProtocolPillTest, ThePillIsBusyWhileSwitchingOrConnectingAndAbsentWithoutAnOffer) {
  openPage();
  for (const ConnectState s : {ConnectState::connecting, ConnectState::disconnecting}) {
    state()._connectState = s;
    EXPECT_TRUE(pill().busy);
  }
  // Back to idle first, so that busy can come only from the switching flag.
  state()._connectState = ConnectState::disconnect;
  state()._switch._switching = true;
  EXPECT_TRUE(pill().busy);
  state()._switch._switching = false;
  state()._selectedService = service(R"({"id":"n-1"})");
  EXPECT_FALSE(state()._protocolPill(state().context())) << "a service without protocols has no pill";
  state()._selectedService.reset();
  EXPECT_FALSE(state()._protocolPill(state().context()));
}

TEST_F(HomeProtocolPillTest, RepickingTheSelectedProtocolRecordsNoSettingButStillRunsThePick) {
  listed = both("p-1");
  MyVPN::state()._selectedProtocol = T::korvelDraxo;
  show(listed, T::korvelDraxo);
  // Drops what the setup logged, so that the checks below see only the picks.
  logs.clear();
  // The counter shows a switch that the protocol cannot show: picking Draxo over Draxo leaves the
  // protocol the same but moves the counter by one.
  const int switchSeq = state()._switch._switchSeq;
  pill().onPicked(T::korvelDraxo);
  tester.pump();
  EXPECT_FALSE(logs.containsFragment("setting_changed"));
  EXPECT_EQ(state()._switch._switchSeq, switchSeq + 1) << "the pick ran a switch";
  pill().onPicked(T::wireguard);
  tester.pump();
  EXPECT_TRUE(logs.containsFragment("setting_changed setting=protocol value=wireguard"));
  EXPECT_EQ(state()._protocol, T::wireguard);
}

}  // namespace
}  // namespace korvel::app::testing

namespace korvel::app::testing {
namespace {

class HomeTvProtocolTest : public HomeConnectionWorld {
 protected:
  // TV mode is kept outside the fixture, so it is turned on before a case mounts the page and
  // reset in the destructor, or later cases in the process would inherit it.
  HomeTvProtocolTest() { TvDevice::adoptLaunchArguments({"--television"}); }
  ~HomeTvProtocolTest() override { TvDeviceTesting::reset(); }
};

TEST_F(HomeTvProtocolTest, TheAutomaticChoiceForgetsThePreferredProtocolAndSwitchesAsTheAppsOwnChoice) {
  const ActiveServicePtr s = service(
      R"({"id":"p-1","configuration_summary":true,"protocols":[{"id":"korvel-draxo","artefact_kinds":["config_json"]},{"id":"wireguard","artefact_kinds":["peer1_conf"]}]})");
  // WireGuard is selected, remembered and shown at the start, so both the lost preference and the
  // move to Draxo are changes made by the automatic row.
  MyVPN::state()._selectedProtocol = T::wireguard;
  MyVPN::rememberPreferredProtocol(T::wireguard);
  show(s, T::wireguard);
  EXPECT_FALSE(state()._protocolPill(state().context())) << "TV mode has the row, not the pill";
  logs.clear();
  toolkit::async::Future<void> opened = state()._openTvProtocolPage().future();
  tester.pump(std::chrono::milliseconds(600));
  ASSERT_TRUE(toolkit::ui::find::byKey(TvProtocolPage::automaticRowKey()).exists());
  tester.tap(toolkit::ui::find::byKey(TvProtocolPage::automaticRowKey()));
  tester.pump(std::chrono::milliseconds(600));
  // The wait comes after the tap, since the opened page needs a choice to go on with.
  settle(opened);
  EXPECT_FALSE(MyVPN::state().preferredProtocol) << "the automatic choice remembers no protocol";
  EXPECT_EQ(state()._protocol, T::korvelDraxo) << "Draxo first";
  EXPECT_FALSE(MyVPN::state().protocolChosenByUser);
  // The setting is logged as auto, not as the protocol that auto led to; that one shows in the
  // page's protocol.
  EXPECT_TRUE(logs.containsFragment("setting_changed setting=protocol value=auto"));
  EXPECT_TRUE(logs.containsFragment("protocol_switched") && logs.containsFragment("by=auto"));
}

}  // namespace
}  // namespace korvel::app::testing
