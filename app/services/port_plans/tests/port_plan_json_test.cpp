// Reading the protocol-ports reply: what survives odd members and what is left out, the
// order of a plan, and writing it back.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/port_plans/model/port_plan_json.h"
#include "app/services/port_plans/model/protocol_ports_state.h"
#include "app/services/port_plans/tests/port_slots_for_tests.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using namespace port_plans_testing;

// Feeds literal JSON through the slot, entry and state readers, checks what comes out, then writes
// a state and reads it back. The tests go outwards: one slot through _slot, one kind through
// protocolPortsFromJson, a whole reply through ProtocolPortsState::fromJson. Text passes through
// parsed first, which records a failure for bad JSON without ending the test and hands on a
// default Json. Slot equality leaves out the fixed flag and the order of transports, so the tests
// check those two on their own where they matter.
json::Json parsed(const std::string& text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value) << text;
  return value ? value.value() : json::Json();
}

// Numbers may come as JSON numbers or decimal texts, and a fraction is cut, not rounded: port
// 8443.9 with end "8450" reads as 8443 to 8450. An end that is missing, unreadable or below the
// port falls back to the port, so 20 with end 10 is the single port 20. An unusable port or an
// empty set of transports drops the whole slot.
TEST(PortSlotJson, ReadsPortsEndsAndTransportsAsTheBackendWritesThem) {
  struct Case {
    const char* json;
    std::optional<PortSlot> slot;
  };
  // 4294967739 is 2^32 + 443, so a reader that narrowed to 32 bits before testing would show a
  // plausible 443; the case expects no slot instead. "0x1BB" is 443 in hexadecimal and is refused
  // because texts are read as plain decimal. An unknown transport costs the slot nothing as long
  // as a known one stands beside it.
  const std::vector<Case> cases = {
      {R"({"port":443,"protos":["tcp"]})", tcp(443)},
      {R"({"port":"8443","protos":"tcp"})", tcp(8443)},
      {R"({"port":8443.0,"protos":"tcp"})", tcp(8443)},
      {R"({"port":8443.9,"end":"8450","protos":"tcp"})", tcp(8443, 8450)},
      {R"({"port":20,"end":10,"protos":"udp"})", udp(20)},
      {R"({"port":20,"end":null,"protos":"udp"})", udp(20)},
      {R"({"port":20,"end":"ten","protos":"udp"})", udp(20)},
      {R"({"port":1194,"protos":"tcp+udp"})", PortSlot{1194, 1194, {PortProto::tcp, PortProto::udp}}},
      {R"({"port":1194,"protos":"TCP, udp"})", PortSlot{1194, 1194, {PortProto::tcp, PortProto::udp}}},
      {R"({"port":1194,"protos":[" UDP ","tcp","udp"]})", PortSlot{1194, 1194, {PortProto::udp, PortProto::tcp}}},
      {R"({"port":1194,"protos":["udp",7,"quic"]})", udp(1194)},
      // No range test when reading: the backend's ports are shown as they are.
      {R"({"port":0,"protos":"tcp"})", tcp(0)},
      {R"({"port":-5,"protos":"tcp"})", PortSlot{-5, -5, {PortProto::tcp}}},
      // Dropped: no usable port or transport.
      {R"({"port":443,"protos":"quic"})", std::nullopt},
      {R"({"port":443,"protos":[]})", std::nullopt},
      {R"({"port":443})", std::nullopt},
      {R"({"protos":"tcp"})", std::nullopt},
      {R"({"port":null,"protos":"tcp"})", std::nullopt},
      {R"({"port":"0x1BB","protos":"tcp"})", std::nullopt},
      {R"({"port":"443/tcp","protos":"tcp"})", std::nullopt},
      {R"({"port":true,"protos":"tcp"})", std::nullopt},
      {R"({"port":1e300,"protos":"tcp"})", std::nullopt},
      {R"({"port":4294967739,"protos":"tcp"})", std::nullopt},
      {R"({"port":99999999999999999999999,"protos":"tcp"})", std::nullopt},
      {R"([443])", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<PortSlot> slot = _slot(parsed(c.json));
    // Two empty optionals are equal, so this one check covers the dropped slots too.
    EXPECT_EQ(slot, c.slot) << c.json;
    // Equality ignores the order of transports; the order first read is kept.
    if (slot && c.slot) {
      // For [" UDP ","tcp","udp"] this demands udp, then tcp: names are trimmed and lower-cased,
      // and the repeated udp adds no second item.
      EXPECT_EQ(slot->protos, c.slot->protos) << c.json;
    }
  }
}

// The optional is dereferenced without a test, so each literal here needs a usable port and
// transport; otherwise a changed reader would break the test itself rather than fail a check.
TEST(PortSlotJson, FixedIsTrueOnlyForTheValueTrue) {
  EXPECT_TRUE(_slot(parsed(R"({"port":22,"protos":"tcp","fixed":true})"))->fixed);
  EXPECT_FALSE(_slot(parsed(R"({"port":22,"protos":"tcp","fixed":"true"})"))->fixed);
  EXPECT_FALSE(_slot(parsed(R"({"port":22,"protos":"tcp","fixed":1})"))->fixed);
  // The second argument is a flag from the caller; when it is true, a false in the JSON does not
  // undo it.
  EXPECT_TRUE(_slot(parsed(R"({"port":22,"protos":"tcp","fixed":false})"), true)->fixed) << "the given flag wins";
}

// Either list stands in for the other when that one ends up empty, and an entry with neither is
// dropped. The helper entry copies the defaults into the current slots when no current ones are
// given, so both "one list missing" cases are written with a single list.
TEST(ProtocolPortsJson, FillsMissingListsAndInheritsTheFixedFlag) {
  struct Case {
    const char* what;
    const char* json;
    std::optional<ProtocolPorts> entry;
  };
  // Slots are filtered before the lists are filled: {"port":1} has no transport, so its list ends
  // up empty and the whole entry goes. In the openvpn case two of four items survive, in their
  // order. A kind is hidden by the JSON value false alone; null or the text "false" leaves it
  // offered.
  const std::vector<Case> cases = {
      {"no current slots: the defaults are current",
       R"({"protocol":"wireguard","slots":[],"defaults":[{"port":51820,"protos":"udp"},{"port":51821,"protos":"udp"}]})",
       entry(ProtocolKind::wireguard, {udp(51820), udp(51821)})},
      {"no defaults: the current slots are the defaults",
       R"({"protocol":"vless","slots":[{"port":8443,"protos":"tcp"}],"defaults":"none"})",
       entry(ProtocolKind::vless, {tcp(8443)})},
      {"both lists",
       R"({"protocol":"korvel","slots":[{"port":40000,"protos":"udp"}],"defaults":[{"port":51821,"protos":"udp"}]})",
       entry(ProtocolKind::korvel, {udp(51821)}, {udp(40000)})},
      {"unusable slots are skipped, the rest kept",
       R"({"protocol":"openvpn","slots":[{"port":1194,"protos":"udp"},{"port":"x","protos":"tcp"},5,{"port":443,"protos":"tcp"}]})",
       entry(ProtocolKind::openvpn, {udp(1194), tcp(443)})},
      {"fallback items: numbers, truncated fractions and decimal texts",
       R"({"protocol":"draxo","slots":[{"port":22,"protos":"tcp"}],"fallback":[443,"8443",2053.7,"x",null,true]})",
       entry(ProtocolKind::draxo, {tcp(22)}, {}, {443, 8443, 2053})},
      {"offered false hides the kind",
       R"({"protocol":"lightway","slots":[{"port":4433,"protos":"udp"}],"offered":false})",
       entry(ProtocolKind::lightway, {udp(4433)}, {}, {}, false)},
      {"offered null is offered",
       R"({"protocol":"lightway","slots":[{"port":4433,"protos":"udp"}],"offered":null})",
       entry(ProtocolKind::lightway, {udp(4433)})},
      {"offered as a text is offered",
       R"({"protocol":"lightway","slots":[{"port":4433,"protos":"udp"}],"offered":"false"})",
       entry(ProtocolKind::lightway, {udp(4433)})},
      {"neither list", R"({"protocol":"wireguard","slots":[],"defaults":[]})", std::nullopt},
      {"only unusable slots", R"({"protocol":"wireguard","slots":[{"port":1}]})", std::nullopt},
      {"an unknown kind", R"({"protocol":"pptp","slots":[{"port":1723,"protos":"tcp"}]})", std::nullopt},
      {"a backend name is not a wire key", R"({"protocol":"korvel-draxo","slots":[{"port":22,"protos":"tcp"}]})",
       std::nullopt},
      {"keys are case-sensitive", R"({"protocol":"WireGuard","slots":[{"port":1,"protos":"udp"}]})", std::nullopt},
      {"no kind", R"({"slots":[{"port":1,"protos":"udp"}]})", std::nullopt},
      {"not an object", R"(["wireguard"])", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<ProtocolPorts> read = protocolPortsFromJson(parsed(c.json));
    EXPECT_EQ(read, c.entry) << c.what;
    // A difference in presence has already failed above; the test here just keeps the dereferences
    // valid.
    if (read && c.entry) {
      EXPECT_EQ(read->fallback, c.entry->fallback) << c.what;
      // None of the replies carries a recommended member, so the reader has to derive it from the
      // kind, as the helper entry does.
      EXPECT_EQ(read->recommended, c.entry->recommended) << c.what;
    }
  }
}

// Indexes count the slots kept, not those sent. The "bad" slot is dropped, leaving one current
// slot at index 0, which is fixed. Default 0 therefore becomes fixed despite its own false,
// default 1 keeps its own true, and default 2 has neither source and stays false.
TEST(ProtocolPortsJson, ADefaultTakesFixedFromTheCurrentSlotAtItsIndex) {
  const std::optional<ProtocolPorts> read = protocolPortsFromJson(parsed(R"({"protocol":"draxo",
      "slots":[{"port":22,"protos":"tcp","fixed":true}, {"port":"bad","protos":"tcp"}],
      "defaults":[{"port":22,"protos":"tcp","fixed":false},{"port":8443,"protos":"tcp","fixed":true},
                  {"port":9000,"protos":"tcp"}]})"));
  ASSERT_TRUE(read);
  // Asserted, not just expected, because the lines below index up to 2.
  ASSERT_EQ(read->defaults.size(), 3u);
  EXPECT_TRUE(read->defaults[0].fixed) << "inherited from the fixed current slot";
  EXPECT_TRUE(read->defaults[1].fixed) << "no current slot kept at index 1: its own flag";
  EXPECT_FALSE(read->defaults[2].fixed);
  EXPECT_TRUE(read->recommended);
}

TEST(ProtocolPortsState, SortsByKindKeepsDuplicatesAndReadsTheFlags) {
  // The texts, numbers and unknown kinds in the list are skipped one by one, so four of the seven
  // items remain: wireguard, vless, wireguard, draxo. Sorting by kind then moves draxo to the
  // front.
  const ProtocolPortsState state = ProtocolPortsState::fromJson(parsed(R"({
    "protocols": [{"protocol":"wireguard","slots":[{"port":51820,"protos":"udp"}]}, "noise", 7,
                  {"protocol":"nothing-known","slots":[{"port":1,"protos":"udp"}]},
                  {"protocol":"vless","slots":[{"port":443,"protos":"tcp"}]},
                  {"protocol":"wireguard","slots":[{"port":51900,"protos":"udp"}]},
                  {"protocol":"draxo","slots":[{"port":22,"protos":"tcp"}]}],
    "draxo_extra_supported": "true", "applying": true, "active": false, "other": 1})"));
  std::vector<ProtocolKind> order;
  for (const ProtocolPorts& e : state.plan.protocols) order.push_back(e.kind);
  EXPECT_EQ(order, (std::vector<ProtocolKind>{ProtocolKind::draxo, ProtocolKind::vless, ProtocolKind::wireguard,
                                              ProtocolKind::wireguard}));
  EXPECT_EQ(state.plan.protocols[2].currentSlots, std::vector<PortSlot>{udp(51820)}) << "stable: first read first";
  EXPECT_EQ(state.plan.of(ProtocolKind::wireguard)->currentSlots, std::vector<PortSlot>{udp(51820)})
      << "of answers the first entry of a kind";
  EXPECT_FALSE(state.draxoExtraSupported) << "true only for a JSON true";
  EXPECT_TRUE(state.applying);
  // Compared as an optional, since a plain truth test would ask whether a value is present and
  // could not tell a known false from unknown.
  EXPECT_EQ(state.active, std::optional<bool>(false));
}

TEST(ProtocolPortsState, OddRepliesGiveAnEmptyPlanAndUnknownActivity) {
  // Wrong shapes at either level, an object for the list or an array or text for the reply, read
  // as nothing held. The text "yes" for active gives unknown, not true.
  for (const char* json : {R"({})", R"({"protocols":{"draxo":{}},"active":"yes"})", R"({"protocols":null})",
                           R"([{"protocol":"draxo"}])", R"("data")"}) {
    const ProtocolPortsState state = ProtocolPortsState::fromJson(parsed(json));
    EXPECT_TRUE(state.plan.protocols.empty()) << json;
    EXPECT_EQ(state.active, std::nullopt) << json;
    EXPECT_FALSE(state.applying) << json;
    EXPECT_FALSE(state.plan.of(ProtocolKind::draxo)) << json;
  }
}

// The reader adds no placeholder for a kind the reply leaves out, so a caller can tell its absence
// from of.
TEST(ProtocolPortsState, AReplyWithoutDraxoHasNoDraxoEntry) {
  const ProtocolPortsState state = ProtocolPortsState::fromJson(
      parsed(R"({"protocols":[{"protocol":"wireguard","slots":[{"port":51820,"protos":"udp"}]}],"active":true})"));
  EXPECT_EQ(state.plan.of(ProtocolKind::draxo), std::nullopt);
  ASSERT_TRUE(state.plan.of(ProtocolKind::wireguard));
  EXPECT_EQ(state.plan.of(ProtocolKind::wireguard)->kind, ProtocolKind::wireguard);
  EXPECT_EQ(state.active, std::optional<bool>(true));
}

TEST(ProtocolPortsState, WritesTheBackendsFormatAndReadsItBackUnchanged) {
  ProtocolPortsState state;
  // The entries stand in the order fromJson sorts into; any other order would come back rearranged
  // and fail the comparison below.
  state.plan = plan({entry(ProtocolKind::draxo, {fixedSlot(tcp(22))}, {fixedSlot(tcp(22)), tcp(8443)}, {443}),
                     entry(ProtocolKind::openvpn, {both(1194)}, {both(1194), tcp(20000, 20010)}),
                     entry(ProtocolKind::lightway, {udp(4433)}, {}, {}, false)});
  state.draxoExtraSupported = true;
  state.active = true;
  const json::Json written = state.toJson();
  EXPECT_EQ(written["protocols"][0]["protocol"], "draxo");
  EXPECT_EQ(written["protocols"][1]["slots"][0]["protos"], (json::Json{"udp", "tcp"}));
  EXPECT_EQ(written["protocols"][1]["slots"][1]["end"], 20010);
  EXPECT_EQ(written["protocols"][2]["offered"], false);

  // Going through dumped text, not the Json value in memory, also proves that the written form
  // parses.
  const ProtocolPortsState back = ProtocolPortsState::fromJson(parsed(written.dump()));
  EXPECT_EQ(back, state);
  // The equality above would not notice a lost fixed flag, so the flags are compared slot by slot.
  for (std::size_t i = 0; i < state.plan.protocols.size(); ++i) {
    const ProtocolPorts& a = state.plan.protocols[i];
    const ProtocolPorts& b = back.plan.protocols[i];
    EXPECT_EQ(a.fallback, b.fallback);
    for (std::size_t j = 0; j < a.currentSlots.size(); ++j) EXPECT_EQ(a.currentSlots[j].fixed, b.currentSlots[j].fixed);
    for (std::size_t j = 0; j < a.defaults.size(); ++j) EXPECT_EQ(a.defaults[j].fixed, b.defaults[j].fixed);
  }
  EXPECT_FALSE(ProtocolPortsState{}.toJson().contains("active")) << "unknown activity is left out";
}

}  // namespace
}  // namespace korvel::app
