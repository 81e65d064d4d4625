#pragma once

// ConnectionStatus: the state of a tunnel as a driver reports it.

#include <string>
#include <string_view>

namespace korvel::app {

enum class ConnectionStatus { connecting, connected, disconnecting, disconnected, unknown };

// The member name: "connected", ...
std::string_view connectionStatusName(ConnectionStatus status);
// "ConnectionStatus." followed by the member name.
std::string toString(ConnectionStatus status);
// A runner's status answer: "connected", "connecting", "disconnecting" and "disconnected"
// are those states; any other text is unknown.
ConnectionStatus connectionStatusFromText(std::string_view text);

}  // namespace korvel::app
