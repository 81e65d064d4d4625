// The secured operations of the simulated file system (secured_file_port.h).

#include <algorithm>

#include "platform/win/errors/win32_error.h"
#include "platform/win/files/path_text.h"
#include "platform/win/files/sim_file_system.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win {
namespace sim {

namespace {

// The owner a new object gets: the creating token's, here an administrator's.
constexpr std::string_view kCreatorOwner = kAdministratorsSid;

// Names are compared exactly; any other name makes enablePrivilege fail at its lookup stage with
// noSuchPrivilege.
bool isKnownPrivilege(const std::string& name) {
  return name == "SeRestorePrivilege" || name == "SeTakeOwnershipPrivilege" || name == "SeBackupPrivilege" ||
         name == "SeSecurityPrivilege";
}

// Fills only the gaps: a descriptor parsed from "D:P(A;;FA;;;SY)" names no owner or group, so both
// become S-1-5-32-544, while one with "O:SY" keeps S-1-5-18. The DACL is passed on unchanged, and
// a missing one stays nullopt.
SecurityDescriptor ownedByCreator(SecurityDescriptor security) {
  if (security.owner.empty()) security.owner = std::string(kCreatorOwner);
  if (security.group.empty()) security.group = std::string(kCreatorOwner);
  return security;
}

}  // namespace

// A junction is an ordinary folder entry plus a mark in _junctions. addFolder locks _mutex itself,
// and std::mutex is not recursive, so it has to run before the lock is taken here.
void SimFileSystem::addJunction(const std::string& folder) {
  addFolder(folder);
  std::lock_guard lock(_mutex);
  _junctions.insert(keyOf(folder));
}

bool SimFileSystem::folderExists(const std::string& folder) const {
  std::lock_guard lock(_mutex);
  return _folders.contains(keyOf(folder));
}

// Gives a copy, so the caller can inspect it without the lock. Folders from addFolder and files
// from putFile or create get no descriptor from those calls and answer nullopt until a secured
// operation stores one.
std::optional<SecurityDescriptor> SimFileSystem::securityOf(const std::string& path) const {
  std::lock_guard lock(_mutex);
  if (auto it = _security.find(keyOf(path)); it != _security.end()) {
    return it->second;
  }
  return std::nullopt;
}

// Folder attributes are worked out from the two sets on each call; only files have stored ones. A
// file that did not come through securedCreateNew or securedMove has no entry and reports the
// default attributes, while nullopt means that nothing exists at the path.
std::optional<FileAttributes> SimFileSystem::attributesOf(const std::string& path) const {
  std::lock_guard lock(_mutex);
  const std::string key = keyOf(path);
  if (_folders.contains(key)) {
    return FileAttributes{.directory = true, .reparsePoint = _junctions.contains(key)};
  }
  if (_files.contains(key)) {
    auto it = _attributes.find(key);
    return it != _attributes.end() ? it->second : FileAttributes{};
  }
  return std::nullopt;
}

// One pending failure is kept per operation, so a second call for the same `op` replaces the first
// instead of queueing behind it. A count of 0 or less never fires.
void SimFileSystem::failSecured(SecuredOp op, std::uint32_t error, int count) {
  std::lock_guard lock(_mutex);
  _securedFailures[op] = {error, count};
}

// Affects only later enablePrivilege calls; privileges already in _enabledPrivileges stay there
// until their grant restores them.
void SimFileSystem::setPrivilegesHeld(bool held) {
  std::lock_guard lock(_mutex);
  _privilegesHeld = held;
}

std::set<std::string> SimFileSystem::enabledPrivileges() const {
  std::lock_guard lock(_mutex);
  return _enabledPrivileges;
}

void SimFileSystem::refuseOwner(const std::string& path) {
  std::lock_guard lock(_mutex);
  _ownerRefused.insert(keyOf(path));
}

// Call with the lock held. The operations ask this before they look at any state, so an injected
// error wins over a real one and uses up one count even if the call would have failed anyway. With
// {5, 2} stored, the first call returns 5 and leaves 1, the second returns 5 and erases the entry,
// and the third returns nullopt.
std::optional<std::uint32_t> SimFileSystem::injectedSecured(SecuredOp op) {
  auto it = _securedFailures.find(op);
  if (it == _securedFailures.end() || it->second.second <= 0) {
    return std::nullopt;
  }
  std::uint32_t error = it->second.first;
  if (--it->second.second == 0) {
    _securedFailures.erase(it);
  }
  return error;
}

// For a missing "C:\A\b.txt" the answer is fileNotFound when "C:\A" exists and pathNotFound when
// it does not.
std::uint32_t SimFileSystem::notFoundCode(const std::string& path) const {
  return _folders.contains(keyOf(parentFolder(path))) ? code(Win32Error::fileNotFound)
                                                       : code(Win32Error::pathNotFound);
}

AttributesResult SimFileSystem::securedAttributes(const std::string& path) {
  // attributesOf takes and releases the lock itself, so it must be called before the guard below.
  // The lock is then needed only for notFoundCode, which reads _folders.
  if (auto attributes = attributesOf(path)) {
    return {0, *attributes};
  }
  std::lock_guard lock(_mutex);
  return {notFoundCode(path), {}};
}

std::uint32_t SimFileSystem::securedCreateFolder(const std::string& path, const SecurityDescriptor& security) {
  std::lock_guard lock(_mutex);
  if (auto error = injectedSecured(SecuredOp::createFolder)) return *error;
  const std::string key = keyOf(path);
  // Files and folders share one namespace, so a file of the same name blocks the folder too. This
  // comes before the parent checks: an existing folder answers alreadyExists even under a parent
  // that denies writes, which lets a caller treat that code as "already there".
  if (_folders.contains(key) || _files.contains(key)) return code(Win32Error::alreadyExists);
  const std::string parent = keyOf(parentFolder(path));
  // Only one level is created per call. Unlike addFolder, this does not bring in missing parents,
  // so a caller has to create a tree from the top down.
  if (!_folders.contains(parent)) return code(Win32Error::pathNotFound);
  if (_readOnlyFolders.contains(parent)) return code(Win32Error::accessDenied);
  _folders.insert(key);
  _security[key] = ownedByCreator(security);
  return 0;
}

std::uint32_t SimFileSystem::securedRemoveFolder(const std::string& path) {
  std::lock_guard lock(_mutex);
  if (auto error = injectedSecured(SecuredOp::removeFolder)) return *error;
  const std::string key = keyOf(path);
  if (!_folders.contains(key)) return notFoundCode(path);
  // Matches direct children only. The test against `key` itself matters for a root, whose parent
  // folder can be the root again: without it an empty root would count as its own content.
  const auto inside = [&](const std::string& entry) { return entry != key && keyOf(parentFolder(entry)) == key; };
  if (std::any_of(_folders.begin(), _folders.end(), inside) ||
      std::any_of(_files.begin(), _files.end(), [&](const auto& file) { return inside(file.first); })) {
    return code(Win32Error::dirNotEmpty);
  }
  // The junction mark and the descriptor go with the folder, so a folder created later under the
  // same name starts as a plain one with its own security.
  _folders.erase(key);
  _junctions.erase(key);
  _security.erase(key);
  return 0;
}

std::uint32_t SimFileSystem::securedCreateNew(const std::string& path, const SecurityDescriptor& security,
                                              SecuredCreateOptions options) {
  std::lock_guard lock(_mutex);
  if (auto error = injectedSecured(SecuredOp::createNew)) return *error;
  const std::string key = keyOf(path);
  const std::string folder = keyOf(parentFolder(path));
  if (!_folders.contains(folder)) return code(Win32Error::pathNotFound);
  if (_files.contains(key) || _folders.contains(key)) return code(Win32Error::fileExists);
  if (_readOnlyFolders.contains(folder)) return code(Win32Error::accessDenied);
  // The key is the normalised path, while the stored text keeps the caller's spelling for filesIn
  // to return. Marking the key in _open holds the file without sharing: until securedClose,
  // deleting or moving it answers accessDenied.
  _files[key] = {path, {}};
  _open.insert(key);
  _security[key] = ownedByCreator(security);
  _attributes[key] = FileAttributes{.hidden = options.hidden, .notContentIndexed = options.notContentIndexed};
  return 0;
}

SecuredWriteResult SimFileSystem::securedWrite(const std::string& path, std::span<const std::uint8_t> bytes) {
  {
    // The guard lives in its own block because write() locks the same mutex; holding it across
    // that call would deadlock.
    std::lock_guard lock(_mutex);
    if (auto error = injectedSecured(SecuredOp::write)) return {*error, 0};
  }
  auto result = write(path, bytes);
  // write() has its own failures set by failNext, and those arrive here as genFailure, whereas
  // failSecured picks the exact code. The count can be smaller than the input when setWriteChunk
  // is in force, and the result is still 0.
  return {result.error == FileError::none ? 0u : code(Win32Error::genFailure), result.written};
}

std::uint32_t SimFileSystem::securedFlush(const std::string& path) {
  {
    std::lock_guard lock(_mutex);
    if (auto error = injectedSecured(SecuredOp::flush)) return *error;
  }
  return flush(path) == FileError::none ? 0u : code(Win32Error::invalidHandle);
}

std::uint32_t SimFileSystem::securedClose(const std::string& path) {
  // There is no SecuredOp for closing. A failure is injected with failNext(FileOp::close) and
  // shows up as invalidHandle, though the file is released all the same.
  return close(path) == FileError::none ? 0u : code(Win32Error::invalidHandle);
}

std::uint32_t SimFileSystem::securedDelete(const std::string& path) {
  std::lock_guard lock(_mutex);
  if (auto error = injectedSecured(SecuredOp::deleteFile)) return *error;
  const std::string key = keyOf(path);
  // Folders are refused here and have to go through securedRemoveFolder; a file still held by its
  // creator has to be closed first.
  if (_folders.contains(key) || _open.contains(key)) return code(Win32Error::accessDenied);
  if (_files.erase(key) == 0) return notFoundCode(path);
  _security.erase(key);
  _attributes.erase(key);
  return 0;
}

std::uint32_t SimFileSystem::securedMove(const std::string& from, const std::string& to) {
  std::lock_guard lock(_mutex);
  if (auto error = injectedSecured(SecuredOp::moveReplace)) return *error;
  const std::string fromKey = keyOf(from);
  const std::string toKey = keyOf(to);
  auto it = _files.find(fromKey);
  if (it == _files.end()) return notFoundCode(from);
  if (_open.contains(fromKey) || _open.contains(toKey) || _folders.contains(toKey)) {
    return code(Win32Error::accessDenied);
  }
  if (!_folders.contains(keyOf(parentFolder(to)))) return code(Win32Error::pathNotFound);
  // The bytes are taken out before the erase, which invalidates the iterator. The assignment that
  // follows replaces an existing target's content and stores `to` as the new path text.
  auto bytes = std::move(it->second.second);
  _files.erase(it);
  _files[toKey] = {to, std::move(bytes)};
  // A moved file keeps its own security and attributes.
  _security[toKey] = _security[fromKey];
  _security.erase(fromKey);
  _attributes[toKey] = _attributes[fromKey];
  _attributes.erase(fromKey);
  return 0;
}

// Checks only that the object exists and records no open handle. The SimSecuredObject made
// afterwards looks its path up again on each call, so it sees later changes, including removal.
std::uint32_t SimFileSystem::securedOpen(const std::string& path) {
  std::lock_guard lock(_mutex);
  if (auto error = injectedSecured(SecuredOp::openObject)) return *error;
  const std::string key = keyOf(path);
  return _folders.contains(key) || _files.contains(key) ? 0u : notFoundCode(path);
}

AttributesResult SimFileSystem::securedTag(const std::string& path) {
  {
    std::lock_guard lock(_mutex);
    if (auto error = injectedSecured(SecuredOp::tagInformation)) return {*error, {}};
  }
  // The guard has been released by now, as securedAttributes locks for itself.
  return securedAttributes(path);
}

std::uint32_t SimFileSystem::securedSetSecurity(const std::string& path, const std::string& owner,
                                                const std::string& group, const Dacl& dacl) {
  std::lock_guard lock(_mutex);
  if (auto error = injectedSecured(SecuredOp::setSecurity)) return *error;
  const std::string key = keyOf(path);
  if (!_folders.contains(key) && !_files.contains(key)) return notFoundCode(path);
  // The subscript adds an empty descriptor for an object that had none, such as a folder made by
  // addFolder.
  auto& security = _security[key];
  // Giving an object to another owner takes the restore privilege, enabled.
  if (owner != kCreatorOwner && owner != security.owner && !_enabledPrivileges.contains("SeRestorePrivilege")) {
    // With the privilege off, giving an object owned by S-1-5-32-544 to S-1-5-18 ends here before
    // owner, group or DACL is changed. Setting S-1-5-32-544, or the owner it already has, needs no
    // privilege.
    return code(Win32Error::invalidOwner);
  }
  // For a path given to refuseOwner the call still returns 0 and applies the group and DACL, so
  // only reading the owner back through securedOwner reveals that it did not change.
  if (!_ownerRefused.contains(key)) {
    security.owner = owner;
  }
  security.group = group;
  Dacl applied = dacl;
  // The stored DACL is protected whatever the caller's isProtected says, so securityOf can differ
  // from the argument in that one flag.
  applied.isProtected = true;
  security.dacl = applied;
  return 0;
}

OwnerResult SimFileSystem::securedOwner(const std::string& path) {
  std::lock_guard lock(_mutex);
  auto it = _security.find(keyOf(path));
  if (it == _security.end()) return {notFoundCode(path), {}};
  return {0, it->second.owner};
}

// Runs the stages in the order open token, look up, adjust, and returns the one that failed, with
// its code in `error`; Stage::none means success. `wasEnabled` is written only on success, so
// callers should initialise it.
PrivilegeResult::Stage SimFileSystem::enablePrivilege(const std::string& name, std::uint32_t& error,
                                                      bool& wasEnabled) {
  std::lock_guard lock(_mutex);
  if (auto injected = injectedSecured(SecuredOp::openToken)) {
    error = *injected;
    return PrivilegeResult::Stage::openToken;
  }
  if (auto injected = injectedSecured(SecuredOp::lookupPrivilege)) {
    error = *injected;
    return PrivilegeResult::Stage::lookup;
  }
  if (!isKnownPrivilege(name)) {
    error = code(Win32Error::noSuchPrivilege);
    return PrivilegeResult::Stage::lookup;
  }
  if (auto injected = injectedSecured(SecuredOp::adjustPrivilege)) {
    error = *injected;
    return PrivilegeResult::Stage::adjust;
  }
  // The adjustment itself succeeds, but the last error says the privilege is not held.
  if (!_privilegesHeld) {
    error = code(Win32Error::notAllAssigned);
    return PrivilegeResult::Stage::adjust;
  }
  // insert().second is true when the name was new, so the first enable reports false and a second
  // one while the first is active reports true. restorePrivilege relies on this to know whether to
  // switch the privilege off.
  wasEnabled = !_enabledPrivileges.insert(name).second;
  error = 0;
  return PrivilegeResult::Stage::none;
}

void SimFileSystem::restorePrivilege(const std::string& name, bool wasEnabled) {
  std::lock_guard lock(_mutex);
  // With nested grants the inner one has wasEnabled true and leaves the privilege on; the outer
  // one, which really switched it on, removes it.
  if (!wasEnabled) {
    _enabledPrivileges.erase(name);
  }
}

}  // namespace sim

namespace {

// Stands for the handle of a file that securedCreateNew has already marked open, and is
// responsible for closing it. It refers to the file system without owning it, so the file system
// must outlive it.
class SimSecuredFile final : public SecuredFile {
 public:
  SimSecuredFile(sim::SimFileSystem& fs, std::string path) : _fs(fs), _path(std::move(path)) {}
  ~SimSecuredFile() override { close(); }

  SecuredWriteResult write(std::span<const std::uint8_t> bytes) override {
    return _open ? _fs.securedWrite(_path, bytes) : SecuredWriteResult{code(Win32Error::invalidHandle), 0};
  }
  std::uint32_t flush() override { return _open ? _fs.securedFlush(_path) : code(Win32Error::invalidHandle); }
  std::uint32_t close() override {
    if (!_open) return 0;
    // Cleared before the call because the file is released even when closing reports an error. A
    // repeated close, including the destructor's, then returns 0 and cannot release the path a
    // second time.
    _open = false;
    return _fs.securedClose(_path);
  }

 private:
  sim::SimFileSystem& _fs;
  std::string _path;
  bool _open = true;
};

class SimSecuredObject final : public SecuredObject {
 public:
  SimSecuredObject(sim::SimFileSystem& fs, std::string path) : _fs(fs), _path(std::move(path)) {}
  AttributesResult tagInformation() override { return _fs.securedTag(_path); }
  std::uint32_t setSecurity(const std::string& owner, const std::string& group, const Dacl& dacl) override {
    return _fs.securedSetSecurity(_path, owner, group, dacl);
  }
  OwnerResult owner() override { return _fs.securedOwner(_path); }

 private:
  sim::SimFileSystem& _fs;
  std::string _path;
};

// Holds the privilege for as long as the object lives; dropping the grant early switches it off
// before the work that needs it.
class SimPrivilegeGrant final : public PrivilegeGrant {
 public:
  SimPrivilegeGrant(sim::SimFileSystem& fs, std::string name, bool wasEnabled)
      : _fs(fs), _name(std::move(name)), _wasEnabled(wasEnabled) {}
  ~SimPrivilegeGrant() override { _fs.restorePrivilege(_name, _wasEnabled); }

 private:
  sim::SimFileSystem& _fs;
  std::string _name;
  bool _wasEnabled;
};

class SimSecuredFilePort final : public SecuredFilePort {
 public:
  explicit SimSecuredFilePort(sim::SimFileSystem& fs) : _fs(fs) {}

  AttributesResult attributes(const std::string& path) override { return _fs.securedAttributes(path); }
  std::uint32_t createFolder(const std::string& path, const SecurityDescriptor& security) override {
    return _fs.securedCreateFolder(path, security);
  }
  std::uint32_t removeFolder(const std::string& path) override { return _fs.securedRemoveFolder(path); }
  SecuredCreateResult createNew(const std::string& path, const SecurityDescriptor& security,
                                SecuredCreateOptions options) override {
    // A nonzero code is an error and yields no file object. On success the path is already marked
    // open, and from here the returned object is what closes it.
    if (auto error = _fs.securedCreateNew(path, security, options)) return {error, nullptr};
    return {0, std::make_unique<SimSecuredFile>(_fs, path)};
  }
  std::uint32_t deleteFile(const std::string& path) override { return _fs.securedDelete(path); }
  std::uint32_t moveReplace(const std::string& from, const std::string& to) override {
    return _fs.securedMove(from, to);
  }
  SecuredObjectResult openObject(const std::string& path) override {
    if (auto error = _fs.securedOpen(path)) return {error, nullptr};
    return {0, std::make_unique<SimSecuredObject>(_fs, path)};
  }
  PrivilegeResult enablePrivilege(const std::string& name) override {
    std::uint32_t error = 0;
    bool wasEnabled = false;
    auto stage = _fs.enablePrivilege(name, error, wasEnabled);
    // A failed stage gives no grant, so nothing is restored later: the failing paths leave
    // _enabledPrivileges untouched.
    if (stage != PrivilegeResult::Stage::none) return {stage, error, nullptr};
    return {PrivilegeResult::Stage::none, 0, std::make_unique<SimPrivilegeGrant>(_fs, name, wasEnabled)};
  }

 private:
  sim::SimFileSystem& _fs;
};

}  // namespace

// The port keeps only a reference to the host's file system, so the host must outlive the port and
// the objects it hands out.
std::unique_ptr<SecuredFilePort> makeSimSecuredFilePort(sim::SimHost& host) {
  return std::make_unique<SimSecuredFilePort>(host.facet<sim::SimFileSystem>());
}

}  // namespace korvel::platform::win
