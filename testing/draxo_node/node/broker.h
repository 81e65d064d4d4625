#pragma once

// One node process for every channel: the broker listens on a unix socket, and each
// subsystem process that sshd starts only relays its channel's bytes to it. Sessions then
// outlive their channel, so a later channel (on the same SSH connection or another) can
// resume them.

#include "lib/runtime/error.h"

#include <string>

namespace korvel::testing::draxo_node {

// Serves every connection to `settingsPath`'s broker socket with a session, reading the
// settings file afresh for each (so a test may change them between channels). Runs until
// the process is ended; answers why it could not listen.
runtime::Error runBroker(const std::string& settingsPath);

// A connected stream socket to the broker at `socketPath`; -1, with the reason written to
// standard error, when it cannot be reached.
int connectToBroker(const std::string& socketPath);

// Copies standard input to the broker socket and the socket's bytes to standard output
// until either side ends; answers the process's exit status.
int relayToBroker(const std::string& socketPath);

}  // namespace korvel::testing::draxo_node
