#pragma once

// The filter model as nftables rules: the JSON batches (libnftables' JSON input) that put
// the filters in force as the one table of the program, and that take the table away. Each
// batch is one nftables transaction: it applies whole or not at all.
//
//   NftTable table;   // "korvelvpn", netif::kProgramSocketMark
//   json::Json batch = nftTableBatch(table, inForce, [&](const WfpAppId& id) { return ours(id); });
//   json::Json gone = nftRemoveBatch(table);
//
// The table has two base chains: "connect" on the output hook holds the filters of the two
// connect layers, "inbound" on the input hook those of the receive/accept layers. Every
// filter lies in the one default sublayer, so a chain orders its rules as the filtering
// platform arbitrates there: the higher weight first; at equal weight a block before a
// permit; then in the order added. A permit accepts (the packet goes on to the system's
// other tables). An inbound block drops; an outbound one goes to the chain "refuse", which
// answers the sender at once, as a blocked connect fails (a TCP connect is reset, any other
// send is refused with EPERM). What no rule matches passes, the layers' default.
//
// The layers authorise new connections, not the packets of an authorised one, so each chain
// first passes the reply direction of a tracked connection (replies to what the other chain
// let out or in), and IPv6 neighbour discovery, which the platform does not filter either.
// The original direction of a connection is judged packet by packet: a connection that a
// rule blocks stops at once, also one opened before the rule.
//
// Conditions: remote and local ports are the transport header's ports of the direction;
// the local interface is the LUID's interface index (oif, iif); the loopback flag is the
// interface "lo"; an address with a mask is a prefix. Linux cannot match a program's path,
// so an application id of one of the program's own programs (the runner and its VPN
// engines, whose sockets carry `programMark`) matches that mark: the packet's mark on the
// way out, the receiving socket's mark on the way in. A filter whose only application ids
// are of other programs can match nothing here and gets no rule.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "lib/json/json.h"
#include "lib/netif/program_socket_mark.h"
#include "platform/win/wfp/wfp_evaluator.h"

namespace korvel::platform::win {

struct NftTable {
  std::string name = "korvelvpn";  // of the inet family
  std::uint32_t programMark = netif::kProgramSocketMark;
};

// Whether an application id belongs to one of the program's own programs.
using NftProgramApp = std::function<bool(const WfpAppId&)>;

// The engine's checks (checkWfpFilter), and what this engine cannot express: a flags
// condition on anything but the loopback flag answers Win32Error::notSupported.
std::uint32_t nftCheckFilter(const WfpFilter& filter);

// The rule of one filter in its chain ("connect" or "inbound"), as the "rule" object of an
// "add" command; a null value when the filter can match nothing here. The filter must have
// passed nftCheckFilter.
json::Json nftRule(const NftTable& table, const WfpFilter& filter, const NftProgramApp& programApp);

// The chain a filter's rule goes to.
const char* nftChainOf(WfpLayer layer);

// Replaces the table with one holding exactly the rules of these filters, in the arbitration
// order; with no filters it removes the table instead.
json::Json nftTableBatch(const NftTable& table, std::span<const WfpActiveFilter> filters,
                         const NftProgramApp& programApp);

// Removes the table; no error when it is not there.
json::Json nftRemoveBatch(const NftTable& table);

}  // namespace korvel::platform::win
