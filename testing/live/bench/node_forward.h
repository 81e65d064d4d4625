#pragma once

// OpenSSH's client forwarding its standard input and output to `destination`
// ("host:port") through the world's node (`ssh -W`), logged in with the node's sshd's own
// client key, with one cipher; run inside the client namespace. The node's sshd allows it
// only in a world made with nodeAllowsForwarding.

#include <string>
#include <vector>

#include "testing/world/world.h"

namespace korvel::testing::live {

std::vector<std::string> nodeForwardArgv(const world::World& world, const std::string& sshPath,
                                         const std::string& cipher, const std::string& destination);

}  // namespace korvel::testing::live
