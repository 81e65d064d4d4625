#pragma once

// A VPN bridge over a simulated Windows host, with the app's side of its channels on the
// same messenger: the fixture of the bridge's tests.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/channels/method_channel.h"
#include "platform/win/files/file_port.h"
#include "platform/win/files/sim_file_system.h"
#include "platform/win/identity/identity_port.h"
#include "platform/win/shell/elevation_port.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/sim/sim_waits.h"
#include "windows/vpn_bridge/bridge_log.h"
#include "windows/vpn_bridge/draxo/channel/draxo_channel.h"
#include "windows/vpn_bridge/lifecycle/bridge_lifecycle.h"
#include "windows/vpn_bridge/vpn_bridge.h"
#include "windows/vpn_bridge/vpn_channel.h"

namespace korvel::runner::bridge_testing {

inline constexpr const char* kVpnFolder = "C:\\Program Files\\KorvelVPN\\vpn";
inline constexpr const char* kUpdatesFolder = "C:\\Users\\alice\\AppData\\Roaming\\KorvelVPN\\updates";
inline constexpr const char* kLogPath = "C:\\Program Files\\KorvelVPN\\vpn\\vpn_bridge.log";

class BridgeFixture : public ::testing::Test {
 protected:
  explicit BridgeFixture(std::size_t workerThreads = 4) : _workerThreads(workerThreads) {
    files.addFolder(kVpnFolder);
    startBridge();
  }

  // What the bridge is built with: the sim host's ports.
  BridgeContext context() {
    return BridgeContext{.files = filePort.get(),
                         .identity = identityPort.get(),
                         .elevation = elevationPort.get(),
                         .ip = ipPort.get(),
                         .dns = dnsPort.get(),
                         .registry = registryPort.get(),
                         .names = namesPort.get(),
                         .services = servicePort.get(),
                         .processes = processPort.get(),
                         .securedFiles = securedFilePort.get(),
                         .commonAppData = "C:\\ProgramData",
                         .updatesFolder = kUpdatesFolder,
                         .workerSleep = [this](time::Duration d) { waits.sleepFor(d); },
                         .log = &log,
                         .wfp = wfpPort.get(),
                         .ticks = &clock,
                         .loopback = loopbackPort.get(),
                         .workerThreads = _workerThreads};
  }

  // Builds the bridge (its start-up clean-up included) and registers its VPN and Draxo
  // channels on the messenger.
  void startBridge() {
    bridge = InitVpnBridge(context());
    bridge->vpnChannel = std::make_unique<toolkit::channels::MethodChannel>(kVpnChannelName, messenger);
    bridge->vpnChannel->setMethodCallHandler(
        [this](toolkit::channels::MethodCall call, toolkit::channels::MethodResult result) {
          HandleVpnMethodCall(*bridge, call, std::move(result));
        });
    bridge->draxoChannel = std::make_unique<toolkit::channels::MethodChannel>(kDraxoChannelName, messenger);
    bridge->draxoChannel->setMethodCallHandler(
        [this](toolkit::channels::MethodCall call, toolkit::channels::MethodResult result) {
          HandleDraxoMethodCall(*bridge, call, std::move(result));
        });
  }
  ~BridgeFixture() override { DestroyVpnBridge(bridge); }

  // Runs `step` on a thread of its own, as the UI thread would, moving the virtual clock on
  // while a thread waits on it (a tool run, a poll), until it is done.
  void whileTimeMoves(const std::function<void()>& step) {
    auto done = std::async(std::launch::async, [&] {
      platform::win::sim::SimWaits::WaitScope scope(waits);
      step();
    });
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      executor.pumpIo(std::chrono::milliseconds(1));
      if (waits.awaitParked(1, std::chrono::milliseconds(2))) clock.advance(std::chrono::milliseconds(50));
    }
    done.get();
  }

  // Sends the call as the app does and waits (in real time: workers answer from their own
  // threads) for its answer.
  toolkit::channels::MethodOutcome call(const std::string& channel, const std::string& method,
                                        toolkit::channels::EncodableValue args = {}) {
    auto future = send(channel, method, std::move(args));
    return await(future);
  }
  toolkit::async::Future<toolkit::channels::MethodOutcome> send(const std::string& channel, const std::string& method,
                                                                toolkit::channels::EncodableValue args = {}) {
    toolkit::channels::MethodChannel app(channel, messenger);
    return app.invokeMethod(method, std::move(args));
  }
  toolkit::channels::MethodOutcome await(toolkit::async::Future<toolkit::channels::MethodOutcome>& future) {
    executor.pumpUntil([&] { return future.isReady(); }, std::chrono::seconds(20));
    EXPECT_TRUE(future.isReady());
    return future.isReady() ? future.value() : toolkit::channels::MethodOutcome::noHandler();
  }

  // Delivers the calls sent so far, then waits (in real time) for what worker threads do.
  bool settleUntil(const std::function<bool()>& done) {
    executor.runUntilIdle();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // The bridge log's lines as the file holds them.
  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    const auto bytes = files.read(kLogPath);
    if (!bytes) return lines;
    std::istringstream in(std::string(bytes->begin(), bytes->end()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  time::VirtualClock clock;
  platform::win::sim::SimHost host{clock};
  platform::win::sim::SimFileSystem& files = host.facet<platform::win::sim::SimFileSystem>();
  std::unique_ptr<platform::win::FilePort> filePort = platform::win::makeSimFilePort(host);
  std::unique_ptr<platform::win::IdentityPort> identityPort = platform::win::makeSimIdentityPort(host);
  std::unique_ptr<platform::win::ElevationPort> elevationPort = platform::win::makeSimElevationPort(host);
  platform::win::sim::SimWaits& waits = host.facet<platform::win::sim::SimWaits>();
  std::unique_ptr<platform::win::IpHelperPort> ipPort = platform::win::makeSimIpHelperPort(host);
  std::unique_ptr<platform::win::DnsPort> dnsPort = platform::win::makeSimDnsPort(host);
  std::unique_ptr<platform::win::RegistryPort> registryPort = platform::win::makeSimRegistryPort(host);
  std::unique_ptr<platform::win::HostNamesPort> namesPort = platform::win::makeSimHostNamesPort(host);
  std::unique_ptr<platform::win::ServicePort> servicePort = platform::win::makeSimServicePort(host);
  std::unique_ptr<platform::win::ProcessPort> processPort = platform::win::makeSimProcessPort(host);
  std::unique_ptr<platform::win::SecuredFilePort> securedFilePort = platform::win::makeSimSecuredFilePort(host);
  std::unique_ptr<platform::win::WfpPort> wfpPort = platform::win::makeSimWfpPort(host);
  std::unique_ptr<platform::win::LoopbackProbePort> loopbackPort = platform::win::makeSimLoopbackProbePort(host);
  BridgeLog log{clock};
  toolkit::async::VirtualExecutor executor{clock};
  toolkit::channels::BinaryMessenger messenger{executor};
  std::unique_ptr<VpnBridge> bridge;

 private:
  std::size_t _workerThreads;
};

}  // namespace korvel::runner::bridge_testing
