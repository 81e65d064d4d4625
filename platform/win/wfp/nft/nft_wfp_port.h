#pragma once

// The filtering platform on Linux over nftables: the filters of this process's open
// sessions (and those closed non-dynamic sessions left) are the rules of one table of the
// program's own (nft_ruleset.h), and every change of what is in force replaces that table in
// one nftables transaction: an added filter outside a transaction, a commit, a close.
//
//   auto wfp = makeNftWfpPort({.programFile = "/opt/korvelvpn/korvel_vpn"});
//   if (!wfp) wfp = makeLinuxWfpPort();   // no nftables here, or not allowed to change it
//
// A dynamic session's rules go with its close and with the port's end (the program's clean
// exit). A program that is killed cannot remove its table; the next port made removes it
// before anything else, as the program's start-up clean-up. Filters of non-dynamic sessions
// stay in force after their close, until this port ends or the next start.
//
// Application ids: the id of a program file is wfpAppIdForPath of its path; the running
// program and every program in its folder or below it (the VPN engines of its "vpn"
// folder) count as the program's own, whose sockets carry the table's program mark.
//
// Safe from any thread.

#include <memory>
#include <string>

#include "platform/win/wfp/nft/nft_ruleset.h"
#include "platform/win/wfp/wfp_port.h"

namespace korvel::platform::win {

struct NftWfpSettings {
  NftTable table;
  // The running program's file; empty: /proc/self/exe.
  std::string programFile;
};

// None when this process may not change the ruleset (not root) or nftables does not answer.
std::unique_ptr<WfpPort> makeNftWfpPort(NftWfpSettings settings);

}  // namespace korvel::platform::win
