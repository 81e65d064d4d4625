/*
 * Keeps the filters of each session in memory and rebuilds the whole nftables table from them when
 * what is in force changes. An added filter is checked, then joins the session's pending list
 * inside a transaction or its list in force outside one. inForceLocked joins the lists,
 * applyLocked turns them into a batch and runBatch hands it to the kernel. When a batch is
 * refused, an add, commit or close leaves the lists in force as they were, matching the table
 * still in the kernel. One mutex guards the lists and the shared nftables context.
 */
#include "platform/win/wfp/nft/nft_wfp_port.h"

#include <nftables/libnftables.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "lib/json/writer.h"
#include "lib/log/log.h"
#include "platform/win/errors/win32_error.h"

namespace korvel::platform::win {

namespace {

constexpr std::string_view kTag = "NftFilters";

namespace fs = std::filesystem;

// Lets every early return after nft_ctx_new free the context without a call of its own.
struct ContextFree {
  void operator()(nft_ctx* context) const { nft_ctx_free(context); }
};
using Context = std::unique_ptr<nft_ctx, ContextFree>;

// Whether `path` lies in `folder` or below it (both absolute, normalised).
bool inside(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  // Compares whole path components, not characters: /opt/korvelvpn2/x is not inside
  // /opt/korvelvpn, although the text of one begins with the other. A path equal to the folder
  // counts as inside.
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

// Runs one batch as one nftables transaction: 0, or the code of its refusal.
std::uint32_t runBatch(nft_ctx* context, const json::Json& batch) {
  const auto text = json::writeCompact(batch, json::Utf8Policy::ReplaceInvalid);
  if (!text) return code(Win32Error::invalidParameter);
  if (nft_run_cmd_from_buffer(context, text->c_str()) != 0) {
    // The text is here to read only because makeNftWfpPort turned error buffering on.
    const char* detail = nft_ctx_get_error_buffer(context);
    log::warning(kTag, std::string("nftables refused the filter table: ") + (detail != nullptr ? detail : ""));
    return code(Win32Error::accessDenied);
  }
  return 0;
}

class NftWfpPort final : public WfpPort {
 public:
  NftWfpPort(NftWfpSettings settings, Context context, fs::path programFolder)
      : _table(std::move(settings.table)), _context(std::move(context)), _programFolder(std::move(programFolder)) {}

  ~NftWfpPort() override {
    // The destructor's body runs before the members go, so the context can still take this last
    // batch. With nothing in _persistent the batch has no filters and removes the table.
    std::lock_guard lock(_mutex);
    _sessions.clear();
    applyLocked(_persistent);
  }

  std::uint32_t openEngine(const WfpSessionOptions& options, WfpEngine& out) override {
    std::lock_guard lock(_mutex);
    const WfpEngine engine{_nextHandle++};
    _sessions[engine.value] = Session{.dynamic = options.dynamic};
    out = engine;
    return 0;
  }

  std::uint32_t closeEngine(WfpEngine engine) override {
    std::lock_guard lock(_mutex);
    const auto it = _sessions.find(engine.value);
    if (it == _sessions.end()) return code(Win32Error::invalidHandle);
    // Works on a copy, so that a refused batch leaves both _persistent and the session untouched
    // and the handle still valid for another close.
    auto persistent = _persistent;
    if (!it->second.dynamic) persistent.insert(persistent.end(), it->second.inForce.begin(), it->second.inForce.end());
    // A session with nothing in force changes nothing in the kernel, so no batch is run. Filters
    // still pending in an open transaction go with the session.
    if (!it->second.inForce.empty()) {
      if (const auto result = applyLocked(inForceLocked(persistent, it->first)); result != 0) return result;
    }
    _persistent = std::move(persistent);
    _sessions.erase(it);
    return 0;
  }

  std::uint32_t beginTransaction(WfpEngine engine) override {
    std::lock_guard lock(_mutex);
    auto* session = sessionLocked(engine);
    if (session == nullptr) return code(Win32Error::invalidHandle);
    if (session->inTransaction) return code(Win32Error::fwpTxnInProgress);
    session->inTransaction = true;
    return 0;
  }

  std::uint32_t commitTransaction(WfpEngine engine) override {
    std::lock_guard lock(_mutex);
    auto* session = sessionLocked(engine);
    if (session == nullptr) return code(Win32Error::invalidHandle);
    if (!session->inTransaction) return code(Win32Error::fwpNoTxnInProgress);
    // The transaction ends here whatever nftables answers: after a refusal the caller has to begin
    // again and add the filters anew.
    auto pending = std::move(session->pending);
    session->pending.clear();
    session->inTransaction = false;
    if (pending.empty()) return 0;
    session->inForce.insert(session->inForce.end(), pending.begin(), pending.end());
    if (const auto result = applyLocked(inForceLocked(_persistent)); result != 0) {
      // The pending filters were appended last, so cutting the tail restores the old list: 3 in
      // force and 2 pending make 5, and a refusal cuts back to 3.
      session->inForce.resize(session->inForce.size() - pending.size());
      return result;
    }
    return 0;
  }

  std::uint32_t abortTransaction(WfpEngine engine) override {
    std::lock_guard lock(_mutex);
    auto* session = sessionLocked(engine);
    if (session == nullptr) return code(Win32Error::invalidHandle);
    if (!session->inTransaction) return code(Win32Error::fwpNoTxnInProgress);
    session->pending.clear();
    session->inTransaction = false;
    return 0;
  }

  std::uint32_t addFilter(WfpEngine engine, const WfpFilter& filter, std::uint64_t* id) override {
    std::lock_guard lock(_mutex);
    auto* session = sessionLocked(engine);
    if (session == nullptr) return code(Win32Error::invalidHandle);
    if (const auto result = nftCheckFilter(filter); result != 0) return result;
    // The id is used up only after success, so a refused filter leaves its number to the next one.
    // Ids given inside a transaction that is aborted are not given again.
    const WfpActiveFilter added{_nextFilterId, filter};
    if (session->inTransaction) {
      session->pending.push_back(added);
    } else {
      session->inForce.push_back(added);
      if (const auto result = applyLocked(inForceLocked(_persistent)); result != 0) {
        session->inForce.pop_back();
        return result;
      }
    }
    ++_nextFilterId;
    if (id != nullptr) *id = added.id;
    return 0;
  }

  std::uint32_t appIdFromFileName(const std::string& path, WfpAppId& out) override {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return code(Win32Error::fileNotFound);
    out = wfpAppIdForPath(path);
    // The id comes from the path as given, while membership is judged on the resolved one. So
    // /proc/self/exe, a link, counts as an own program when its target lies in the program's
    // folder.
    const auto resolved = fs::weakly_canonical(path, error);
    std::lock_guard lock(_mutex);
    // An id must be entered here before a filter naming it is applied, since applyLocked looks the
    // set up while building the rules.
    if (!error && !_programFolder.empty() && inside(resolved, _programFolder)) _programApps.insert(out.id);
    return 0;
  }

 private:
  struct Session {
    bool dynamic = false;
    bool inTransaction = false;
    std::vector<WfpActiveFilter> inForce;
    std::vector<WfpActiveFilter> pending;
  };

  // The caller must hold _mutex, and may use the pointer only until the session is erased or the
  // lock released.
  Session* sessionLocked(WfpEngine engine) {
    const auto it = _sessions.find(engine.value);
    return it == _sessions.end() ? nullptr : &it->second;
  }

  // What is in force: `base`, then every open session's filters but those of `without`.
  std::vector<WfpActiveFilter> inForceLocked(std::vector<WfpActiveFilter> base, std::uint64_t without = 0) const {
    // Handles rise as sessions open, so the map yields the sessions in the order they were opened.
    for (const auto& [handle, session] : _sessions) {
      if (handle != without) base.insert(base.end(), session.inForce.begin(), session.inForce.end());
    }
    return base;
  }

  std::uint32_t applyLocked(const std::vector<WfpActiveFilter>& filters) {
    const auto programApp = [this](const WfpAppId& id) { return _programApps.count(id.id) > 0; };
    const auto batch = nftTableBatch(_table, filters, programApp);
    return runBatch(_context.get(), batch);
  }

  NftTable _table;
  Context _context;
  fs::path _programFolder;
  std::mutex _mutex;
  std::map<std::uint64_t, Session> _sessions;
  std::vector<WfpActiveFilter> _persistent;
  std::set<std::string> _programApps;
  // Starts at 1 because inForceLocked takes 0 to mean that no session is left out.
  std::uint64_t _nextHandle = 1;
  std::uint64_t _nextFilterId = 1;
};

}  // namespace

std::unique_ptr<WfpPort> makeNftWfpPort(NftWfpSettings settings) {
  if (::geteuid() != 0) return nullptr;
  Context context(nft_ctx_new(NFT_CTX_DEFAULT));
  if (!context) return nullptr;
  // The JSON output flag is also what makes the context read its commands as JSON.
  nft_ctx_output_set_flags(context.get(), nft_ctx_output_get_flags(context.get()) | NFT_CTX_OUTPUT_JSON);
  // Without the two buffers the library would write its output and errors to the program's stdout
  // and stderr.
  nft_ctx_buffer_output(context.get());
  nft_ctx_buffer_error(context.get());
  // A table an earlier run of the program left (it was killed, so it could not remove it)
  // goes first; a refusal here means nftables cannot be used at all.
  if (runBatch(context.get(), nftRemoveBatch(settings.table)) != 0) return nullptr;
  std::error_code error;
  const fs::path program =
      settings.programFile.empty() ? fs::read_symlink("/proc/self/exe", error) : fs::path(settings.programFile);
  // Stays empty when the program's path cannot be resolved, and then no application id counts as
  // the program's own. For /opt/korvelvpn/korvel_vpn it is /opt/korvelvpn, which also covers
  // /opt/korvelvpn/vpn/openvpn.
  fs::path folder;
  if (!error && !program.empty()) folder = fs::weakly_canonical(program, error).parent_path();
  if (error) folder.clear();
  return std::make_unique<NftWfpPort>(std::move(settings), std::move(context), std::move(folder));
}

}  // namespace korvel::platform::win
