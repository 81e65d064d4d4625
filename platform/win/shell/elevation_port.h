#pragma once

// Starting a program with elevation through the shell ("runas": the system shows its
// elevation prompt), without waiting for the program and without a handle to it.
//
//   auto elevation = makeSimElevationPort(host);
//   auto start = elevation->runElevated(u"C:\\Temp\\setup.exe", u"/S");
//   if (!start.started) ... start.lastError;   // 1223 (Win32Error::cancelled): the prompt was refused
//
// The call completes before it returns (the shell's synchronous flag): the result is the
// shell's own, never "pending". The sim records the calls; the Linux program starts the file
// as the user's own process (windows/host/window/linux_elevation_port.h).

#include <cstdint>
#include <memory>
#include <string>

namespace korvel::platform::win {

namespace sim {
class SimHost;
}

struct ElevatedStart {
  bool started = false;
  // When not started: the thread's last Win32 error after the failed call; it may be 0
  // when the shell set none.
  std::uint32_t lastError = 0;

  friend bool operator==(const ElevatedStart&, const ElevatedStart&) = default;
};

class ElevationPort {
 public:
  virtual ~ElevationPort() = default;

  // Starts `file` elevated, in a normal window, with `parameters` (empty: none) and no
  // working folder.
  virtual ElevatedStart runElevated(const std::u16string& file, const std::u16string& parameters) = 0;
};

// Over the host's SimElevation facet (sim_elevation.h).
std::unique_ptr<ElevationPort> makeSimElevationPort(sim::SimHost& host);
// Starts nothing; every call fails with Win32Error::notSupported.
std::unique_ptr<ElevationPort> makeUnsupportedElevationPort();

}  // namespace korvel::platform::win
