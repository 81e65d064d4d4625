/*
 * Checks the rule building on JSON values alone, with no kernel, root rights or nft tool needed.
 * ruleText and text flatten a rule into one line, so that a case is a filter beside the line
 * expected of it. chainOrder does the same for a whole batch, reducing each filter's rule to its
 * name and verdict. The tests cover single rules, refused filters, the order within a chain, and
 * the batch for no filters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/errors/win32_error.h"
#include "platform/win/wfp/nft/nft_ruleset.h"

// The filter model as nftables rules: one table of cases from a filter to its rule, in a
// short text (each match "left==right", then the verdict), and the arbitration order of the
// rules of a chain.

namespace korvel::platform::win {
namespace {

using json::Json;

constexpr auto kV4 = WfpLayer::aleAuthConnectV4;
constexpr auto kV6 = WfpLayer::aleAuthConnectV6;
constexpr auto kInV4 = WfpLayer::aleAuthRecvAcceptV4;
constexpr auto kInV6 = WfpLayer::aleAuthRecvAcceptV6;
// Bits 24 to 47 of the value hold the interface index, here 7, which is why the expected rules
// read oif==7 and iif==7.
constexpr InterfaceLuid kTunnelIndex7{0x0035'0000'0700'0000};

const WfpAppId kRunner{"/opt/korvelvpn/korvel_vpn"};
const WfpAppId kEngine{"/opt/korvelvpn/vpn/openvpn"};
const WfpAppId kBrowser{"/usr/bin/browser"};

// Takes the place of the set of ids the port collects: two fixed ids are the program's own, so
// kBrowser is another program's and the files need not exist.
bool programApp(const WfpAppId& id) { return id == kRunner || id == kEngine; }

std::string text(const Json& value) {
  // Strings come first because dump() at the end would put them in quotes. Numbers do reach
  // dump(), so a port prints as 53.
  if (value.is_string()) return value.get<std::string>();
  if (value.is_object() && value.contains("set")) {
    std::string out = "{";
    // Recurses for each element and keeps their order. The text starts as "{", of size 1, so a
    // comma is added only from the second element on, as in {17,6}.
    for (const auto& item : value["set"]) out += (out.size() > 1 ? "," : "") + text(item);
    return out + "}";
  }
  if (value.is_object() && value.contains("prefix")) {
    return value["prefix"]["addr"].get<std::string>() + "/" + std::to_string(value["prefix"]["len"].get<int>());
  }
  // Only the key is printed, so a mark matched on the packet reads "mark". The socket branch below
  // adds its prefix, which keeps the outbound and inbound forms of an application match apart in
  // the expected texts.
  if (value.is_object() && value.contains("meta")) return value["meta"]["key"].get<std::string>();
  if (value.is_object() && value.contains("payload")) {
    return value["payload"]["protocol"].get<std::string>() + "." + value["payload"]["field"].get<std::string>();
  }
  if (value.is_object() && value.contains("socket")) return "socket." + value["socket"]["key"].get<std::string>();
  if (value.is_object() && value.contains("ct")) return "ct." + value["ct"]["key"].get<std::string>();
  return value.dump();
}

// "nfproto==ipv4 th.dport==53 accept"
std::string ruleText(const Json& rule) {
  // A null rule is a valid answer, meaning that the filter can match nothing here, so it gets a
  // word of its own that a case can expect.
  if (rule.is_null()) return "none";
  std::string out;
  for (const auto& expr : rule["expr"]) {
    if (!out.empty()) out += " ";
    if (expr.contains("match")) {
      out += text(expr["match"]["left"]) + expr["match"]["op"].get<std::string>() + text(expr["match"]["right"]);
    } else {
      // Prints the verdict's key without its content: an outbound block reads "jump", and the
      // chain it jumps to is not part of the comparison.
      out += expr.begin().key();
    }
  }
  return out;
}

WfpCondition on(WfpField field, WfpValue value) { return {field, WfpMatch::equal, std::move(value)}; }

// The chain is compared even where the expected rule is "none", because nftChainOf depends on the
// layer alone.
struct RuleCase {
  const char* what;
  WfpFilter filter;
  const char* chain;
  const char* rule;
};

TEST(NftRuleset, EachFilterBecomesTheRuleOfItsLayerAndDirection) {
  // Written 2001:db8::1 in the expected rules, with the run of zero bytes shortened.
  const WfpV6Address nodeV6{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  const std::vector<RuleCase> cases = {
      {"DNS through the tunnel",
       {"dns", kV4, WfpAction::permit, 15, {on(WfpField::ipRemotePort, std::uint16_t{53}),
                                              on(WfpField::ipLocalInterface, kTunnelIndex7)}},
       "connect", "nfproto==ipv4 th.dport==53 oif==7 accept"},
      {"loopback DNS on IPv6",
       {"lo", kV6, WfpAction::permit, 15, {on(WfpField::ipRemotePort, std::uint16_t{53}),
                                            {WfpField::flags, WfpMatch::flagsAllSet, kWfpConditionFlagIsLoopback}}},
       "connect", "nfproto==ipv6 th.dport==53 oifname==lo accept"},
      {"a block without conditions", {"block", kV6, WfpAction::block, 1, {}}, "connect", "nfproto==ipv6 jump"},
      {"addresses of one field are alternatives, masks become prefixes",
       {"local", kV4, WfpAction::permit, 12, {on(WfpField::ipRemoteAddress, WfpV4AddrMask{0x0A000000, 0xFF000000}),
                                               on(WfpField::ipRemoteAddress, WfpV4AddrMask{0xAC100000, 0xFFF00000}),
                                               on(WfpField::ipRemoteAddress, WfpV4AddrMask{0xFFFFFFFF, 0xFFFFFFFF})}},
       "connect", "nfproto==ipv4 ip.daddr=={10.0.0.0/8,172.16.0.0/12,255.255.255.255} accept"},
      {"a node address, v4 and v6",
       {"node", kV4, WfpAction::permit, 12, {on(WfpField::ipRemoteAddress, std::uint32_t{0x0A4D0001})}},
       "connect", "nfproto==ipv4 ip.daddr==10.77.0.1 accept"},
      {"a v6 node", {"node6", kV6, WfpAction::permit, 12, {on(WfpField::ipRemoteAddress, nodeV6)}}, "connect",
       "nfproto==ipv6 ip6.daddr==2001:db8::1 accept"},
      {"a v6 prefix keeps only its network bits",
       {"ll", kV6, WfpAction::permit, 12, {on(WfpField::ipRemoteAddress, WfpV6AddrMask{{0xFE, 0xBF, 0xFF}, 10})}},
       "connect", "nfproto==ipv6 ip6.daddr==fe80::/10 accept"},
      {"the program's own application matches its socket mark",
       {"own", kV4, WfpAction::permit, 12, {on(WfpField::aleAppId, kRunner)}}, "connect",
       "nfproto==ipv4 mark==1263927297 accept"},
      {"inbound, the receiving socket's mark",
       {"own in", kInV4, WfpAction::permit, 12, {on(WfpField::aleAppId, kEngine)}}, "inbound",
       "nfproto==ipv4 socket.mark==1263927297 accept"},
      {"another program's application id can match nothing",
       {"browser", kV4, WfpAction::permit, 12, {on(WfpField::aleAppId, kBrowser)}}, "connect", "none"},
      {"one own program among the alternatives is enough",
       {"mixed", kV4, WfpAction::permit, 12, {on(WfpField::aleAppId, kBrowser), on(WfpField::aleAppId, kRunner),
                                               on(WfpField::aleAppId, kEngine)}},
       "connect", "nfproto==ipv4 mark==1263927297 accept"},
      {"DHCP: protocol and both ports, local port is the source on the way out",
       {"dhcp", kV4, WfpAction::permit, 12, {on(WfpField::ipProtocol, std::uint8_t{17}),
                                              on(WfpField::ipLocalPort, std::uint16_t{68}),
                                              on(WfpField::ipRemotePort, std::uint16_t{67})}},
       "connect", "nfproto==ipv4 l4proto==17 th.sport==68 th.dport==67 accept"},
      {"inbound: remote is the source, local the destination, the interface the input one",
       {"in", kInV6, WfpAction::block, 3, {on(WfpField::ipRemotePort, std::uint16_t{547}),
                                            on(WfpField::ipLocalPort, std::uint16_t{546}),
                                            on(WfpField::ipLocalInterface, kTunnelIndex7),
                                            on(WfpField::ipRemoteAddress, nodeV6)}},
       "inbound", "nfproto==ipv6 th.sport==547 th.dport==546 iif==7 ip6.saddr==2001:db8::1 drop"},
      {"the resolver's protocols, UDP or TCP", {"resolver", kV4, WfpAction::permit, 12, {
           on(WfpField::ipProtocol, std::uint8_t{17}), on(WfpField::ipProtocol, std::uint8_t{6}),
           on(WfpField::ipRemotePort, std::uint16_t{53})}},
       "connect", "nfproto==ipv4 l4proto=={17,6} th.dport==53 accept"},
  };
  const NftTable table;
  // The trace names the case in a failure message, since all cases share the same lines of checks.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // nftRule requires a filter that passed this check, so a failure ends the test instead of
    // going on to build the rule.
    ASSERT_EQ(nftCheckFilter(c.filter), 0u);
    const Json rule = nftRule(table, c.filter, programApp);
    EXPECT_EQ(ruleText(rule), c.rule);
    EXPECT_STREQ(nftChainOf(c.filter.layer), c.chain);
    // A null rule has no members to look into.
    if (!rule.is_null()) {
      EXPECT_EQ(rule["table"], "korvelvpn");
      EXPECT_EQ(rule["chain"], c.chain);
      // The display name travels as the rule's comment, and chainOrder below relies on that to
      // tell which filter a rule came from.
      EXPECT_EQ(rule["comment"], c.filter.displayName);
    }
  }
}

TEST(NftRuleset, FiltersThisEngineCannotExpressAreRefused) {
  struct Case {
    const char* what;
    WfpFilter filter;
    std::uint32_t result;
  };
  // Each filter breaks one rule, so the code returned can be tied to it. The mask 0xFF00FF00 has
  // zeros between its ones, so no prefix length can describe it. A weight of 16 is the first past
  // the upper end of the range. The flags case is refused because the engine can express the
  // loopback flag only.
  const std::vector<Case> cases = {
      {"flags other than loopback",
       {"f", kV4, WfpAction::block, 1, {{WfpField::flags, WfpMatch::flagsAllSet, std::uint32_t{0x2}}}},
       code(Win32Error::notSupported)},
      {"a mask with a hole",
       {"m", kV4, WfpAction::permit, 1, {on(WfpField::ipRemoteAddress, WfpV4AddrMask{0, 0xFF00FF00})}},
       code(Win32Error::fwpInvalidNetMask)},
      {"a weight past 15", {"w", kV4, WfpAction::permit, 16, {}}, code(Win32Error::fwpInvalidWeight)},
      {"a v6 address on a v4 layer", {"v", kV4, WfpAction::permit, 1, {on(WfpField::ipRemoteAddress, WfpV6Address{})}},
       code(Win32Error::fwpTypeMismatch)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(nftCheckFilter(c.filter), c.result);
  }
}

// The chain's rules after its two pass rules, as "name:verdict".
std::vector<std::string> chainOrder(const Json& batch, const std::string& chain) {
  std::vector<std::string> out;
  for (const auto& command : batch["nftables"]) {
    // A batch also holds commands that delete the table and add chains, and these are passed over.
    if (!command.contains("add") || !command["add"].contains("rule")) continue;
    const auto& rule = command["add"]["rule"];
    // The pass rules at the head of a chain carry no comment, which is how they are left out here.
    if (rule["chain"] != chain || !rule.contains("comment")) continue;
    // The verdict is the last expression of a rule, after its matches. A filter without conditions
    // still has the match on the address family before it.
    out.push_back(rule["comment"].get<std::string>() + ":" + rule["expr"].back().begin().key());
  }
  return out;
}

// For the connect chain the weights give 15 (filters 3 and 7, in the order added), 14 (the block
// 4, then the permit 6), 12 (filter 2) and 1 (filter 1). Filter 9 names another program, so it
// gets no rule and is missing from the expected list. Filters 5 and 8 are on a receive layer and
// form the inbound chain by themselves.
TEST(NftRuleset, TheTableOrdersRulesAsTheDefaultSublayerArbitrates) {
  // The DNS limit (permits 15, block 14) and the hold (permits 12, block 1) at once, added
  // in an order that is none of the arbitration's; equal weights keep the order added,
  // but a block goes before a permit of its weight.
  const std::vector<WfpActiveFilter> filters = {
      {1, {"hold block", kV4, WfpAction::block, 1, {}}},
      {2, {"hold node", kV4, WfpAction::permit, 12, {on(WfpField::ipRemoteAddress, std::uint32_t{0x0A4D0001})}}},
      {3, {"dns tunnel", kV4, WfpAction::permit, 15, {on(WfpField::ipRemotePort, std::uint16_t{53})}}},
      {4, {"dns block", kV4, WfpAction::block, 14, {on(WfpField::ipRemotePort, std::uint16_t{53})}}},
      {5, {"hold in", kInV4, WfpAction::permit, 12, {on(WfpField::ipRemoteAddress, std::uint32_t{0x0A4D0001})}}},
      {6, {"same weight permit", kV4, WfpAction::permit, 14, {on(WfpField::ipRemotePort, std::uint16_t{80})}}},
      {7, {"dns loopback", kV4, WfpAction::permit, 15,
           {{WfpField::flags, WfpMatch::flagsAllSet, kWfpConditionFlagIsLoopback}}}},
      {8, {"hold in block", kInV4, WfpAction::block, 1, {}}},
      {9, {"browser", kV4, WfpAction::permit, 12, {on(WfpField::aleAppId, kBrowser)}}},
  };
  // A name other than the default shows that the batch takes it from the table passed in; the last
  // check of this test looks for it in a chain.
  const Json batch = nftTableBatch(NftTable{.name = "korveltest"}, filters, programApp);
  EXPECT_EQ(chainOrder(batch, "connect"),
            (std::vector<std::string>{"dns tunnel:accept", "dns loopback:accept", "dns block:jump",
                                      "same weight permit:accept", "hold node:accept", "hold block:jump"}));
  // An inbound block ends in drop where an outbound one ends in jump, so the same helper also
  // shows the difference in verdict.
  EXPECT_EQ(chainOrder(batch, "inbound"), (std::vector<std::string>{"hold in:accept", "hold in block:drop"}));

  // One transaction: the old table goes and the new one comes in the same batch.
  const auto& commands = batch["nftables"];
  // Guards the fixed indexes below, the highest of which is 4.
  ASSERT_GE(commands.size(), 5u);
  // The deletion must come before the chains at 3 and 4, or it would take away what the batch had
  // just built.
  EXPECT_TRUE(commands[1].contains("delete"));
  EXPECT_EQ(commands[4]["add"]["chain"]["hook"], "input");
  EXPECT_EQ(commands[3]["add"]["chain"]["hook"], "output");
  EXPECT_EQ(commands[3]["add"]["chain"]["table"], "korveltest");
}

TEST(NftRuleset, NoFiltersRemoveTheTable) {
  const Json batch = nftTableBatch(NftTable{}, {}, programApp);
  // Exactly two commands, the second being the deletion: no chain or rule follows, so no empty
  // table is left behind.
  ASSERT_EQ(batch["nftables"].size(), 2u);
  EXPECT_EQ(batch["nftables"][1]["delete"]["table"]["name"], "korvelvpn");
}

}  // namespace
}  // namespace korvel::platform::win
