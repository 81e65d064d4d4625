#include <filesystem>
#include <system_error>

#include "lib/time/virtual_clock.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/wfp/sim_wfp.h"
#include "platform/win/wfp/wfp_port.h"

namespace korvel::platform::win {

namespace {

// The engine where nftables cannot be used: sessions and transactions work, but a filter
// cannot be put in force, so every add answers Win32Error::notSupported and callers learn
// that nothing is filtered. Application ids come from the files of this machine.
class LinuxWfpPort final : public WfpPort {
 public:
  LinuxWfpPort() : _host(_clock), _engine(sim::makeWfpPortOver(_host.facet<sim::SimWfp>())) {}

  std::uint32_t openEngine(const WfpSessionOptions& session, WfpEngine& out) override {
    return _engine->openEngine(session, out);
  }
  std::uint32_t closeEngine(WfpEngine engine) override { return _engine->closeEngine(engine); }
  std::uint32_t beginTransaction(WfpEngine engine) override { return _engine->beginTransaction(engine); }
  std::uint32_t commitTransaction(WfpEngine engine) override { return _engine->commitTransaction(engine); }
  std::uint32_t abortTransaction(WfpEngine engine) override { return _engine->abortTransaction(engine); }
  std::uint32_t addFilter(WfpEngine, const WfpFilter&, std::uint64_t*) override {
    return code(Win32Error::notSupported);
  }
  std::uint32_t appIdFromFileName(const std::string& path, WfpAppId& out) override {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return code(Win32Error::fileNotFound);
    out = wfpAppIdForPath(path);
    return 0;
  }

 private:
  time::VirtualClock _clock;
  sim::SimHost _host;
  std::unique_ptr<WfpPort> _engine;  // last: its end closes its sessions in the host
};

}  // namespace

std::unique_ptr<WfpPort> makeLinuxWfpPort() { return std::make_unique<LinuxWfpPort>(); }

}  // namespace korvel::platform::win
