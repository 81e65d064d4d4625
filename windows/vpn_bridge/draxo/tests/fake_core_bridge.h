#pragma once

// A VPN bridge over the simulated host whose program lies in a folder of the test's own, with
// the real module loader: the fake tunnel core (scripted replies, call records, string counts)
// is copied into its vpn folder, so the bridge loads that copy as its core.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/win/modules/module_port.h"
#include "testing/fakes/core/fake_core_control.h"
#include "windows/vpn_bridge/draxo/tests/program_at.h"
#include "windows/vpn_bridge/draxo/core/core_binding.h"
#include "windows/vpn_bridge/draxo/channel/draxo_channel.h"
#include "windows/vpn_bridge/tests/bridge_fixture.h"
#include "windows/vpn_bridge/vpn_channel.h"

namespace korvel::runner::draxo_testing {

namespace fs = std::filesystem;
using toolkit::channels::EncodableValue;

// The real loader, except that the named exports look absent: how a library built without
// them is seen.
class LoaderWithout final : public platform::win::ModulePort {
 public:
  std::set<std::string> hidden;
  int loads = 0;

  platform::win::ModuleProbe probe(const std::string& path) override { return _real->probe(path); }
  platform::win::ModuleLoad load(const std::string& path) override {
    ++loads;
    return _real->load(path);
  }
  platform::win::ModuleSymbol symbol(platform::win::ModuleHandle module, const char* name) override {
    if (hidden.count(name) != 0) return nullptr;
    return _real->symbol(module, name);
  }

 private:
  std::unique_ptr<platform::win::ModulePort> _real = platform::win::makeLinuxModulePort();
};

class FakeCoreBridge : public bridge_testing::BridgeFixture {
 protected:
  FakeCoreBridge() {
    static int serial = 0;
    root = fs::temp_directory_path() /
           ("korvel-core-binding-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    fs::remove_all(root);
    fs::create_directories(root / "vpn");
    program = std::make_unique<ProgramAt>((root / "korvel_vpn").string());
    rebuildBridge();
  }
  ~FakeCoreBridge() override {
    // The bridge goes before the program and loader it was built with.
    DestroyVpnBridge(bridge);
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // The bridge over the sim host, with the program in the test's folder and the real loader.
  void rebuildBridge() {
    DestroyVpnBridge(bridge);
    auto c = context();
    c.identity = program.get();
    c.modules = &loader;
    bridge = InitVpnBridge(c);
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

  // The process was killed: the bridge is abandoned with nothing of its clean-up run (its
  // memory stays allocated, as a dead process's is gone), its dynamic filter sessions end
  // with the process, and a new bridge starts over the same machine and registry.
  void killAndRestart() {
    static_cast<void>(bridge.release());
    wfpPort = platform::win::makeSimWfpPort(host);
    rebuildBridge();
  }

  fs::path corePath() const { return root / "vpn" / kDraxoCoreFileName; }

  // A copy of the fake core in the vpn folder (each copy loads as an instance of its own),
  // and the control of the instance the bridge will load from there.
  testing::fakes::FakeCoreControl& placeFakeCore() {
    fs::copy_file(KORVEL_FAKE_CORE_PATH, corePath(), fs::copy_options::overwrite_existing);
    void* handle = dlopen(corePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    fake.emplace(handle);
    return *fake;
  }

  std::pair<bool, std::string> load() {
    std::string error;
    const bool ok = LoadDraxoCore(*bridge, error);
    return {ok, error};
  }

  EncodableValue query(const std::string& method) {
    auto outcome = call(kDraxoChannelName, method);
    EXPECT_TRUE(outcome.isSuccess()) << method;
    return outcome.isSuccess() ? outcome.value() : EncodableValue();
  }

  fs::path root;
  std::unique_ptr<ProgramAt> program;
  LoaderWithout loader;
  std::optional<testing::fakes::FakeCoreControl> fake;
};

}  // namespace korvel::runner::draxo_testing
