#pragma once

// The debugger output (OutputDebugString): text for an attached debugger or a system-wide
// listener, written whether or not one listens.
//
//   auto debug = makeSimDebugOutputPort(host);
//   debug->write("KorvelVPN reconnect hold: armed\n");
//   host.facet<sim::SimDebugOutput>().lines();     // {"KorvelVPN reconnect hold: armed"}
//
// Linux has no debugger output: the Linux program writes the text to its standard error.

#include <memory>
#include <string_view>

namespace korvel::platform::win {

namespace sim {
class SimHost;
}

class DebugOutputPort {
 public:
  virtual ~DebugOutputPort() = default;
  // The text as given, line feeds included. Safe from any thread.
  virtual void write(std::string_view text) = 0;
};

// Into the host's SimDebugOutput facet (sim_debug_output.h).
std::unique_ptr<DebugOutputPort> makeSimDebugOutputPort(sim::SimHost& host);
std::unique_ptr<DebugOutputPort> makeLinuxDebugOutputPort();

}  // namespace korvel::platform::win
