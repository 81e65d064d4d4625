// The port check of a slot's move: range, reserved and system ports, hidden services, other
// protocols' fallback ports, and clashes with other slots with the fixes they offer.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/port_plans/model/port_plan.h"
#include "app/services/port_plans/tests/port_slots_for_tests.h"

namespace korvel::app {
namespace {

using namespace port_plans_testing;

// The clashing kinds, then Shadowsocks on a range and two kinds the service does not offer.
PortPlan checkPlan() {
  // Lightway and ikev2 are marked as not offered, so an overlap with their slots must give a
  // refusal where an offered kind would give a conflict.
  return plan(clashingEntries(), {entry(ProtocolKind::shadowsocks, {tcp(30000, 30010)}),
                                  entry(ProtocolKind::lightway, {udp(4433)}, {}, {}, false),
                                  entry(ProtocolKind::ikev2, {udp(4500)}, {}, {}, false)});
}

// Renders a result for failure messages, with "-" for an absent value and the refusal reason as
// its enum number. The last std::get relies on the three other alternatives having been ruled out;
// a new alternative in PortCheck needs its own branch here, or the call throws.
std::string describe(const PortCheck& result) {
  if (std::holds_alternative<PortUnchanged>(result)) return "unchanged";
  if (std::holds_alternative<PortFree>(result)) return "free";
  if (const auto* r = std::get_if<PortRefused>(&result)) {
    return "refused " + std::to_string(static_cast<int>(r->reason)) + " " + r->service.value_or("-");
  }
  const auto& c = std::get<PortConflict>(result);
  return std::string("conflict ") + (c.fallback ? "fallback " : "") + std::string(protocolKindKey(c.kind)) + ":" +
         std::to_string(c.index) + " swap " + (c.swapPort ? std::to_string(*c.swapPort) : "-") + " move " +
         (c.movePort ? std::to_string(*c.movePort) : "-");
}

// The expected value is a whole PortCheck, so a conflict is compared with its fix ports too. A
// case that names no swapPort or movePort therefore asserts that none is offered.
struct Case {
  const char* what;
  ProtocolKind kind;
  std::size_t index;
  int port;
  PortCheck expected;
};

// The cases share one plan, which check cannot change, so their order does not matter.
void runCases(const PortPlan& p, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const PortCheck result = p.check(c.kind, c.index, c.port);
    EXPECT_EQ(result, c.expected) << c.what << ": got " << describe(result);
  }
}

// Leaving the service out expects a refusal that names none, which tells a plain low port from one
// held by a hidden service.
PortRefused refused(PortRefusal reason, std::optional<std::string> service = std::nullopt) {
  return PortRefused{reason, std::move(service)};
}

TEST(PortCheck, RangeReservedAndSystemPorts) {
  using enum ProtocolKind;
  using enum PortRefusal;
  // Shadowsocks spans 11 ports, so a start of 65525 ends on 65535 and fits, while 65530 would end
  // on 65540. Its other cases pin which port of a range decides: from 20 the refusal falls on 20
  // before 22 is reached, and from 80 the allowed first port passes and 81 is refused. WireGuard
  // on 22 gets the system reason instead of ssh because its slot carries UDP only.
  runCases(checkPlan(), {
      {"the current port", wireguard, 0, 51820, PortUnchanged{}},
      {"0 on a new slot is its port", draxo, 1, 0, PortUnchanged{}},
      {"0", wireguard, 0, 0, refused(outOfRange)},
      {"negative", vless, 0, -443, refused(outOfRange)},
      {"past 65535", wireguard, 0, 65536, refused(outOfRange)},
      {"a range ending past 65535", shadowsocks, 0, 65530, refused(outOfRange)},
      {"a range ending on 65535", shadowsocks, 0, 65525, PortFree{}},
      {"22 on TCP", vless, 0, 22, refused(ssh)},
      {"22 on both transports", openvpn, 0, 22, refused(ssh)},
      {"22 on UDP only is a low port", wireguard, 0, 22, refused(system)},
      {"53 on UDP", wireguard, 0, 53, refused(dns)},
      {"53 on TCP", vless, 0, 53, refused(dns)},
      {"a low port", vless, 0, 1023, refused(system)},
      {"allowed low port 80", vless, 0, 80, PortFree{}},
      {"allowed low port 123", korvel, 0, 123, PortFree{}},
      {"allowed low ports 853, 993, 995", openvpn, 0, 853, PortFree{}},
      {"444 is allowed low but hidden", wireguard, 0, 444, refused(system, "openconnect")},
      {"444 on TCP", vless, 0, 444, refused(system, "openconnect")},
      {"8081 is hidden on TCP only", wireguard, 0, 8081, PortFree{}},
      {"8081 on TCP", vless, 0, 8081, refused(system, "outline")},
      {"8082 on UDP", wireguard, 0, 8082, refused(system, "outline")},
      {"1080 on TCP", vless, 0, 1080, refused(system, "socks5")},
      {"1080 on UDP", korvel, 0, 1080, PortFree{}},
      {"1195 on UDP", korvel, 0, 1195, refused(system, "softether")},
      {"10001, 1723, 9443 on TCP", vless, 0, 9443, refused(system, "wstunnel")},
      {"a range over 22 starting at 20 is a low port", shadowsocks, 0, 20, refused(system)},
      {"a range over 53 starting at 50 is a low port", shadowsocks, 0, 50, refused(system)},
      {"a range starting at allowed 80 then 81", shadowsocks, 0, 80, refused(system)},
      {"a range starting at 22", shadowsocks, 0, 22, refused(ssh)},
      {"a range over a hidden port", shadowsocks, 0, 1075, refused(system, "socks5")},
      {"a range from allowed 443 over hidden 444", shadowsocks, 0, 443, refused(system, "openconnect")},
  });
}

TEST(PortCheck, FallbackPortsAndProtocolsNotOffered) {
  using enum ProtocolKind;
  // The VLESS cases show that a TCP slot passes both a fallback port and a UDP slot of a kind not
  // offered. WireGuard may sit on 51900 because the check skips the edited kind's own fallback
  // ports, whereas Korvel may not. The fallback conflicts expect no swap or move port, and their
  // index is a plain 0 since no slot is involved.
  runCases(checkPlan(), {
      {"UDP on Draxo's fallback port", wireguard, 0, 3478, PortConflict{.fallback = true, .kind = draxo, .index = 0}},
      {"both transports on it", openvpn, 0, 3478, PortConflict{.fallback = true, .kind = draxo, .index = 0}},
      {"TCP only on it", vless, 0, 3478, PortFree{}},
      {"another UDP slot on it", korvel, 0, 3478, PortConflict{.fallback = true, .kind = draxo, .index = 0}},
      {"a protocol's own fallback port", wireguard, 0, 51900, PortFree{}},
      {"another protocol on WireGuard's fallback", korvel, 0, 51900,
       PortConflict{.fallback = true, .kind = wireguard, .index = 0}},
      {"a slot of a protocol not offered", korvel, 0, 4433, PortRefused{PortRefusal::system, "Lightway"}},
      {"named by its key otherwise", korvel, 0, 4500, PortRefused{PortRefusal::system, "ikev2"}},
      {"no shared transport with it", vless, 0, 4433, PortFree{}},
  });
}

TEST(PortCheck, ClashesOfferASwapAndAFreePortForTheOtherSlot) {
  using enum ProtocolKind;
  // The move port comes from the list for the other slot's transports. OpenVPN carries UDP, so it
  // tries 443, taken by VLESS on TCP, then 3478, Draxo's fallback, and lands on 5349. VLESS skips
  // 443 as its own port and takes 8443, which Hysteria holds on UDP only. The Shadowsocks range
  // from 1190 to 1200 gets past hidden 1195 because that port is kept for UDP alone.
  runCases(checkPlan(), {
      {"UDP onto Korvel: swap to the old port, move to 443", wireguard, 0, 51821,
       PortConflict{.kind = korvel, .index = 0, .swapPort = 51820, .movePort = 443}},
      {"onto a slot of its own kind", wireguard, 1, 51820,
       PortConflict{.kind = wireguard, .index = 0, .swapPort = 51830, .movePort = 443}},
      {"a fixed slot: neither fix", wireguard, 0, 8443, PortConflict{.kind = hysteria, .index = 0}},
      {"TCP onto a slot that also carries UDP: no swap", vless, 0, 1194,
       PortConflict{.kind = openvpn, .index = 0, .swapPort = std::nullopt, .movePort = 5349}},
      {"both transports onto a TCP slot: swap", openvpn, 0, 443,
       PortConflict{.kind = vless, .index = 0, .swapPort = 1194, .movePort = 8443}},
      {"a new slot has no old port to swap to", draxo, 1, 443,
       PortConflict{.kind = vless, .index = 0, .swapPort = std::nullopt, .movePort = 8443}},
      {"a TCP range reaching a slot that also carries UDP", shadowsocks, 0, 1190,
       PortConflict{.kind = openvpn, .index = 0, .swapPort = std::nullopt, .movePort = 5349}},
      {"a free port", korvel, 0, 40000, PortFree{}},
  });
}

TEST(PortCheck, ASwapIsOfferedOnlyWhereTheOtherSlotWouldBeFree) {
  using enum ProtocolKind;
  // Korvel's old port 40000 lies in a Shadowsocks range on UDP: Korvel's slot cannot go there.
  const PortPlan p = plan({entry(korvel, {udp(40000)}), entry(vless, {udp(41000)}),
                           entry(shadowsocks, {both(39990, 40010)}, {}, {})});
  // The swap would put VLESS on 40000, inside 39990 to 40010. The move port is searched for
  // separately, so it is still offered.
  EXPECT_EQ(p.check(korvel, 0, 41000), (PortCheck{PortConflict{.kind = vless, .index = 0, .movePort = 443}}));
  // Moving WireGuard's slot onto Korvel: Korvel cannot swap onto a fallback port of another
  // kind, but the edited kind's own fallback ports do not stand in the way.
  const PortPlan q = plan({entry(korvel, {udp(51821)}), entry(wireguard, {udp(3478)}, {}, {51900}),
                           entry(openvpn, {tcp(1194)}, {}, {3478})});
  // The swapped slot would be Korvel's, which carries UDP, so another kind's fallback port rules
  // the swap out.
  EXPECT_EQ(q.check(wireguard, 0, 51821), (PortCheck{PortConflict{.kind = korvel, .index = 0, .movePort = 443}}))
      << "3478 is OpenVPN's fallback";
  // The same move with 3478 as WireGuard's own fallback: WireGuard is the first excluded kind in
  // the swap test, so its fallback ports are skipped and the swap comes back.
  const PortPlan r = plan({entry(korvel, {udp(51821)}), entry(wireguard, {udp(3478)}, {}, {3478})});
  EXPECT_EQ(r.check(wireguard, 0, 51821),
            (PortCheck{PortConflict{.kind = korvel, .index = 0, .swapPort = 3478, .movePort = 443}}))
      << "3478 is the edited kind's own fallback";
}

// With no entry to look in, check falls back to a new slot, which is TCP on port 0.
TEST(PortCheck, AKindThePlanDoesNotHoldWorksOnANewSlot) {
  const PortPlan p = checkPlan();
  EXPECT_EQ(p.check(ProtocolKind::vmess, 0, 0), (PortCheck{PortUnchanged{}}));
  // Port 0 is no place to swap to, so only the move port is expected.
  EXPECT_EQ(p.check(ProtocolKind::vmess, 0, 443),
            (PortCheck{PortConflict{.kind = ProtocolKind::vless, .index = 0, .movePort = 8443}}));
  // The index is not compared with the number of slots, so 3 works even though slots 0 to 2 do not
  // exist.
  EXPECT_EQ(p.check(ProtocolKind::vmess, 3, 40000), (PortCheck{PortFree{}}));
}

TEST(PortCheckManual, ChecksTheOtherSlotsPortWithTheEditedSlotMoved) {
  using enum ProtocolKind;
  const PortPlan p = checkPlan();
  // Written out by hand, this is the conflict that check reports for moving WireGuard's first slot
  // to 51821.
  const PortConflict conflict{.kind = korvel, .index = 0, .swapPort = 51820, .movePort = 443};
  struct ManualCase {
    const char* what;
    int manual;
    PortCheck expected;
  };
  // All four ports are typed for Korvel's slot while WireGuard's first slot already sits on 51821.
  // Typing 51821 still reads as unchanged, because a slot's own port is compared before any
  // overlap. Typing 51830 meets WireGuard's second slot, and no swap is offered there: it would
  // send that slot to 51821, where the first one now is.
  const std::vector<ManualCase> cases = {
      {"the edited slot's old port is free now", 51820, PortFree{}},
      {"the other slot's own port", 51821, PortUnchanged{}},
      {"the edited kind's other slot", 51830,
       PortConflict{.kind = wireguard, .index = 1, .swapPort = std::nullopt, .movePort = 443}},
      {"a refused port", 22, PortRefused{PortRefusal::system, std::nullopt}},
  };
  for (const ManualCase& c : cases) {
    // The first three arguments repeat the user's original move; only the port typed for the other
    // slot varies.
    const PortCheck result = p.checkManual(wireguard, 0, 51821, conflict, c.manual);
    EXPECT_EQ(result, c.expected) << c.what << ": got " << describe(result);
  }
}

}  // namespace
}  // namespace korvel::app
