#pragma once

// The node's answer to a client's offer: the limits it selects for the session.

#include "lib/runtime/result.h"
#include "native/draxo/core/wire/negotiation.h"
#include "testing/draxo_node/node/node_settings.h"

#include <string>

namespace korvel::testing::draxo_node {

// The features this node can serve; resume only when it keeps sessions.
bool nodeServesFeature(std::string_view name, bool resumable);

// The selection for `offer` (already checked as an offer): the offered features the node
// serves and its settings allow, in the offer's order; every limit the smaller of the
// offer's and the node's cap; the node's idle times; the given session id. Fails with
// FeatureUnsupported when a feature the client requires is not selected, and with the
// code of the selection's own check when the caps make it invalid.
runtime::Result<core::draxo::Limits> selectLimits(const core::draxo::Limits& offer, const NodeSettings& settings,
                                                  const std::string& sessionId, bool resumable);

}  // namespace korvel::testing::draxo_node
