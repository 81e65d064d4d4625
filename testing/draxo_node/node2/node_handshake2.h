#pragma once

// The node's half of a protocol 2 carrier handshake: reading the client's hello, choosing
// the session's settings from it and the node settings, and checking that a joining
// carrier's hello fits the session it names.

#include "lib/crypto/bytes.h"
#include "lib/runtime/result.h"
#include "native/draxo/core/draxo2/handshake/hello.h"
#include "native/draxo/core/draxo2/handshake/settings.h"
#include "testing/draxo_node/node/node_settings.h"

#include <cstdint>
#include <string>

namespace korvel::testing::draxo_node {

// The hello in a fHello body, read strictly and checked (hello::validate); every failure
// is the protocol error.
runtime::Result<core::draxo2::hello> readHello(crypto::ByteView body);

// The settings the node answers a session's first carrier with: the offered features the
// node serves (in the offer's order), every limit the smaller of the offer's and the
// node's cap, the node's idle times (within their bounds), and no grace: a session ends
// with its last carrier.
core::draxo2::settings chooseSettings(const core::draxo2::hello& h, const NodeSettings& node);

// True when a joining carrier's hello fits the session's settings: same generation, and
// every feature and limit of the session within what the hello offers.
bool joinFits(const core::draxo2::hello& h, const core::draxo2::settings& session);

// The settings as the compact JSON body of fSettings, keys in wire order.
std::string settingsJSON(const core::draxo2::settings& s);

}  // namespace korvel::testing::draxo_node
