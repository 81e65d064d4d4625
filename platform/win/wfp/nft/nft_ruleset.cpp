/*
 * Translates filters in the Windows Filtering Platform's terms into commands of nftables' JSON
 * format; nothing is run here, the functions only build values. nftCheckFilter tells whether a
 * filter can be expressed, nftRule turns one filter into one rule, and nftTableBatch builds the
 * whole table anew from all active filters, in the order that gives them their precedence. A null
 * Json is the signal between these steps: valueOf returns it for a condition that cannot hold,
 * nftRule for a filter that can match nothing, and the batch leaves that filter out.
 */
#include "platform/win/wfp/nft/nft_ruleset.h"

#include <algorithm>
#include <bit>
#include <map>
#include <numeric>
#include <vector>

#include "lib/text/utf8.h"
#include "platform/toolkit/io/net/ip_address.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/iphelper/interface_identity.h"
#include "platform/win/wfp/wfp_filter_check.h"

namespace korvel::platform::win {

namespace {

using json::Json;
using toolkit::io::net::IpAddress;

// An inet table sees IPv4 and IPv6 alike, which is why nftRule starts each rule with a match on
// the family.
constexpr const char* kFamily = "inet";
constexpr const char* kConnectChain = "connect";
constexpr const char* kAcceptChain = "inbound";
constexpr const char* kRefuseChain = "refuse";
// nftables keeps at most 128 bytes of a rule's comment, its terminating zero included.
constexpr std::size_t kCommentLimit = 127;

bool outbound(WfpLayer layer) { return layer == WfpLayer::aleAuthConnectV4 || layer == WfpLayer::aleAuthConnectV6; }

Json meta(const char* key) { return {{"meta", {{"key", key}}}}; }
Json payload(const char* protocol, const char* field) {
  return {{"payload", {{"protocol", protocol}, {"field", field}}}};
}
Json match(Json left, Json right) {
  return {{"match", {{"op", "=="}, {"left", std::move(left)}, {"right", std::move(right)}}}};
}
// A verdict is an object with a null value, as in {"accept": null}.
Json verdict(const char* name) { return {{name, nullptr}}; }

std::string v4Text(std::uint32_t hostOrder) {
  return IpAddress::v4(static_cast<std::uint8_t>(hostOrder >> 24), static_cast<std::uint8_t>(hostOrder >> 16),
                       static_cast<std::uint8_t>(hostOrder >> 8), static_cast<std::uint8_t>(hostOrder))
      .toString();
}

// Counting the ones gives the length only for a mask whose ones are all leading: 0xFFFFFF00 gives
// 24.
int prefixLength(std::uint32_t mask) { return std::popcount(mask); }

Json prefix(std::string address, int length) { return {{"prefix", {{"addr", std::move(address)}, {"len", length}}}}; }

// The right-hand value of one remote-address condition.
Json addressValue(const WfpValue& value) {
  if (const auto* v4 = std::get_if<std::uint32_t>(&value)) return v4Text(*v4);
  if (const auto* masked = std::get_if<WfpV4AddrMask>(&value)) {
    const int length = prefixLength(masked->mask);
    return length == 32 ? Json(v4Text(masked->address)) : prefix(v4Text(masked->address & masked->mask), length);
  }
  if (const auto* v6 = std::get_if<WfpV6Address>(&value)) return IpAddress::v6(*v6).toString();
  // The last of the accepted kinds; std::get throws if the value holds anything else.
  const auto& masked = std::get<WfpV6AddrMask>(value);
  WfpV6Address network = masked.address;
  // Clears every bit from the prefix length on, counted from the top of each byte. With length 61
  // the first is bit 61: byte 7, mask 0x80 >> 5 = 0x04.
  for (std::size_t bit = masked.prefixLength; bit < 128; ++bit) {
    network[bit / 8] = static_cast<std::uint8_t>(network[bit / 8] & ~(0x80u >> (bit % 8)));
  }
  const std::string text = IpAddress::v6(network).toString();
  return masked.prefixLength == 128 ? Json(text) : prefix(text, masked.prefixLength);
}

// The left-hand side of a field's match in the layer's direction.
Json fieldOf(WfpField field, WfpLayer layer) {
  // Remote and local become destination and source by direction: the remote port is the
  // destination port of a packet going out and the source port of one coming in. "th" reads the
  // ports from the transport header, whichever protocol it is.
  const bool out = outbound(layer);
  switch (field) {
    case WfpField::ipRemotePort:
      return payload("th", out ? "dport" : "sport");
    case WfpField::ipLocalPort:
      return payload("th", out ? "sport" : "dport");
    case WfpField::ipProtocol:
      return meta("l4proto");
    case WfpField::ipLocalInterface:
      return meta(out ? "oif" : "iif");
    case WfpField::flags:
      return meta(out ? "oifname" : "iifname");
    case WfpField::aleAppId:
      // A packet going out carries the mark of the socket that sent it; one coming in does not, so
      // there the mark is read from the local socket it belongs to.
      return out ? meta("mark") : Json{{"socket", {{"key", "mark"}}}};
    case WfpField::ipRemoteAddress:
      return payload(isIpv6Layer(layer) ? "ip6" : "ip", out ? "daddr" : "saddr");
  }
  return nullptr;
}

// The right-hand value of one condition; null when the condition can never hold here.
Json valueOf(const NftTable& table, const WfpCondition& condition, const NftProgramApp& programApp) {
  // Each case reads the type that belongs to its field, and std::get throws on another. The values
  // must fit the left-hand sides of fieldOf: an index for oif and iif, a name for oifname and
  // iifname.
  switch (condition.field) {
    case WfpField::ipRemotePort:
    case WfpField::ipLocalPort:
      return std::get<std::uint16_t>(condition.value);
    case WfpField::ipProtocol:
      return std::get<std::uint8_t>(condition.value);
    case WfpField::ipLocalInterface:
      return luidNetIndex(std::get<InterfaceLuid>(condition.value));
    case WfpField::flags:
      // The flag's value is not read here; nftCheckFilter lets only the loopback flag through.
      return "lo";
    case WfpField::aleAppId:
      // An application can be told apart only by the program's socket mark, so any other
      // application id gives null, as does an empty programApp.
      if (programApp && programApp(std::get<WfpAppId>(condition.value))) return table.programMark;
      return nullptr;
    case WfpField::ipRemoteAddress:
      return addressValue(condition.value);
  }
  return nullptr;
}

// With the policy "accept", a packet that no rule matches passes; blocking everything takes a
// filter of its own.
Json chain(const NftTable& table, const char* name, const char* hook) {
  return {{"add",
           {{"chain",
             {{"family", kFamily},
              {"table", table.name},
              {"name", name},
              {"type", "filter"},
              {"hook", hook},
              {"prio", 0},
              {"policy", "accept"}}}}}};
}

// Where the connect chain's blocks go, so that the sender learns at once, as a blocked
// connect fails: a TCP connect gets a reset (a refusal during the connect call itself,
// where an unreachable answer would only count as a soft error), anything else the
// administratively-prohibited answer; the send itself is refused with EPERM.
Json refuseChain(const NftTable& table) {
  // Without a hook no packet enters this chain by itself, only through a jump from a rule.
  return {{"add", {{"chain", {{"family", kFamily}, {"table", table.name}, {"name", kRefuseChain}}}}}};
}

Json rule(const NftTable& table, const char* chainName, Json expr, std::string_view comment = {}) {
  Json body{{"family", kFamily}, {"table", table.name}, {"chain", chainName}, {"expr", std::move(expr)}};
  // The cut falls between characters, never inside a UTF-8 sequence; an empty comment leaves the
  // key out.
  if (!comment.empty()) body["comment"] = std::string(text::utf8PrefixWithin(comment, kCommentLimit));
  return body;
}

Json addTable(const NftTable& table) { return {{"add", {{"table", {{"family", kFamily}, {"name", table.name}}}}}}; }
Json deleteTable(const NftTable& table) {
  return {{"delete", {{"table", {{"family", kFamily}, {"name", table.name}}}}}};
}

void addRule(const NftTable& table, const char* chainName, Json expr, Json& commands) {
  commands.push_back({{"add", {{"rule", rule(table, chainName, std::move(expr))}}}});
}

// What every chain passes before its filters: replies of tracked connections and IPv6
// neighbour discovery.
void addPassRules(const NftTable& table, const char* chainName, Json& commands) {
  // Filters judge the side that opens a connection. Without this rule, a filter blocking
  // everything outbound would also stop the answers of an accepted inbound connection.
  addRule(table, chainName, Json::array({match({{"ct", {{"key", "direction"}}}}, "reply"), verdict("accept")}),
          commands);
  const Json discovery{
      {"set", Json::array({"nd-router-solicit", "nd-router-advert", "nd-neighbor-solicit", "nd-neighbor-advert"})}};
  // Without neighbour discovery, a filter blocking all IPv6 would also keep the machine from
  // finding its router and neighbours, and permitted traffic would fail with it.
  addRule(table, chainName, Json::array({match(payload("icmpv6", "type"), discovery), verdict("accept")}), commands);
}

void addRefuseRules(const NftTable& table, Json& commands) {
  commands.push_back(refuseChain(table));
  // The TCP rule must come first, as the next one has no condition and takes whatever reaches it.
  // "icmpx" covers both families in an inet table.
  addRule(table, kRefuseChain, Json::array({match(meta("l4proto"), "tcp"), {{"reject", {{"type", "tcp reset"}}}}}),
          commands);
  addRule(table, kRefuseChain, Json::array({{{"reject", {{"type", "icmpx"}, {"expr", "admin-prohibited"}}}}}),
          commands);
}

}  // namespace

// Returns 0 or a Win32 error code. The flags must equal the loopback flag exactly; a combination
// with other flags is refused, since valueOf could not express it.
std::uint32_t nftCheckFilter(const WfpFilter& filter) {
  if (const auto result = checkWfpFilter(filter); result != 0) return result;
  for (const auto& condition : filter.conditions) {
    if (condition.field == WfpField::flags && std::get<std::uint32_t>(condition.value) != kWfpConditionFlagIsLoopback) {
      return code(Win32Error::notSupported);
    }
  }
  return 0;
}

const char* nftChainOf(WfpLayer layer) { return outbound(layer) ? kConnectChain : kAcceptChain; }

// Values of one field are joined by "or", different fields by "and". Returns null when some field
// has no value that can hold, because the rule could then match no packet.
Json nftRule(const NftTable& table, const WfpFilter& filter, const NftProgramApp& programApp) {
  Json expr = Json::array();
  expr.push_back(match(meta("nfproto"), isIpv6Layer(filter.layer) ? "ipv6" : "ipv4"));
  // Conditions on one field are alternatives: one value, or a set of them.
  std::map<WfpField, std::vector<Json>> byField;
  std::vector<WfpField> order;
  for (const auto& condition : filter.conditions) {
    Json value = valueOf(table, condition, programApp);
    auto& values = byField[condition.field];
    // The order of first mention is kept apart because the map sorts by field. The search is
    // needed as well as the empty check: a field whose first value was null is still empty at its
    // second condition, but already listed.
    if (values.empty() && std::find(order.begin(), order.end(), condition.field) == order.end()) {
      order.push_back(condition.field);
    }
    // A null value is dropped while its field stays listed. Dropping the field too would remove
    // the condition and let the rule match more than the filter says.
    if (!value.is_null() && std::find(values.begin(), values.end(), value) == values.end()) {
      values.push_back(std::move(value));
    }
  }
  for (const auto field : order) {
    auto& values = byField[field];
    if (values.empty()) return nullptr;  // no alternative can hold
    // Ports 53 and 853 become {"set": [53, 853]}; a single value stands alone.
    Json right = values.size() == 1 ? std::move(values.front()) : Json{{"set", values}};
    expr.push_back(match(fieldOf(field, filter.layer), std::move(right)));
  }
  if (filter.action == WfpAction::permit) {
    expr.push_back(verdict("accept"));
  } else if (outbound(filter.layer)) {
    // Outbound blocks jump to the chain that answers the sender; inbound ones drop the packet
    // without an answer.
    expr.push_back({{"jump", {{"target", kRefuseChain}}}});
  } else {
    expr.push_back(verdict("drop"));
  }
  return rule(table, nftChainOf(filter.layer), std::move(expr), filter.displayName);
}

Json nftTableBatch(const NftTable& table, std::span<const WfpActiveFilter> filters, const NftProgramApp& programApp) {
  // Without filters the table goes altogether, and its pass rules with it.
  if (filters.empty()) return nftRemoveBatch(table);
  // Deleting a table that does not exist would fail the batch, so it is added first; the second
  // add then starts from an empty table, whatever was there before.
  Json commands = Json::array({addTable(table), deleteTable(table), addTable(table),
                               chain(table, kConnectChain, "output"), chain(table, kAcceptChain, "input")});
  addRefuseRules(table, commands);
  addPassRules(table, kConnectChain, commands);
  addPassRules(table, kAcceptChain, commands);
  std::vector<std::size_t> ranked(filters.size());
  std::iota(ranked.begin(), ranked.end(), std::size_t{0});
  // The first verdict reached ends the chain, so the order of rules is the precedence: higher
  // weight first, block before permit at equal weight, otherwise the given order. Permit 10,
  // permit 12, block 10 are ranked 1, 2, 0.
  std::stable_sort(ranked.begin(), ranked.end(), [&](std::size_t a, std::size_t b) {
    const auto& left = filters[a].filter;
    const auto& right = filters[b].filter;
    if (left.weight != right.weight) return left.weight > right.weight;
    return left.action == WfpAction::block && right.action == WfpAction::permit;
  });
  for (const auto index : ranked) {
    Json body = nftRule(table, filters[index].filter, programApp);
    if (!body.is_null()) commands.push_back({{"add", {{"rule", std::move(body)}}}});
  }
  // nft applies one batch as one transaction, so replacing the table leaves no moment without
  // rules, and a failing command leaves the old table in force.
  return {{"nftables", std::move(commands)}};
}

Json nftRemoveBatch(const NftTable& table) {
  // The add makes the removal succeed also when there is no table.
  return {{"nftables", Json::array({addTable(table), deleteTable(table)})}};
}

}  // namespace korvel::platform::win
