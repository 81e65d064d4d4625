#pragma once

// One node process for every channel: the broker listens on a unix socket, and each
// subsystem process that sshd starts hands its standard input and output to it
// (handStdioToBroker), so the broker reads and writes sshd's pipes itself. Sessions then
// outlive their channel, so a later channel (on the same SSH connection or another) can
// resume them.

#include "lib/runtime/error.h"

#include <string>

namespace korvel::testing::draxo_node {

// Serves the carrier every connection to `settingsPath`'s broker socket hands over with a
// session, reading the settings file afresh for each (so a test may change them between
// channels). Runs until the process is ended; answers why it could not listen.
runtime::Error runBroker(const std::string& settingsPath);

// A connected stream socket to the broker at `socketPath`; -1, with the reason written to
// standard error, when it cannot be reached.
int connectToBroker(const std::string& socketPath);

}  // namespace korvel::testing::draxo_node
