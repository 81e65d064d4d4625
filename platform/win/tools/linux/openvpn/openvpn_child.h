#pragma once

// Debian's openvpn as the child of the openvpn.exe stand-in. The runner ends a tool by
// SIGKILL to the tool's process group (its job); openvpn must still take its routes and
// addresses down. So it runs in a process group of its own, asks for SIGTERM when the
// stand-in goes (PR_SET_PDEATHSIG), and a SIGTERM or SIGINT the stand-in gets is passed on.
//
// The DNS the server pushes is set as the Windows openvpn sets its adapter's: openvpn gets a
// management socket in a folder only this program may enter ("--management <socket> unix
// --management-hold --management-up-down"), the stand-in releases its hold and reads the
// environment of each tunnel up and down from there, and puts the pushed servers and
// domains in force on the device (pushed_dns.h, tunnel_dns.h) while the tunnel is up. No
// script runs: the script level stays 1. Before openvpn starts, DNS a crashed run left in
// place is put back; after it ended, the earlier DNS.
//
//   return runOpenVpn(paths.openvpn, *arguments, "KorvelVPN-OVPN");   // openvpn's exit code

#include <string>
#include <vector>

namespace korvel::platform::win::tools {

// openvpn's exit code; 128 plus the signal's number when a signal ended it; 1 when it could
// not be started (with the reason on stderr).
int runOpenVpn(const std::string& program, const std::vector<std::string>& arguments, const std::string& device);

}  // namespace korvel::platform::win::tools
