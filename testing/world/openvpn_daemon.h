#pragma once

// Debian's openvpn run by the world and its tests in one of the world's namespaces: started
// with its log in a file, and handed back once the log says the tunnel is up.
//
//   auto server = startOpenVpn(provider, {"--config", file, "--log", log}, log, 20s, "the OpenVPN server");

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "lib/runtime/result.h"
#include "testing/netns/network_namespace.h"
#include "testing/world/namespace_daemon.h"

namespace korvel::testing::world {

inline constexpr const char* kOpenVpnProgram = "/usr/sbin/openvpn";

// The first MiB of a file openvpn wrote (its log, which never grows past that while starting, or
// a key it made); empty when unread.
std::string readOpenVpnFile(const std::string& path);

// openvpn with `arguments`, once `log` holds "Initialization Sequence Completed"; fails,
// naming `what` and quoting the log, when it ends first or `limit` passes.
runtime::Result<std::unique_ptr<NamespaceDaemon>> startOpenVpn(const netns::NetworkNamespace& ns,
                                                               const std::vector<std::string>& arguments,
                                                               const std::string& log, std::chrono::seconds limit,
                                                               const std::string& what);

}  // namespace korvel::testing::world
