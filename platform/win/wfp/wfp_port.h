#pragma once

// The Windows Filtering Platform as the runner uses it: sessions to the local filter engine,
// transactions inside a session, filters added to it, and application ids from file names.
// Every call answers the engine's result code: 0 on success, else a Win32 or FWP_E_* code of
// the one table (platform/win/errors/win32_error.h).
//
//   auto wfp = makeSimWfpPort(host);
//   WfpEngine engine;
//   wfp->openEngine(WfpSessionOptions{.dynamic = true}, engine);
//   wfp->beginTransaction(engine);
//   wfp->addFilter(engine, filter);  ...
//   wfp->commitTransaction(engine);
//   wfp->closeEngine(engine);        // a dynamic session's filters go with it
//
// A dynamic session's filters exist while its handle is open: closing the handle, or the end
// of the process that opened it, removes them all. Filters of a session that is not dynamic
// stay after it closes. On Linux the filters are rules of the program's own nftables table
// (nft/nft_wfp_port.h); where nftables cannot be used, the Linux engine refuses every filter
// with Win32Error::notSupported.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/wfp/wfp_filter.h"

namespace korvel::platform::win {

namespace sim {
class SimHost;
}

// A handle to an open engine session; 0 is none.
struct WfpEngine {
  std::uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(const WfpEngine&, const WfpEngine&) = default;
};

// The session of FwpmEngineOpen on the local machine with the default authentication
// service and no identity.
struct WfpSessionOptions {
  bool dynamic = false;  // FWPM_SESSION_FLAG_DYNAMIC
};

class WfpPort {
 public:
  virtual ~WfpPort() = default;

  virtual std::uint32_t openEngine(const WfpSessionOptions& session, WfpEngine& out) = 0;
  // Ends the session (aborting a transaction still open in it). On failure the session stays
  // open with its filters.
  virtual std::uint32_t closeEngine(WfpEngine engine) = 0;
  // One transaction at a time per session; what is added inside it is in force only from
  // the commit, and an abort drops it.
  virtual std::uint32_t beginTransaction(WfpEngine engine) = 0;
  virtual std::uint32_t commitTransaction(WfpEngine engine) = 0;
  virtual std::uint32_t abortTransaction(WfpEngine engine) = 0;
  // Adds a filter; `id`, when given, receives the id the engine assigned.
  virtual std::uint32_t addFilter(WfpEngine engine, const WfpFilter& filter, std::uint64_t* id = nullptr) = 0;
  // The application id of an existing program file (FwpmGetAppIdFromFileName).
  virtual std::uint32_t appIdFromFileName(const std::string& path, WfpAppId& out) = 0;
};

// Over the host's SimWfp facet (sim_wfp.h). Each port stands for one process: destroying it
// closes the sessions it opened.
std::unique_ptr<WfpPort> makeSimWfpPort(sim::SimHost& host);
// The Linux engine that cannot filter: sessions and transactions of its own, every filter
// refused with Win32Error::notSupported; application ids of the machine's files.
std::unique_ptr<WfpPort> makeLinuxWfpPort();
// The Linux program's: the nftables port (makeNftWfpPort) when this process may use
// nftables, else makeLinuxWfpPort.
std::unique_ptr<WfpPort> makeLinuxFilteringPort();

}  // namespace korvel::platform::win
