#pragma once

// The server an OpenVPN profile connects to, as the bridge reads it to keep that server
// reachable outside the tunnel: the host of the first "remote " directive.
//
//   ReadOpenVpnRemoteHost("# remote old.example\n  remote vpn.example 1194 udp\n") == "vpn.example"
//   ReadOpenVpnRemoteHost("remote\tvpn.example\n") == ""     // only "remote" and one blank count
//
// Lines are split at line feeds; leading blanks and tabs are skipped; a line that is then
// empty or starts with "#" or ";" is a comment. The host runs from the first character after
// the directive's blanks and tabs to the next blank, tab, CR or line feed; the port and
// protocol are not read. Empty when no line counts.

#include <string>
#include <string_view>

namespace korvel::runner::openvpn {

std::string ReadOpenVpnRemoteHost(std::string_view profile);

}  // namespace korvel::runner::openvpn
