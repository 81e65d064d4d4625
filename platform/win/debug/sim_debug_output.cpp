/*
 * Collects debugger text in memory for tests, cut into lines. The port only forwards to the host's
 * SimDebugOutput facet, so ports made for one host add to the same lines, and an unfinished line
 * is carried from one write to the next.
 */
#include "platform/win/debug/sim_debug_output.h"

#include "platform/win/debug/debug_output_port.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win::sim {

void SimDebugOutput::write(std::string_view text) {
  std::lock_guard lock(_mutex);
  for (const char c : text) {
    if (c == '\n') {
      // A moved-from string has an unspecified value, hence the clear() before the next line
      // begins.
      _lines.push_back(std::move(_partial));
      _partial.clear();
    } else {
      _partial.push_back(c);
    }
  }
}

std::vector<std::string> SimDebugOutput::lines() const {
  std::lock_guard lock(_mutex);
  return _lines;
}

void SimDebugOutput::clear() {
  std::lock_guard lock(_mutex);
  _lines.clear();
  // The unfinished line goes too, or it would lead the next text.
  _partial.clear();
}

namespace {

class SimDebugOutputPort final : public DebugOutputPort {
 public:
  explicit SimDebugOutputPort(SimDebugOutput& output) : _output(output) {}
  void write(std::string_view text) override { _output.write(text); }

 private:
  SimDebugOutput& _output;
};

}  // namespace

}  // namespace korvel::platform::win::sim

namespace korvel::platform::win {

std::unique_ptr<DebugOutputPort> makeSimDebugOutputPort(sim::SimHost& host) {
  return std::make_unique<sim::SimDebugOutputPort>(host.facet<sim::SimDebugOutput>());
}

}  // namespace korvel::platform::win
