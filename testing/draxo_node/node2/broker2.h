#pragma once

// Where the "korvel-draxo2" command's carriers meet. sshd starts one process per carrier;
// with a broker each of them hands its standard input and output to the one process that
// keeps the sessions (handStdioToBroker), so the carriers of a session find each other
// there and the broker reads and writes sshd's pipes itself. Without a broker a carrier
// is served in its own process, and its session can have no other.

#include "lib/runtime/error.h"
#include "testing/draxo_node/node/node_settings.h"

#include <string>

namespace korvel::testing::draxo_node {

// The protocol 2 broker's socket, next to protocol 1's ("<broker socket>.draxo2"); empty
// without a broker.
std::string draxo2BrokerSocket(const NodeSettings& settings);

// Listens on the protocol 2 broker socket before it returns, then serves the carrier every
// connection to it hands over, on a thread of its own, reading the settings file afresh
// for each (so a test may change them between carriers). Answers why it could not listen.
runtime::Error startDraxo2Broker(const std::string& settingsPath);

// Serves the carrier on standard input and output in this process; answers the exit status.
int serveDraxo2Carrier(NodeSettings settings);

}  // namespace korvel::testing::draxo_node
