/*
 * Keeps a file system in memory and offers it through the plain file port, with failures, short
 * writes and share conflicts that can be set up in advance. SimFilePort turns each port call into
 * a SimFileSystem call, and a successful create or append open returns a SimWritableFile that
 * names its file by path. Open state lives in the file system: _open holds files opened without
 * sharing, _appending counts shared append opens. Each public operation that touches this state
 * takes the one non-recursive mutex, so none may call another while holding it.
 */
#include "platform/win/files/sim_file_system.h"

#include <algorithm>

#include "platform/win/files/path_text.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win {
namespace sim {

// The sets and maps of paths are indexed by this key, so each lookup has to go through it; a raw
// path could miss an entry that differs only in case or slashes.
std::string SimFileSystem::keyOf(const std::string& path) { return pathKey(path); }

void SimFileSystem::addFolder(const std::string& folder) {
  std::lock_guard lock(_mutex);
  // A folder brings its parents, as a created tree would.
  for (std::string at = keyOf(folder); !at.empty(); at = keyOf(parentFolder(at))) {
    // Stops at the first folder already known, because its parents were added with it, or at a
    // root that is its own parent, which would otherwise loop forever.
    if (!_folders.insert(at).second || parentFolder(at) == at) {
      break;
    }
  }
}

// Applies to entries created directly in this folder, not in folders below it. Existing files can
// still be read, but openAppend refuses them as well.
void SimFileSystem::denyWrites(const std::string& folder) {
  std::lock_guard lock(_mutex);
  _readOnlyFolders.insert(keyOf(folder));
}

void SimFileSystem::putFile(const std::string& path, std::vector<std::uint8_t> bytes) {
  // Has to come before the lock, which addFolder takes itself. The file is then stored whatever
  // denyWrites says, replacing earlier content.
  addFolder(parentFolder(path));
  std::lock_guard lock(_mutex);
  _files[keyOf(path)] = {path, std::move(bytes)};
}

// Returns a copy and ignores open handles and share modes. An empty file gives an empty vector;
// nullopt means there is no such file.
std::optional<std::vector<std::uint8_t>> SimFileSystem::read(const std::string& path) const {
  std::lock_guard lock(_mutex);
  if (auto it = _files.find(keyOf(path)); it != _files.end()) {
    return it->second.second;
  }
  return std::nullopt;
}

bool SimFileSystem::exists(const std::string& path) const {
  std::lock_guard lock(_mutex);
  return _files.contains(keyOf(path));
}

std::vector<std::string> SimFileSystem::filesIn(const std::string& folder) const {
  std::lock_guard lock(_mutex);
  std::vector<std::string> out;
  const std::string key = keyOf(folder);
  for (const auto& [fileKey, file] : _files) {
    // Compares the direct parent only, so files in subfolders are left out. The result follows the
    // order of the keys, not of creation.
    if (keyOf(parentFolder(fileKey)) == key) {
      out.push_back(file.first);
    }
  }
  return out;
}

// Replaces a failure still pending for the same `op`.
void SimFileSystem::failNext(FileOp op, FileError error, int count) {
  std::lock_guard lock(_mutex);
  _failures[op] = {error, count};
}

void SimFileSystem::setWriteChunk(std::size_t bytes) {
  std::lock_guard lock(_mutex);
  _writeChunk = bytes;
}

void SimFileSystem::setWritableByNonAdministrators(const std::string& folder, bool writable) {
  std::lock_guard lock(_mutex);
  if (writable) {
    _openToEveryone.insert(keyOf(folder));
  } else {
    _openToEveryone.erase(keyOf(folder));
  }
}

// Called with the lock held.
std::optional<FileError> SimFileSystem::injected(FileOp op) {
  // The count drops with each hit and the entry goes at zero: a count of 2 fails two calls, and
  // the third runs normally.
  auto it = _failures.find(op);
  if (it == _failures.end() || it->second.second <= 0) {
    return std::nullopt;
  }
  FileError error = it->second.first;
  if (--it->second.second == 0) {
    _failures.erase(it);
  }
  return error;
}

FileError SimFileSystem::openByOther(const std::string& path, FileAccess access) const {
  std::lock_guard lock(_mutex);
  const std::string key = keyOf(path);
  if (_open.contains(key)) {
    return FileError::sharingViolation;  // held without sharing
  }
  if (auto it = _appending.find(key); it != _appending.end()) {
    const FileShare share = it->second.first;
    // A holder sharing nothing blocks both kinds of access. Any mode short of readWrite still lets
    // others read but refuses a write.
    if (share == FileShare::none || (access == FileAccess::write && share != FileShare::readWrite)) {
      return FileError::sharingViolation;
    }
    // The other opener is taken to share everything itself: only the holder's mode decides.
  }
  return FileError::none;
}

// Creates the file if it is missing and otherwise keeps its content. Several append opens of one
// file can coexist, counted in _appending, but only when they all share readWrite.
FileError SimFileSystem::openAppend(const std::string& path, FileShare share) {
  std::lock_guard lock(_mutex);
  if (auto error = injected(FileOp::openForAppend)) {
    return *error;
  }
  const std::string key = keyOf(path);
  const std::string folder = keyOf(parentFolder(path));
  if (!_folders.contains(folder)) {
    return FileError::notFound;
  }
  if (_readOnlyFolders.contains(folder)) {
    return FileError::accessDenied;
  }
  if (_open.contains(key)) {
    return FileError::sharingViolation;
  }
  auto held = _appending.find(key);
  // Both this open and those held write: each must share writing with the other.
  if (held != _appending.end() && (held->second.first != FileShare::readWrite || share != FileShare::readWrite)) {
    return FileError::sharingViolation;
  }
  if (!_files.contains(key)) {
    _files[key] = {path, {}};
  }
  if (held == _appending.end()) {
    // One share mode per file is enough: a second open gets past the check above only if both
    // modes are readWrite, so the stored mode holds for all of them.
    _appending[key] = {share, 1};
  } else {
    ++held->second.second;
  }
  return FileError::none;
}

FileError SimFileSystem::closeAppend(const std::string& path) {
  std::lock_guard lock(_mutex);
  auto it = _appending.find(keyOf(path));
  const bool wasOpen = it != _appending.end();
  // The file stays held until the last append open closes: with two opens the first close leaves
  // 1, the second erases the entry.
  if (wasOpen && --it->second.second == 0) {
    _appending.erase(it);
  }
  // Checked after the release, so an injected close error does not leave the file held.
  if (auto error = injected(FileOp::close)) {
    return *error;
  }
  return wasOpen ? FileError::none : FileError::notFound;
}

FileError SimFileSystem::create(const std::string& path) {
  std::lock_guard lock(_mutex);
  if (auto error = injected(FileOp::createNew)) {
    return *error;
  }
  const std::string key = keyOf(path);
  const std::string folder = keyOf(parentFolder(path));
  if (!_folders.contains(folder)) {
    return FileError::notFound;
  }
  // Tested before the write denial, so an existing file in a denied folder reports exists, not
  // accessDenied.
  if (_files.contains(key)) {
    return FileError::exists;
  }
  if (_readOnlyFolders.contains(folder)) {
    return FileError::accessDenied;
  }
  _files[key] = {path, {}};
  _open.insert(key);
  return FileError::none;
}

WriteResult SimFileSystem::write(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(_mutex);
  if (auto error = injected(FileOp::write)) {
    return {*error, 0};
  }
  auto it = _files.find(keyOf(path));
  // A file that exists but is not open also answers notFound, since the open entry plays the part
  // of the handle.
  if (it == _files.end() || (!_open.contains(it->first) && !_appending.contains(it->first))) {
    return {FileError::notFound, 0};
  }
  // With a chunk of 4, a 10-byte write stores 4 bytes and reports 4 without an error. The caller
  // has to send the rest again, which takes three calls of 4, 4 and 2 bytes.
  std::size_t count = _writeChunk == 0 ? bytes.size() : std::min(bytes.size(), _writeChunk);
  // There is no file position: bytes go to the end, for new files and append opens alike.
  it->second.second.insert(it->second.second.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
  return {FileError::none, count};
}

FileError SimFileSystem::flush(const std::string& path) {
  std::lock_guard lock(_mutex);
  if (auto error = injected(FileOp::flush)) {
    return *error;
  }
  const std::string key = keyOf(path);
  return _open.contains(key) || _appending.contains(key) ? FileError::none : FileError::notFound;
}

FileError SimFileSystem::close(const std::string& path) {
  std::lock_guard lock(_mutex);
  // Released before the injected error is looked at, so a failed close still frees the file for
  // remove and moveReplace.
  bool wasOpen = _open.erase(keyOf(path)) > 0;
  if (auto error = injected(FileOp::close)) {
    return *error;
  }
  return wasOpen ? FileError::none : FileError::notFound;
}

FileError SimFileSystem::remove(const std::string& path) {
  std::lock_guard lock(_mutex);
  if (auto error = injected(FileOp::remove)) {
    return *error;
  }
  const std::string key = keyOf(path);
  if (_open.contains(key)) {
    return FileError::accessDenied;  // open without sharing
  }
  if (_appending.contains(key)) {
    return FileError::sharingViolation;  // no share mode here lets others delete
  }
  return _files.erase(key) > 0 ? FileError::none : FileError::notFound;
}

FileError SimFileSystem::moveReplace(const std::string& from, const std::string& to) {
  std::lock_guard lock(_mutex);
  if (auto error = injected(FileOp::moveReplace)) {
    return *error;
  }
  const std::string fromKey = keyOf(from);
  const std::string toKey = keyOf(to);
  auto it = _files.find(fromKey);
  if (it == _files.end()) {
    return FileError::notFound;
  }
  if (_open.contains(fromKey) || _open.contains(toKey)) {
    return FileError::accessDenied;
  }
  if (_appending.contains(fromKey) || _appending.contains(toKey)) {
    return FileError::sharingViolation;
  }
  if (!_folders.contains(keyOf(parentFolder(to)))) {
    return FileError::notFound;
  }
  // Moved out first, as erasing the entry destroys the bytes and invalidates the iterator. An
  // existing target is overwritten.
  auto bytes = std::move(it->second.second);
  _files.erase(it);
  _files[toKey] = {to, std::move(bytes)};
  return FileError::none;
}

bool SimFileSystem::isWritableByNonAdministrators(const std::string& folder) const {
  std::lock_guard lock(_mutex);
  // The folder or any folder above it.
  for (std::string at = keyOf(folder); !at.empty();) {
    if (_openToEveryone.contains(at)) {
      return true;
    }
    std::string parent = keyOf(parentFolder(at));
    // A root can be its own parent; without this stop the walk would never end. A mark on
    // "C:\Tools" makes "C:\Tools\bin" writable too, but not the other way round.
    if (parent == at) {
      break;
    }
    at = parent;
  }
  return false;
}

}  // namespace sim

namespace {

// A file open for writing; an append open also gives its sharing back when it closes.
class SimWritableFile final : public WritableFile {
 public:
  SimWritableFile(sim::SimFileSystem& fs, std::string path, bool append = false)
      : _fs(fs), _path(std::move(path)), _append(append) {}
  // Closes a file the caller left open; an error from that close is lost, so callers who care must
  // call close() themselves.
  ~SimWritableFile() override { close(); }

  WriteResult write(std::span<const std::uint8_t> bytes) override {
    return _open ? _fs.write(_path, bytes) : WriteResult{FileError::notFound, 0};
  }
  FileError flush() override { return _open ? _fs.flush(_path) : FileError::notFound; }
  FileError close() override {
    if (!_open) {
      return FileError::none;
    }
    // Cleared first so that a second close does nothing. For append opens this matters most, as
    // closing twice would take away another opener's count.
    _open = false;
    return _append ? _fs.closeAppend(_path) : _fs.close(_path);
  }

 private:
  sim::SimFileSystem& _fs;
  std::string _path;
  bool _append;
  bool _open = true;
};

class SimFilePort final : public FilePort {
 public:
  explicit SimFilePort(sim::SimFileSystem& fs) : _fs(fs) {}

  CreateResult createNew(const std::string& path) override {
    if (auto error = _fs.create(path); error != FileError::none) {
      return {error, nullptr};
    }
    return {FileError::none, std::make_unique<SimWritableFile>(_fs, path)};
  }
  CreateResult openForAppend(const std::string& path, FileShare share) override {
    if (auto error = _fs.openAppend(path, share); error != FileError::none) {
      return {error, nullptr};
    }
    // The `true` makes close() go to closeAppend; a plain close would look in _open and leave the
    // append count standing.
    return {FileError::none, std::make_unique<SimWritableFile>(_fs, path, true)};
  }
  FileError remove(const std::string& path) override { return _fs.remove(path); }
  ReadResult readUpTo(const std::string& path, std::size_t maxBytes) override {
    auto bytes = _fs.read(path);
    if (!bytes) return {FileError::notFound, {}, false};
    ReadResult result;
    // Judged before the cut: 10 bytes with a limit of 4 give 4 bytes and truncated true, while a
    // limit of exactly 10 gives all of them and false.
    result.truncated = bytes->size() > maxBytes;
    if (result.truncated) bytes->resize(maxBytes);
    result.bytes = std::move(*bytes);
    return result;
  }
  FileError moveReplace(const std::string& from, const std::string& to) override { return _fs.moveReplace(from, to); }
  bool isWritableByNonAdministrators(const std::string& folder) override {
    return _fs.isWritableByNonAdministrators(folder);
  }

 private:
  sim::SimFileSystem& _fs;
};

}  // namespace

// The port and its files refer to the host's file system without owning it, so the host must
// outlive them.
std::unique_ptr<FilePort> makeSimFilePort(sim::SimHost& host) {
  return std::make_unique<SimFilePort>(host.facet<sim::SimFileSystem>());
}

}  // namespace korvel::platform::win
