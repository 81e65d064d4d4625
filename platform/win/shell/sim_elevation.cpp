#include "platform/win/shell/sim_elevation.h"

#include "platform/win/errors/win32_error.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win {
namespace sim {

void SimElevation::answerWith(ElevatedStart result) {
  std::lock_guard lock(_mutex);
  _result = result;
}

std::vector<ElevatedLaunch> SimElevation::launches() const {
  std::lock_guard lock(_mutex);
  return _launches;
}

ElevatedStart SimElevation::runElevated(const std::u16string& file, const std::u16string& parameters) {
  std::lock_guard lock(_mutex);
  _launches.push_back({file, parameters});
  return _result;
}

}  // namespace sim

namespace {

class SimElevationPort final : public ElevationPort {
 public:
  explicit SimElevationPort(sim::SimElevation& elevation) : _elevation(elevation) {}
  ElevatedStart runElevated(const std::u16string& file, const std::u16string& parameters) override {
    return _elevation.runElevated(file, parameters);
  }

 private:
  sim::SimElevation& _elevation;
};

class UnsupportedElevationPort final : public ElevationPort {
 public:
  ElevatedStart runElevated(const std::u16string&, const std::u16string&) override {
    return {.started = false, .lastError = code(Win32Error::notSupported)};
  }
};

}  // namespace

std::unique_ptr<ElevationPort> makeSimElevationPort(sim::SimHost& host) {
  return std::make_unique<SimElevationPort>(host.facet<sim::SimElevation>());
}

std::unique_ptr<ElevationPort> makeUnsupportedElevationPort() { return std::make_unique<UnsupportedElevationPort>(); }

}  // namespace korvel::platform::win
