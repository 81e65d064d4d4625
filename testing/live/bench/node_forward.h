#pragma once

// OpenSSH's client logged in to the world's node with the node's sshd's own client key and
// one cipher, run inside the client namespace: forwarding its standard input and output to
// `destination` ("host:port", `ssh -W`), or with the forwarding options given (`-N -L ...`,
// `-D ...`) as one connection that stays up. The node's sshd allows forwarding only in a
// world made with nodeAllowsForwarding.

#include <string>
#include <vector>

#include "testing/world/world.h"

namespace korvel::testing::live {

std::vector<std::string> nodeForwardArgv(const world::World& world, const std::string& sshPath,
                                         const std::string& cipher, const std::string& destination);
std::vector<std::string> nodeSshArgv(const world::World& world, const std::string& sshPath, const std::string& cipher,
                                     const std::vector<std::string>& forwarding);

}  // namespace korvel::testing::live
