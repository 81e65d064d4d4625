#pragma once

// BridgeLogSink: writes one line to the bridge log ("vpn_bridge.log" in the vpn folder);
// the network policy modules report through it.

#include <functional>
#include <string>

namespace korvel::runner::routes {

using BridgeLogSink = std::function<void(const std::string& line)>;

}  // namespace korvel::runner::routes
