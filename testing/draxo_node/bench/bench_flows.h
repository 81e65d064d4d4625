#pragma once

// What the tunnel bench clients share, whichever protocol carries their flows: the SSH
// settings from the files the bench hands them, and the copy of standard input into open
// TCP flows to a counting destination, optionally with small round trips timed over one
// more flow to an echo destination while the bulk flows run.

#include "lib/runtime/conn.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"
#include "testing/draxo_node/bench/bench_peers.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace korvel::testing::draxo_node::bench {

// The bytes read from standard input at a time and handed to one flow.
inline constexpr std::size_t kInputChunk = 256 * 1024;

// `ADDRESS USER SEED_FILE HOST_KEY_FILE` as the SSH settings of the node's sshd: the
// device key from the 32-byte hex seed, the host key the only one accepted.
runtime::Result<core::draxo::SSHConfig> benchSSHConfig(const std::string& address, const std::string& user,
                                                       const std::string& seedFile, const std::string& hostKeyFile);

// Copies standard input into `flows` (each chunk to whichever flow is free), half-closes
// each flow at the end and reads the count its destination answers. When `echo` is set,
// one-byte requests go over it one at a time while the bulk flows run, and the round trips
// (microseconds) go to `rttFile` as "SAMPLES P50 P99". Prints the sum of the counts on
// standard output; answers the exit status (0, or 1 with the reason on standard error).
asio::awaitable<int> carryInput(runtime::Runtime* rt, std::vector<std::shared_ptr<runtime::Conn>> flows,
                                std::shared_ptr<runtime::Conn> echo, std::string rttFile);

// A failure on standard error, prefixed with the program's name.
void complain(const std::string& program, const std::string& what, const std::string& why);

}  // namespace korvel::testing::draxo_node::bench
