#pragma once

// The command line of OpenSSH's client forwarding its standard input and output to
// `destination` ("host:port") through the test sshd with one cipher (`ssh -W`), as the
// benchmarks run it beside our own clients.

#include <string>
#include <vector>

#include "testing/sshd/sshd_peer.h"

namespace korvel::testing::sshd {

std::vector<std::string> openSshForwardArgv(const std::string& sshPath, const SshdPeer& peer,
                                            const std::string& cipher, const std::string& destination);

}  // namespace korvel::testing::sshd
