// The plan's own operations: looking an entry up, what an edit changes against the saved
// plan, when an entry is custom, the plain edits, the slot values and the save body.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/services/port_plans/model/port_plan.h"
#include "app/services/port_plans/model/protocol_ports_body.h"
#include "app/services/port_plans/tests/port_slots_for_tests.h"

namespace korvel::app {
namespace {

using namespace port_plans_testing;

// Builds small plans with the shared helpers and checks how plans, entries and slots answer
// questions and produce edited copies. Most tests start from this saved plan, in which Draxo has
// an extra slot past its defaults, Lightway is not offered and the rest sit on their defaults. An
// edit runs from an entry taken with of, through withSlot or withoutExtraSlot, into replace; diff
// and protocolPortsBody then set the edited plan against the saved one. Since each edit gives a
// new value, one saved plan can serve a whole table of cases.
PortPlan savedPlan() {
  return plan({entry(ProtocolKind::draxo, {fixedSlot(tcp(22))}, {fixedSlot(tcp(22)), tcp(8443)}),
               entry(ProtocolKind::korvel, {udp(51821)}),
               entry(ProtocolKind::wireguard, {udp(51820), udp(51830)}),
               entry(ProtocolKind::lightway, {udp(4433)}, {}, {}, false)});
}

TEST(PortPlanOf, AnswersTheEntryOrNoneForAKindNotHeld) {
  const PortPlan saved = savedPlan();
  ASSERT_TRUE(saved.of(ProtocolKind::wireguard));
  EXPECT_EQ(saved.of(ProtocolKind::wireguard)->currentSlots, (std::vector<PortSlot>{udp(51820), udp(51830)}));
  EXPECT_EQ(saved.of(ProtocolKind::vless), std::nullopt);
  EXPECT_EQ(PortPlan{}.of(ProtocolKind::draxo), std::nullopt);
}

// The edited plan is the receiver and the saved one the argument. Slots are paired by index within
// a kind, and a change holds the kind, the slot before and the slot after: an empty before means
// added, an empty after means removed.
TEST(PortPlanDiff, ListsEachChangedAddedAndRemovedSlot) {
  const PortPlan saved = savedPlan();
  struct Case {
    const char* what;
    PortPlan edited;
    std::vector<PortChange> changes;
  };
  PortSlot fixedMain = tcp(22);  // the fixed flag is not compared
  // In the case with two removed slots, Draxo index 0 goes from 22 to 2222, Draxo index 1 loses
  // 8443 and WireGuard index 1 loses 51830. Korvel and Lightway are missing from that edited plan
  // altogether, and they add no removals.
  const std::vector<Case> cases = {
      {"a plan against itself", saved, {}},
      {"only the fixed flag differs", saved.replace(entry(ProtocolKind::draxo, {tcp(22)}, {fixedMain, tcp(8443)})), {}},
      {"the Draxo extra slot removed",
       saved.replace(saved.of(ProtocolKind::draxo)->withoutExtraSlot()),
       {{ProtocolKind::draxo, tcp(8443), std::nullopt}}},
      {"a moved port and a changed transport",
       saved.replace(entry(ProtocolKind::wireguard, {udp(51820), udp(51830)}, {udp(40000), both(51830)})),
       {{ProtocolKind::wireguard, udp(51820), udp(40000)}, {ProtocolKind::wireguard, udp(51830), both(51830)}}},
      {"a range end",
       saved.replace(entry(ProtocolKind::korvel, {udp(51821)}, {udp(51821, 51825)})),
       {{ProtocolKind::korvel, udp(51821), udp(51821, 51825)}}},
      {"an added slot",
       saved.replace(entry(ProtocolKind::korvel, {udp(51821)}, {udp(51821), udp(52000)})),
       {{ProtocolKind::korvel, std::nullopt, udp(52000)}}},
      {"two removed slots and a change, in plan order",
       PortPlan{{entry(ProtocolKind::draxo, {tcp(22)}, {tcp(2222)}), entry(ProtocolKind::wireguard, {udp(51820)})}},
       {{ProtocolKind::draxo, tcp(22), tcp(2222)},
        {ProtocolKind::draxo, tcp(8443), std::nullopt},
        {ProtocolKind::wireguard, udp(51830), std::nullopt}}},
      {"a kind only the edited plan holds",
       PortPlan{{entry(ProtocolKind::vmess, {tcp(8445)})}},
       {{ProtocolKind::vmess, std::nullopt, tcp(8445)}}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.edited.diff(saved), c.changes) << c.what;
  // With the roles turned round, Draxo is equal on both sides and the rest counts as added: one
  // Korvel slot, two WireGuard slots and one Lightway slot, even though Lightway is not offered.
  EXPECT_TRUE(saved.diff(PortPlan{{entry(ProtocolKind::draxo, {fixedSlot(tcp(22))}, {fixedSlot(tcp(22)), tcp(8443)})}})
                  .size() == 4u)
      << "kinds only the saved plan holds give nothing; the others are all added";
}

TEST(ProtocolPortsEntry, IsCustomWhenASlotDiffersFromItsDefaultOrHasNone) {
  struct Case {
    const char* what;
    ProtocolPorts e;
    bool custom;
    bool locked;
  };
  // The current slots are what is walked: a second Draxo slot has no default at index 1 and makes
  // the entry custom, while a default without a current slot does not. For locked, a free slot
  // beside the fixed one is enough to give false; the entry whose single slot is fixed gives true.
  const std::vector<Case> cases = {
      {"current equals defaults", entry(ProtocolKind::wireguard, {udp(51820)}), false, false},
      {"a moved port", entry(ProtocolKind::wireguard, {udp(51820)}, {udp(51900)}), true, false},
      {"another transport", entry(ProtocolKind::wireguard, {udp(51820)}, {both(51820)}), true, false},
      {"a Draxo extra slot alone", entry(ProtocolKind::draxo, {fixedSlot(tcp(22))}, {fixedSlot(tcp(22)), tcp(8443)}),
       true, false},
      {"fewer slots than defaults", entry(ProtocolKind::openvpn, {udp(1194), tcp(443)}, {udp(1194)}), false, false},
      {"only the fixed flag differs", entry(ProtocolKind::draxo, {tcp(22)}, {fixedSlot(tcp(22))}), false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.e.isCustom(), c.custom) << c.what;
    EXPECT_EQ(c.e.locked(), c.locked) << c.what;
  }
}

TEST(PortPlanEdits, BuildNewValuesAndLeaveTheOriginalAlone) {
  const PortPlan saved = savedPlan();
  const ProtocolPorts wireguard = *saved.of(ProtocolKind::wireguard);

  // An index inside the list replaces that slot, and one at or past the end appends without
  // leaving a gap: index 9 on two slots gives three, not ten.
  EXPECT_EQ(wireguard.withSlot(1, udp(52000)).currentSlots, (std::vector<PortSlot>{udp(51820), udp(52000)}));
  EXPECT_EQ(wireguard.withSlot(2, udp(52000)).currentSlots, (std::vector<PortSlot>{udp(51820), udp(51830), udp(52000)}));
  EXPECT_EQ(wireguard.withSlot(9, udp(52000)).currentSlots.size(), 3u) << "past the end appends";
  EXPECT_EQ(wireguard.slotOrNew(2), PortSlot::newSlot());

  const PortPlan edited = saved.replace(wireguard.withSlot(0, udp(40000)));
  EXPECT_EQ(edited.of(ProtocolKind::wireguard)->currentSlots[0], udp(40000));
  EXPECT_EQ(saved.of(ProtocolKind::wireguard)->currentSlots[0], udp(51820)) << "the saved plan is unchanged";
  EXPECT_EQ(saved.replace(entry(ProtocolKind::vless, {tcp(443)})), saved) << "no entry of that kind to replace";

  // Korvel is given two slots against one default, so the reset has to drop a slot as well as
  // restore ports.
  const PortPlan reset = edited.replace(entry(ProtocolKind::korvel, {udp(51821)}, {udp(1), udp(2)})).resetAll();
  for (const ProtocolPorts& e : reset.protocols) EXPECT_EQ(e.currentSlots, e.defaults) << protocolKindKey(e.kind);
  EXPECT_FALSE(reset.of(ProtocolKind::lightway)->offered) << "other fields are kept";
  // WireGuard and Korvel are back on their saved ports, but the saved Draxo entry held 8443 beyond
  // its defaults, and the reset removes it.
  EXPECT_TRUE(reset.diff(saved).size() == 1u) << "only the Draxo extra slot goes";
}

TEST(PortSlotValue, MovesLabelsComparesAndHashes) {
  const PortSlot range = fixedSlot(both(20000, 20010));
  // A move keeps the width of the range as well as the flag and the transports: 20000 to 20010 is
  // 10 wide, so a start of 30000 ends at 30010.
  const PortSlot moved = range.moveTo(30000);
  EXPECT_EQ(moved, both(30000, 30010));
  EXPECT_TRUE(moved.fixed);
  EXPECT_EQ(moved.protos, range.protos);
  EXPECT_EQ(tcp(0).moveTo(443), tcp(443));
  EXPECT_EQ(tcp(10, std::numeric_limits<int>::max()).moveTo(std::numeric_limits<int>::max()).end,
            std::numeric_limits<int>::max())
      << "an end past int saturates instead of overflowing";

  EXPECT_EQ(range.portLabel(), "20000\u201320010");
  EXPECT_EQ(tcp(443).portLabel(), "443");
  EXPECT_EQ(range.protoLabel(), "UDP + TCP");
  EXPECT_EQ((PortSlot{1, 1, {PortProto::tcp, PortProto::udp}}).protoLabel(), "UDP + TCP") << "UDP first";
  EXPECT_EQ(tcp(1).protoLabel(), "TCP");
  EXPECT_EQ(udp(1).protoLabel(), "UDP");

  struct Case {
    PortSlot a, b;
    bool overlap;
  };
  // Two slots overlap when they share a transport and their ranges meet, both ends included. 440
  // to 450 meets 450, but 440 to 450 and 451 to 460 merely touch.
  const std::vector<Case> cases = {
      {tcp(443), tcp(443), true},          {tcp(443), udp(443), false},        {both(440, 450), udp(450), true},
      {tcp(440, 450), tcp(451, 460), false}, {tcp(440, 450), tcp(430, 440), true}, {both(1, 5), tcp(3), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.overlaps(c.b), c.overlap) << c.a.portLabel() << " " << c.b.portLabel();
    EXPECT_EQ(c.b.overlaps(c.a), c.overlap) << "symmetric";
  }

  EXPECT_EQ(both(1194), (PortSlot{1194, 1194, {PortProto::tcp, PortProto::udp}})) << "a set: order does not count";
  EXPECT_NE(both(1194), tcp(1194));
  EXPECT_EQ(fixedSlot(tcp(22)), tcp(22));
  // The hash must agree with equality, so it may depend on neither the order of transports nor the
  // fixed flag. The three slots on both transports fall together and the TCP one stays apart,
  // which leaves two.
  const std::unordered_set<PortSlot> set = {both(1194), PortSlot{1194, 1194, {PortProto::tcp, PortProto::udp}},
                                            fixedSlot(both(1194)), tcp(1194)};
  EXPECT_EQ(set.size(), 2u);
}

// Keys are the kind and the slot index from 0, and values are first ports, with 0 for a removed
// slot. Ports are measured against the defaults, not the saved plan, so "draxo:1" is sent even
// when nothing was edited; the saved plan serves to find the slots that have gone.
TEST(ProtocolPortsSaveBody, CarriesEveryNonDefaultPortOfTheOfferedKinds) {
  const PortPlan saved = savedPlan();
  struct Case {
    const char* what;
    PortPlan edited;
    ProtocolPortsMap body;
  };
  const PortPlan movedWireguard =
      saved.replace(entry(ProtocolKind::wireguard, {udp(51820), udp(51830)}, {udp(51820), udp(40000, 40005)}));
  // Going from two WireGuard slots to one leaves index 1 without a slot, hence "wireguard:1" with
  // 0, while a third slot added after both defaults gets "wireguard:2". A change of transport
  // alone gives no item because the body carries ports and nothing else about a slot.
  const std::vector<Case> cases = {
      {"the saved plan: only the extra Draxo port", saved, {{"draxo:1", 8443}}},
      {"the Draxo extra slot removed", saved.replace(saved.of(ProtocolKind::draxo)->withoutExtraSlot()),
       {{"draxo:1", 0}}},
      {"a moved range goes by its first port", movedWireguard, {{"draxo:1", 8443}, {"wireguard:1", 40000}}},
      {"a slot back on its default port is left out; another transport alone sends nothing",
       saved.replace(entry(ProtocolKind::korvel, {udp(51821)}, {both(51821)})), {{"draxo:1", 8443}}},
      {"a fixed slot is never sent",
       saved.replace(entry(ProtocolKind::draxo, {fixedSlot(tcp(22))}, {fixedSlot(tcp(2222)), tcp(8443)})),
       {{"draxo:1", 8443}}},
      {"a kind not offered is not sent",
       saved.replace(entry(ProtocolKind::lightway, {udp(4433)}, {udp(5000)}, {}, false)), {{"draxo:1", 8443}}},
      {"a removed third slot maps to 0",
       saved.replace(entry(ProtocolKind::wireguard, {udp(51820), udp(51830)}, {udp(51820)})),
       {{"draxo:1", 8443}, {"wireguard:1", 0}}},
      {"an added slot past the defaults",
       saved.replace(entry(ProtocolKind::wireguard, {udp(51820), udp(51830)}, {udp(51820), udp(51830), udp(51840)})),
       {{"draxo:1", 8443}, {"wireguard:2", 51840}}},
  };
  for (const Case& c : cases) EXPECT_EQ(protocolPortsBody(c.edited, saved), c.body) << c.what;
  // An empty saved plan has no slots that could be missing, so no zeros appear and just the port
  // off its default remains.
  EXPECT_EQ(protocolPortsBody(saved, PortPlan{}), (ProtocolPortsMap{{"draxo:1", 8443}})) << "nothing saved to remove";
  EXPECT_EQ(portSlotKey(ProtocolKind::vlessXhttp, 12), "vlessXhttp:12");
}

}  // namespace
}  // namespace korvel::app
