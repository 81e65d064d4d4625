#pragma once

// SimWfp: the simulated filter engine, a facet of the shared SimHost: the open sessions with
// their filters (in force, or pending in a transaction), the filters closed non-dynamic
// sessions left, the verdict on a connection, and failures a test scripts.
//
//   auto& wfp = host.facet<SimWfp>();
//   wfp.failFilter({.displayName = "KorvelVPN DRAXO: local DNS on loopback",
//                   .layer = WfpLayer::aleAuthConnectV6, .code = code(Win32Error::accessDenied)});
//   wfp.failStep(WfpStep::closeEngine, code(Win32Error::accessDenied), 1);   // the next close
//   wfp.evaluate(connection).action;       // what the filters in force decide
//   wfp.filters();                         // in force, in the order added
//
// An application id can be had only for a file the host's SimFileSystem holds; otherwise
// the lookup answers Win32Error::fileNotFound, as Windows does for a missing program.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/wfp/wfp_evaluator.h"
#include "platform/win/wfp/wfp_port.h"

namespace korvel::platform::win::sim {

class SimFileSystem;

enum class WfpStep {
  openEngine,
  closeEngine,
  beginTransaction,
  commitTransaction,
  abortTransaction,
  appIdFromFileName,
};

// Fails the adds of one filter, chosen by display name and, when given, layer.
struct WfpFilterFailure {
  std::string displayName;
  std::optional<WfpLayer> layer;
  std::uint32_t code = 0;
  int skip = 0;    // matching adds that still succeed first
  int times = -1;  // matching adds that fail after those; -1: every one
};

class SimWfp {
 public:
  explicit SimWfp(SimHost& host);

  // The next `times` calls of `step` answer `code` (-1: every call until cleared). A failed
  // close leaves the session open; a failed commit drops what the transaction held.
  void failStep(WfpStep step, std::uint32_t code, int times = -1);
  void failFilter(WfpFilterFailure failure);
  // The application id lookup of this path answers `code`.
  void failAppId(const std::string& path, std::uint32_t code);
  void clearFailures();

  std::vector<WfpActiveFilter> filters() const;
  std::size_t openSessions() const;
  WfpVerdict evaluate(const WfpConnection& connection) const;

  // The port's operations. `process` names the port that opens a session, so its end can
  // close what it opened.
  std::uint64_t newProcess();
  void endProcess(std::uint64_t process);
  std::uint32_t openEngine(std::uint64_t process, const WfpSessionOptions& options, WfpEngine& out);
  std::uint32_t closeEngine(WfpEngine engine);
  std::uint32_t beginTransaction(WfpEngine engine);
  std::uint32_t commitTransaction(WfpEngine engine);
  std::uint32_t abortTransaction(WfpEngine engine);
  std::uint32_t addFilter(WfpEngine engine, const WfpFilter& filter, std::uint64_t* id);
  std::uint32_t appIdFromFileName(const std::string& path, WfpAppId& out);

 private:
  struct Session {
    std::uint64_t process = 0;
    bool dynamic = false;
    bool inTransaction = false;
    std::vector<WfpActiveFilter> inForce;
    std::vector<WfpActiveFilter> pending;
  };
  struct StepFailure {
    std::uint32_t code = 0;
    int times = -1;
  };

  std::optional<std::uint32_t> injectedLocked(WfpStep step);
  std::optional<std::uint32_t> filterFailureLocked(const WfpFilter& filter);
  void endSessionLocked(std::map<std::uint64_t, Session>::iterator session);
  std::vector<WfpActiveFilter> filtersLocked() const;

  SimFileSystem& _files;
  mutable std::mutex _mutex;
  std::map<std::uint64_t, Session> _sessions;
  std::vector<WfpActiveFilter> _persistent;
  std::map<WfpStep, StepFailure> _stepFailures;
  std::vector<WfpFilterFailure> _filterFailures;
  std::map<std::string, std::uint32_t> _appIdFailures;  // by path key
  std::uint64_t _nextHandle = 1;
  std::uint64_t _nextFilterId = 1;
  std::uint64_t _nextProcess = 1;
};

// A port over a SimWfp, standing for one process of the host.
std::unique_ptr<WfpPort> makeWfpPortOver(SimWfp& engine);

}  // namespace korvel::platform::win::sim
