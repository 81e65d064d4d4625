// Free-port suggestions and the plan after a move with the fix the user chose.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/services/port_plans/model/port_plan.h"
#include "app/services/port_plans/tests/port_slots_for_tests.h"

namespace korvel::app {
namespace {

using namespace port_plans_testing;

TEST(PortSuggest, TakesTheFirstFreeCandidateForTheSlotsTransports) {
  using enum ProtocolKind;
  // Passed as the slot to avoid, so 443 counts as taken without any entry in the plan holding it.
  const PortSlot tcpFirstList = tcp(443);
  // Every port of the TCP list taken by one entry's slots, 20000 too.
  const ProtocolPorts crowd = entry(vmess, {tcp(443), tcp(8443), tcp(2053), tcp(2083), tcp(2087), tcp(2096), tcp(8080),
                                            tcp(8880), tcp(20000)});
  // Each case brings its own plan, since the answer depends on which candidates that plan blocks.
  // An empty expected port means that no candidate fits.
  struct Case {
    const char* what;
    PortPlan p;
    ProtocolKind kind;
    std::size_t index;
    std::optional<PortSlot> avoid;
    std::optional<int> port;
  };
  // The range cases show that every port of the moved range must be clear. For 5000 to 5010, a
  // start of 443 would cover hidden 444 and a start of 8443 would cover 8450, so 2053 is next. For
  // 5000 to 5001, 443 again reaches 444, and 8443 and 2053 are taken, which leaves 2083. The range
  // from 100 to 65300 is so wide that even a start of 443 would end on 65643.
  const std::vector<Case> cases = {
      {"TCP past the taken 443 and 8443", plan({entry(vless, {tcp(5000)}), entry(vmess, {tcp(443), tcp(8443)})}), vless,
       0, std::nullopt, 2053},
      {"the first list all taken: every 7th port from 20000", plan({entry(vless, {tcp(5000)}), crowd}), vless, 0,
       std::nullopt, 20007},
      {"never the slot's own port", plan({entry(vless, {tcp(443)})}), vless, 0, std::nullopt, 8443},
      {"clear of the slot to avoid", plan({entry(vless, {tcp(5000)})}), vless, 0, tcpFirstList, 8443},
      {"a UDP slot takes the UDP list", plan({entry(korvel, {udp(5000)}), entry(wireguard, {udp(443)})}), korvel, 0,
       std::nullopt, 3478},
      {"other kinds' fallback ports count for UDP",
       plan({entry(korvel, {udp(5000)}), entry(draxo, {tcp(22)}, {}, {443, 3478})}), korvel, 0, std::nullopt, 5349},
      {"the slot's own fallback ports do not",
       plan({entry(korvel, {udp(5000)}, {}, {443})}), korvel, 0, std::nullopt, 443},
      {"fallback ports do not count for TCP", plan({entry(vless, {tcp(5000)}), entry(draxo, {tcp(22)}, {}, {443})}), vless,
       0, std::nullopt, 443},
      {"a slot on another transport is no obstacle", plan({entry(vless, {tcp(5000)}), entry(wireguard, {udp(443)})}),
       vless, 0, std::nullopt, 443},
      {"the slot's other slots count", plan({entry(wireguard, {udp(443), udp(5000)})}), wireguard, 1, std::nullopt, 3478},
      {"a range keeps its width", plan({entry(vless, {tcp(5000, 5010)}), entry(vmess, {tcp(8450)})}), vless, 0,
       tcpFirstList, 2053},
      {"a new slot is a TCP port 0", plan({entry(draxo, {tcp(22)}), entry(vless, {tcp(443)})}), draxo, 1, std::nullopt,
       8443},
      {"a range too wide for every candidate", plan({entry(vless, {tcp(100, 65300)})}), vless, 0, std::nullopt,
       std::nullopt},
      {"a hidden service's port is skipped",
       plan({entry(vless, {tcp(5000, 5001)}), entry(vmess, {tcp(441), tcp(8443)}), entry(korvel, {tcp(2053)})}), vless, 0,
       std::nullopt, 2083},
  };
  for (const Case& c : cases) EXPECT_EQ(c.p.suggest(c.kind, c.index, c.avoid), c.port) << c.what;
}

TEST(PortSuggest, WalksTheWholeStepListBeforeGivingUp) {
  using enum ProtocolKind;
  // One wide TCP range covers every candidate but the last step port, 64996.
  const PortPlan p = plan({entry(vless, {tcp(5000)}), entry(vmess, {tcp(443, 64995)})});
  // 64996 is 20000 plus 6428 steps of 7, the last value the loop tries, so this fails if the
  // loop's upper bound becomes exclusive.
  EXPECT_EQ(p.suggest(vless, 0, std::nullopt), 64996);
  // Extending the range by the ports above 64995 blocks the last candidate as well, and the search
  // ends with no port.
  const PortPlan full = plan({entry(vless, {tcp(5000)}), entry(vmess, {tcp(443, 65535)})});
  EXPECT_EQ(full.suggest(vless, 0, std::nullopt), std::nullopt);
}

// WireGuard on 51820 and 51830, Korvel on 51821, VLESS on 443, OpenVPN on both transports,
// Hysteria fixed on 8443, Draxo fixed on 22.
PortPlan fixPlan() {
  using enum ProtocolKind;
  return plan({entry(draxo, {fixedSlot(tcp(22))}), entry(korvel, {udp(51821)}), entry(vless, {tcp(443)}),
               entry(hysteria, {fixedSlot(udp(8443))}), entry(wireguard, {udp(51820), udp(51830)}),
               entry(openvpn, {both(1194)})});
}

// The plan with the slots named moved, the rest as in fixPlan.
PortPlan fixPlanWith(std::vector<std::pair<std::pair<ProtocolKind, std::size_t>, PortSlot>> moves) {
  PortPlan p = fixPlan();
  // Each move reads the entry from the plan built so far, so two moves within WireGuard add up
  // instead of the second undoing the first. The optional is dereferenced unchecked, so a move
  // must name a kind that fixPlan holds.
  for (const auto& [where, slot] : moves) p = p.replace(p.of(where.first)->withSlot(where.second, slot));
  return p;
}

TEST(PortApply, MovesTheSlotAndAppliesTheChosenFix) {
  using enum ProtocolKind;
  using enum ConflictFix;
  // The expected value is the whole plan, so a case also fails when a slot it does not mention has
  // moved.
  struct Case {
    const char* what;
    ProtocolKind kind;
    std::size_t index;
    int port;
    std::optional<ConflictFix> fix;
    std::optional<int> manual;
    PortPlan after;
  };
  // The edited slot moves even when the conflict stays: with no fix, with manual but no typed
  // port, or when the chosen fix has no port to offer, the result keeps both slots on the same
  // port. Moving Korvel's slot out of the way gives 443, because VLESS holds that port on TCP
  // only. The vmess case returns the plan as it was, since apply adds no entry for a kind that is
  // not there.
  const std::vector<Case> cases = {
      {"a free port", wireguard, 0, 40000, std::nullopt, std::nullopt, fixPlanWith({{{wireguard, 0}, udp(40000)}})},
      {"a fix without a conflict changes nothing else", wireguard, 0, 40000, swap, 5000,
       fixPlanWith({{{wireguard, 0}, udp(40000)}})},
      {"swap", wireguard, 0, 51821, swap, std::nullopt,
       fixPlanWith({{{wireguard, 0}, udp(51821)}, {{korvel, 0}, udp(51820)}})},
      {"move the other slot", wireguard, 0, 51821, moveOther, std::nullopt,
       fixPlanWith({{{wireguard, 0}, udp(51821)}, {{korvel, 0}, udp(443)}})},
      {"the other slot to a typed port", wireguard, 0, 51821, manual, 52000,
       fixPlanWith({{{wireguard, 0}, udp(51821)}, {{korvel, 0}, udp(52000)}})},
      {"manual without a typed port", wireguard, 0, 51821, manual, std::nullopt,
       fixPlanWith({{{wireguard, 0}, udp(51821)}})},
      {"a conflict left unresolved", wireguard, 0, 51821, std::nullopt, 52000,
       fixPlanWith({{{wireguard, 0}, udp(51821)}})},
      {"move the other slot, but it is fixed", wireguard, 0, 8443, moveOther, std::nullopt,
       fixPlanWith({{{wireguard, 0}, udp(8443)}})},
      {"swap, but the transports do not allow it", vless, 0, 1194, swap, std::nullopt,
       fixPlanWith({{{vless, 0}, tcp(1194)}})},
      {"swap within one kind", wireguard, 1, 51820, swap, std::nullopt,
       fixPlanWith({{{wireguard, 1}, udp(51820)}, {{wireguard, 0}, udp(51830)}})},
      {"a new Draxo extra slot", draxo, 1, 9000, std::nullopt, std::nullopt, fixPlanWith({{{draxo, 1}, tcp(9000)}})},
      {"a new slot moving the other out of the way", draxo, 1, 443, moveOther, std::nullopt,
       fixPlanWith({{{draxo, 1}, tcp(443)}, {{vless, 0}, tcp(8443)}})},
      {"a kind the plan does not hold", vmess, 0, 443, moveOther, std::nullopt, fixPlan()},
  };
  for (const Case& c : cases) {
    // The plan is built anew for every case, so no move carries over to the next one.
    const PortPlan after = fixPlan().apply(c.kind, c.index, c.port, c.fix, c.manual);
    EXPECT_EQ(after, c.after) << c.what;
  }
}

TEST(PortApply, KeepsTheFixedFlagAndTheWidthOfAMovedRange) {
  using enum ProtocolKind;
  // The range is fixed and covers 30005, the port VLESS is about to take.
  const PortPlan before = plan({entry(shadowsocks, {fixedSlot(both(30000, 30010))}), entry(vless, {tcp(40000)})});
  // A fixed slot gets no move port, so choosing moveOther moves VLESS alone and leaves the overlap
  // in place.
  const PortPlan after = before.apply(vless, 0, 30005, ConflictFix::moveOther);
  EXPECT_EQ(after.of(vless)->currentSlots, std::vector<PortSlot>{tcp(30005)});
  EXPECT_EQ(after.of(shadowsocks)->currentSlots, before.of(shadowsocks)->currentSlots) << "a fixed slot stays";
  // The same move with the range not fixed. It carries UDP, so the search uses the UDP list, where
  // 3478 comes right after 443 and the 11 ports end on 3488.
  const PortPlan moved = plan({entry(shadowsocks, {both(30000, 30010)}), entry(vless, {tcp(40000)})})
                             .apply(vless, 0, 30005, ConflictFix::moveOther);
  EXPECT_EQ(moved.of(shadowsocks)->currentSlots, std::vector<PortSlot>{both(3478, 3488)})
      << "443 to 453 would cover a hidden port; the range keeps its width";
  // apply works on copies, so the plan it is called on must still show VLESS on its old port.
  EXPECT_EQ(before.of(vless)->currentSlots, std::vector<PortSlot>{tcp(40000)}) << "the plan it was applied to is unchanged";
}

}  // namespace
}  // namespace korvel::app
