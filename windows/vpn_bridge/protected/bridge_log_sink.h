#pragma once

// Where the protected storage and the child-process helpers write their bridge log lines
// (one line a call, without the time prefix the bridge log adds).

#include <functional>
#include <string>

namespace korvel::runner {

using BridgeLogSink = std::function<void(const std::string& line)>;

}  // namespace korvel::runner
