#pragma once

// A simulated machine for the tunnel service probes: the service manager on scripted
// timelines, the shipped outside tools, the vpn folder beside the runner, and a worker
// thread that runs a call while the virtual clock moves on.

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <utility>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/win/files/sim_file_system.h"
#include "platform/win/process/sim_processes.h"
#include "platform/win/services/sim_service_manager.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/sim/sim_waits.h"
#include "platform/win/sim/tools/sim_tools.h"
#include "windows/vpn_bridge/protected/child_processes.h"
#include "windows/vpn_bridge/tunnel_services/awg_service.h"

namespace korvel::runner::testing {

namespace win = platform::win;
using namespace std::chrono_literals;

inline constexpr char kVpnFolder[] = "C:\\Program Files\\KorvelVPN\\vpn";
inline constexpr char kAwgExe[] = "C:\\Program Files\\KorvelVPN\\vpn\\amneziawg.exe";
inline constexpr char kProgramData[] = "C:\\ProgramData";

class SimServicesTest : public ::testing::Test {
 protected:
  using S = win::sim::SimServiceManager;

  SimServicesTest() {
    fs.addFolder(kVpnFolder);
    fs.putFile(kAwgExe, {'M', 'Z'});
    tools.install();
  }

  // Runs `call` on a worker thread, as the bridge does, moving the clock on while the worker
  // waits; the answer and the virtual time the call took.
  template <class Call>
  auto onWorker(Call call) {
    const auto started = clock.now();
    auto future = std::async(std::launch::async, [&, call] {
      win::sim::SimWaits::WaitScope scope(waits);
      auto answer = call();
      return std::make_pair(answer, clock.now() - started);
    });
    while (future.wait_for(0ms) != std::future_status::ready) {
      if (waits.awaitParked(1, 5ms)) {
        clock.advance(50ms);
      }
    }
    return future.get();
  }

  void putAwgConfig() {
    fs.addFolder("C:\\ProgramData\\KorvelVPN\\AWG2");
    fs.putFile("C:\\ProgramData\\KorvelVPN\\AWG2\\KorvelVPN-AWG.conf", {'k'});
  }

  time::VirtualClock clock;
  win::sim::SimHost host{clock};
  S& scm = host.facet<S>();
  win::sim::SimWaits& waits = host.facet<win::sim::SimWaits>();
  win::sim::SimProcesses& processes = host.facet<win::sim::SimProcesses>();
  win::sim::SimTools& tools = host.facet<win::sim::SimTools>();
  win::sim::SimFileSystem& fs = host.facet<win::sim::SimFileSystem>();
  std::unique_ptr<win::ServicePort> services = win::makeSimServicePort(host);
  std::unique_ptr<win::ProcessPort> processPort = win::makeSimProcessPort(host);
  std::unique_ptr<win::FilePort> files = win::makeSimFilePort(host);
  std::unique_ptr<win::SecuredFilePort> securedFiles = win::makeSimSecuredFilePort(host);
  std::vector<std::string> lines;
  ServiceProbePorts probes{.services = *services,
                           .clock = clock,
                           .sleep = [this](time::Duration d) { waits.sleepFor(d); }};
  ChildProcesses children{{.processes = *processPort,
                           .files = *files,
                           .clock = clock,
                           .sleep = [this](time::Duration d) { waits.sleepFor(d); },
                           .log = [this](const std::string& line) { lines.push_back(line); }}};
  AwgServicePorts awg{.probes = probes,
                      .children = children,
                      .files = *securedFiles,
                      .vpnFolder = std::string(kVpnFolder),
                      .commonAppData = kProgramData,
                      .log = [this](const std::string& line) { lines.push_back(line); }};
};

}  // namespace korvel::runner::testing
