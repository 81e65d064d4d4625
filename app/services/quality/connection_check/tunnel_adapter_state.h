#pragma once

// TunnelAdapterState: whether the tunnel adapter has its IPv4 address and its DNS servers,
// as the runner's "adapterState" answer tells it. The connection check judges the adapter by
// it; the Draxo client reads the runner's answer into it.
//
//   TunnelAdapterState s = tunnelAdapterStateFrom(outcome.value());   // unknown unless known

#include <string_view>

#include "platform/toolkit/channels/encodable_value.h"

namespace korvel::app {

enum class TunnelAdapterState { unknown, noAddress, noDns, ready };

// The member name: "unknown", "noAddress", "noDns", "ready".
std::string_view toString(TunnelAdapterState state);

// {"known", "ipv4", "dns"}: unknown unless a map whose "known" is true and whose "ipv4" and
// "dns" are both truth values; then noAddress without IPv4, ready with DNS, noDns otherwise.
TunnelAdapterState tunnelAdapterStateFrom(const toolkit::channels::EncodableValue& answer);

}  // namespace korvel::app
