#pragma once

// BridgeLogSink: where a bridge module writes its lines of the bridge log ("vpn_bridge.log"
// in the vpn folder), one line a call, without the time prefix the log adds. The bridge log
// hands one out (BridgeLog::sink); the modules take it as an argument, so they need nothing
// else of the bridge.

#include <functional>
#include <string>

namespace korvel::runner {

using BridgeLogSink = std::function<void(const std::string& line)>;

}  // namespace korvel::runner
