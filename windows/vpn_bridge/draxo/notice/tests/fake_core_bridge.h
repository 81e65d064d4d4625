#pragma once

// A bridge over the simulated host whose tunnel core is a private copy of the fake core
// (each copy loads as an instance of its own), with the Draxo channel's blockNotice method
// served by HandleDraxoBlockNotice and the debugger output captured.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "lib/json/reader.h"
#include "platform/win/debug/debug_output_port.h"
#include "platform/win/debug/sim_debug_output.h"
#include "platform/win/modules/module_port.h"
#include "testing/fakes/core/fake_core_control.h"
#include "windows/vpn_bridge/draxo/notice/block_notice_method.h"
#include "windows/vpn_bridge/draxo/channel/draxo_channel.h"
#include "windows/vpn_bridge/tests/bridge_fixture.h"

namespace korvel::runner::notice_testing {

// Serves the one library it was given for every path; the named exports look absent, as in
// a core built without them.
class FakeCoreModules final : public platform::win::ModulePort {
 public:
  explicit FakeCoreModules(void* handle) : _handle(handle) {}
  std::set<std::string> hidden;

  platform::win::ModuleProbe probe(const std::string&) override {
    return {platform::win::ModulePresence::present, {}};
  }
  platform::win::ModuleLoad load(const std::string&) override { return {platform::win::ModuleHandle{_handle}, {}}; }
  platform::win::ModuleSymbol symbol(platform::win::ModuleHandle module, const char* name) override {
    if (hidden.count(name) != 0) return nullptr;
    return reinterpret_cast<platform::win::ModuleSymbol>(dlsym(module.raw, name));
  }

 private:
  void* _handle;
};

class FakeCoreBridge : public bridge_testing::BridgeFixture {
 protected:
  FakeCoreBridge() {
    namespace fs = std::filesystem;
    static int serial = 0;
    const fs::path copy = fs::temp_directory_path() / ("korvel-notice-core-" + std::to_string(::getpid()) + "-" +
                                                       std::to_string(++serial) + ".so");
    fs::copy_file(KORVEL_FAKE_CORE_PATH, copy, fs::copy_options::overwrite_existing);
    // Never closed: a loaded core stays loaded.
    void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    std::error_code ignored;
    fs::remove(copy, ignored);
    if (handle == nullptr) throw std::runtime_error(std::string("cannot load the fake core: ") + dlerror());
    fake.emplace(handle);
    modules = std::make_unique<FakeCoreModules>(handle);
  }
  ~FakeCoreBridge() override { DestroyVpnBridge(bridge); }

  // Builds the bridge with the fake core's loader (without `hiddenExports`), loads the core
  // unless told not to.
  void startWithCore(std::set<std::string> hiddenExports = {}, bool load = true) {
    modules->hidden = std::move(hiddenExports);
    DestroyVpnBridge(bridge);
    auto c = context();
    c.modules = modules.get();
    c.debugOutput = debugPort.get();
    bridge = InitVpnBridge(c);
    bridge->draxoChannel = std::make_unique<toolkit::channels::MethodChannel>(kDraxoChannelName, messenger);
    bridge->draxoChannel->setMethodCallHandler(
        [this](toolkit::channels::MethodCall call, toolkit::channels::MethodResult result) {
          if (call.method == kBlockNoticeMethod) {
            HandleDraxoBlockNotice(*bridge, call, std::move(result));
          } else {
            HandleDraxoMethodCall(*bridge, call, std::move(result));
          }
        });
    if (load) {
      std::string error;
      ASSERT_TRUE(LoadDraxoCore(*bridge, error)) << error;
    }
  }

  // An operation made current in the registry, as an admitted connect leaves it.
  owned_draxo::OperationPtr makeCurrent(const std::string& id, bool published, bool runnerMade = false) {
    auto operation = std::make_shared<owned_draxo::Operation>(id, runnerMade);
    operation->published = published;
    std::lock_guard guard(bridge->draxoOperations.lock);
    bridge->draxoOperations.current = operation;
    return operation;
  }

  // The text argument `index` of call `call` of the core's `exportName`.
  std::string coreArgument(const std::string& exportName, int call, std::size_t index) const {
    auto arguments = json::parse(fake->arguments(exportName, call));
    if (!arguments.ok() || !arguments->is_array() || arguments->size() <= index) return "<no such call>";
    return (*arguments)[index].get<std::string>();
  }

  std::vector<std::string> debugLines() { return host.facet<platform::win::sim::SimDebugOutput>().lines(); }

  std::optional<testing::fakes::FakeCoreControl> fake;
  std::unique_ptr<FakeCoreModules> modules;
  std::unique_ptr<platform::win::DebugOutputPort> debugPort = platform::win::makeSimDebugOutputPort(host);
};

}  // namespace korvel::runner::notice_testing
