/*
 * Models a filter engine in memory: port objects forward their calls to one shared engine, whose
 * sessions, filters and scripted failures sit behind a single mutex. An added filter lands in its
 * session's in-force list, or in the pending list until a commit moves it over, and ends in the
 * persistent list when a non-dynamic session closes. Queries merge the persistent list with the
 * in-force lists of the open sessions. Helpers ending in Locked expect the caller to hold the
 * mutex, which is not recursive.
 */
#include "platform/win/wfp/sim_wfp.h"

#include <algorithm>

#include "platform/win/errors/win32_error.h"
#include "platform/win/files/path_text.h"
#include "platform/win/files/sim_file_system.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/wfp/wfp_filter_check.h"

namespace korvel::platform::win::sim {

namespace {

// Keeps only a reference, and the destructor calls into the engine, so the engine must outlive the
// port. The process number matters at open and at the end; the other session calls go by handle
// alone.
class SimWfpPort final : public WfpPort {
 public:
  explicit SimWfpPort(SimWfp& engine) : _engine(engine), _process(engine.newProcess()) {}
  // The process ends: its sessions close, and the dynamic ones take their filters along.
  ~SimWfpPort() override { _engine.endProcess(_process); }

  std::uint32_t openEngine(const WfpSessionOptions& session, WfpEngine& out) override {
    return _engine.openEngine(_process, session, out);
  }
  std::uint32_t closeEngine(WfpEngine engine) override { return _engine.closeEngine(engine); }
  std::uint32_t beginTransaction(WfpEngine engine) override { return _engine.beginTransaction(engine); }
  std::uint32_t commitTransaction(WfpEngine engine) override { return _engine.commitTransaction(engine); }
  std::uint32_t abortTransaction(WfpEngine engine) override { return _engine.abortTransaction(engine); }
  std::uint32_t addFilter(WfpEngine engine, const WfpFilter& filter, std::uint64_t* id) override {
    return _engine.addFilter(engine, filter, id);
  }
  std::uint32_t appIdFromFileName(const std::string& path, WfpAppId& out) override {
    return _engine.appIdFromFileName(path, out);
  }

 private:
  SimWfp& _engine;
  std::uint64_t _process;
};

}  // namespace

SimWfp::SimWfp(SimHost& host) : _files(host.facet<SimFileSystem>()) {}

// A second script for the same step replaces the first, its remaining count included.
void SimWfp::failStep(WfpStep step, std::uint32_t code, int times) {
  std::lock_guard lock(_mutex);
  _stepFailures[step] = StepFailure{code, times};
}

void SimWfp::failFilter(WfpFilterFailure failure) {
  std::lock_guard lock(_mutex);
  _filterFailures.push_back(std::move(failure));
}

void SimWfp::failAppId(const std::string& path, std::uint32_t code) {
  std::lock_guard lock(_mutex);
  // Setting and lookup both go through pathKey, so a path spelled in another letter case finds the
  // same entry.
  _appIdFailures[pathKey(path)] = code;
}

void SimWfp::clearFailures() {
  std::lock_guard lock(_mutex);
  _stepFailures.clear();
  _filterFailures.clear();
  _appIdFailures.clear();
}

std::vector<WfpActiveFilter> SimWfp::filtersLocked() const {
  std::vector<WfpActiveFilter> all = _persistent;
  for (const auto& [handle, session] : _sessions) {
    all.insert(all.end(), session.inForce.begin(), session.inForce.end());
  }
  // The map walks sessions by handle, so ids 1 and 3 in one session and 2 in the next arrive as 1,
  // 3, 2. Ids are given at the add, so sorting restores the order of adding, not of committing.
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  return all;
}

std::vector<WfpActiveFilter> SimWfp::filters() const {
  std::lock_guard lock(_mutex);
  return filtersLocked();
}

std::size_t SimWfp::openSessions() const {
  std::lock_guard lock(_mutex);
  return _sessions.size();
}

WfpVerdict SimWfp::evaluate(const WfpConnection& connection) const {
  std::lock_guard lock(_mutex);
  const auto all = filtersLocked();
  return evaluateFilters(all, connection);
}

std::optional<std::uint32_t> SimWfp::injectedLocked(WfpStep step) {
  const auto it = _stepFailures.find(step);
  if (it == _stepFailures.end()) return std::nullopt;
  const std::uint32_t result = it->second.code;
  // The code is copied out first because the erase destroys the entry. With times 2, the first
  // call leaves 1, the second reaches 0 and removes the script; a negative count never changes.
  if (it->second.times > 0 && --it->second.times == 0) _stepFailures.erase(it);
  return result;
}

// Scripts are tried in the order added, and one that is still skipping or used up lets the search
// go on to the next match. With skip 1 and times 1, the first matching add lowers skip and passes,
// the second fails, and later ones pass.
std::optional<std::uint32_t> SimWfp::filterFailureLocked(const WfpFilter& filter) {
  for (auto& failure : _filterFailures) {
    if (failure.displayName != filter.displayName) continue;
    if (failure.layer && *failure.layer != filter.layer) continue;
    if (failure.skip > 0) {
      --failure.skip;
      continue;
    }
    if (failure.times == 0) continue;
    if (failure.times > 0) --failure.times;
    return failure.code;
  }
  return std::nullopt;
}

std::uint64_t SimWfp::newProcess() {
  std::lock_guard lock(_mutex);
  return _nextProcess++;
}

// Pending filters vanish with the session; only those in force outlive it, and only when it is not
// dynamic. The erase invalidates the iterator passed in.
void SimWfp::endSessionLocked(std::map<std::uint64_t, Session>::iterator session) {
  if (!session->second.dynamic) {
    _persistent.insert(_persistent.end(), session->second.inForce.begin(), session->second.inForce.end());
  }
  _sessions.erase(session);
}

void SimWfp::endProcess(std::uint64_t process) {
  std::lock_guard lock(_mutex);
  for (auto it = _sessions.begin(); it != _sessions.end();) {
    // Taken before the session may be erased; erasing a map element leaves iterators to the others
    // valid.
    const auto next = std::next(it);
    if (it->second.process == process) endSessionLocked(it);
    it = next;
  }
}

std::uint32_t SimWfp::openEngine(std::uint64_t process, const WfpSessionOptions& options, WfpEngine& out) {
  std::lock_guard lock(_mutex);
  // Cleared before the scripted failure is looked up, so a failed open cannot leave an older
  // handle in the caller's variable.
  out = WfpEngine{};
  if (const auto failure = injectedLocked(WfpStep::openEngine)) return *failure;
  const std::uint64_t handle = _nextHandle++;
  _sessions.emplace(handle, Session{.process = process, .dynamic = options.dynamic});
  out = WfpEngine{handle};
  return 0;
}

std::uint32_t SimWfp::closeEngine(WfpEngine engine) {
  std::lock_guard lock(_mutex);
  const auto it = _sessions.find(engine.value);
  if (it == _sessions.end()) return code(Win32Error::invalidHandle);
  // Looked up after the handle check, so a call with an unknown handle does not use up a counted
  // failure.
  if (const auto failure = injectedLocked(WfpStep::closeEngine)) return *failure;
  endSessionLocked(it);
  return 0;
}

std::uint32_t SimWfp::beginTransaction(WfpEngine engine) {
  std::lock_guard lock(_mutex);
  const auto it = _sessions.find(engine.value);
  if (it == _sessions.end()) return code(Win32Error::invalidHandle);
  if (const auto failure = injectedLocked(WfpStep::beginTransaction)) return *failure;
  if (it->second.inTransaction) return code(Win32Error::fwpTxnInProgress);
  it->second.inTransaction = true;
  return 0;
}

std::uint32_t SimWfp::commitTransaction(WfpEngine engine) {
  std::lock_guard lock(_mutex);
  const auto it = _sessions.find(engine.value);
  if (it == _sessions.end()) return code(Win32Error::invalidHandle);
  auto& session = it->second;
  if (!session.inTransaction) return code(Win32Error::fwpNoTxnInProgress);
  // Cleared before the scripted failure is looked up, so the transaction ends on either outcome
  // and a second commit answers fwpNoTxnInProgress.
  session.inTransaction = false;
  if (const auto failure = injectedLocked(WfpStep::commitTransaction)) {
    session.pending.clear();
    return *failure;
  }
  session.inForce.insert(session.inForce.end(), session.pending.begin(), session.pending.end());
  session.pending.clear();
  return 0;
}

std::uint32_t SimWfp::abortTransaction(WfpEngine engine) {
  std::lock_guard lock(_mutex);
  const auto it = _sessions.find(engine.value);
  if (it == _sessions.end()) return code(Win32Error::invalidHandle);
  // A scripted failure returns before anything changes: the transaction stays open with its
  // pending filters, and the abort can be tried again.
  if (const auto failure = injectedLocked(WfpStep::abortTransaction)) return *failure;
  if (!it->second.inTransaction) return code(Win32Error::fwpNoTxnInProgress);
  it->second.inTransaction = false;
  it->second.pending.clear();
  return 0;
}

std::uint32_t SimWfp::addFilter(WfpEngine engine, const WfpFilter& filter, std::uint64_t* id) {
  std::lock_guard lock(_mutex);
  const auto it = _sessions.find(engine.value);
  if (it == _sessions.end()) return code(Win32Error::invalidHandle);
  // Comes before the validity check, so even a filter the engine would refuse counts against a
  // script's skip and times.
  if (const auto failure = filterFailureLocked(filter)) return *failure;
  if (const auto result = checkWfpFilter(filter); result != 0) return result;
  // The id is drawn once all checks have passed, so a refused add uses none and leaves the
  // caller's id unwritten. An aborted transaction does leave a gap in the numbers.
  WfpActiveFilter added{_nextFilterId++, filter};
  if (id) *id = added.id;
  auto& session = it->second;
  (session.inTransaction ? session.pending : session.inForce).push_back(std::move(added));
  return 0;
}

// Scripted answers win over the file system, so a lookup can fail for a file that exists. The
// inner block releases the mutex before the file system is asked.
std::uint32_t SimWfp::appIdFromFileName(const std::string& path, WfpAppId& out) {
  {
    std::lock_guard lock(_mutex);
    if (const auto failure = injectedLocked(WfpStep::appIdFromFileName)) return *failure;
    if (const auto it = _appIdFailures.find(pathKey(path)); it != _appIdFailures.end()) return it->second;
  }
  if (!_files.exists(path)) return code(Win32Error::fileNotFound);
  out = wfpAppIdForPath(path);
  return 0;
}

std::unique_ptr<WfpPort> makeWfpPortOver(SimWfp& engine) { return std::make_unique<SimWfpPort>(engine); }

}  // namespace korvel::platform::win::sim

namespace korvel::platform::win {

// Each call gives a new process number over the host's one engine, so ports made from the same
// host see each other's filters.
std::unique_ptr<WfpPort> makeSimWfpPort(sim::SimHost& host) {
  return sim::makeWfpPortOver(host.facet<sim::SimWfp>());
}

}  // namespace korvel::platform::win
