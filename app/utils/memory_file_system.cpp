#include "app/utils/memory_file_system.h"

#include <algorithm>
#include <exception>

namespace korvel::app {

using toolkit::async::Completer;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

const char* opName(FileOp op) {
  switch (op) {
    case FileOp::status: return "status";
    case FileOp::read: return "read";
    case FileOp::write: return "write";
    case FileOp::rename: return "rename";
    case FileOp::remove: return "delete";
    case FileOp::narrowMode: return "chmod";
    case FileOp::createDirectories: return "create folder";
    case FileOp::list: return "list";
    case FileOp::canonical: return "resolve";
  }
  return "?";
}

}  // namespace

Task<> MemoryFileSystem::enter(FileOp op, std::string path) {
  _calls.emplace_back(op, path);
  if (_held.count(op) != 0) {
    Completer<void> go;
    _waiting.push_back(go);
    co_await go.future();
  }
  throwFault(op, path);
}

void MemoryFileSystem::throwFault(FileOp op, const std::string& path) {
  for (auto it = _faults.begin(); it != _faults.end(); ++it) {
    if (it->op != op || path.find(it->fragment) == std::string::npos) continue;
    if (it->remaining > 0 && --it->remaining == 0) _faults.erase(it);
    throw FileSystemException(opName(op), path, "injected fault");
  }
}

void MemoryFileSystem::release() {
  _held.clear();
  auto waiting = std::move(_waiting);
  _waiting.clear();
  for (auto& go : waiting) go.complete();
}

void MemoryFileSystem::failNext(FileOp op, std::string fragment, int times) {
  if (times > 0) _faults.push_back({op, std::move(fragment), times});
}
void MemoryFileSystem::failAlways(FileOp op, std::string fragment) { _faults.push_back({op, std::move(fragment), -1}); }
void MemoryFileSystem::clearFaults() { _faults.clear(); }

std::size_t MemoryFileSystem::count(FileOp op, const std::string& fragment) const {
  return static_cast<std::size_t>(std::count_if(_calls.begin(), _calls.end(), [&](const auto& call) {
    return call.first == op && call.second.find(fragment) != std::string::npos;
  }));
}

void MemoryFileSystem::put(const std::string& path, std::string text) { putWithTime(path, std::move(text), _clock.wallNow()); }

void MemoryFileSystem::putWithTime(const std::string& path, std::string text, time::WallTime modified) {
  _files[path] = File{std::move(text), modified};
  for (std::string folder = parentPath(path); !folder.empty() && _folders.insert(folder).second;) {
    const std::string up = parentPath(folder);
    if (up == folder) break;
    folder = up;
  }
}

std::optional<FileMode> MemoryFileSystem::mode(const std::string& path) const {
  auto it = _files.find(path);
  if (it == _files.end()) return std::nullopt;
  return it->second.mode;
}

std::optional<std::string> MemoryFileSystem::text(const std::string& path) const {
  auto it = _files.find(path);
  if (it == _files.end()) return std::nullopt;
  return it->second.text;
}

std::vector<std::string> MemoryFileSystem::names(const std::string& folder) const {
  std::vector<std::string> out;
  for (const auto& [path, file] : _files) {
    if (parentPath(path) == folder) out.push_back(fileName(path));
  }
  return out;
}

Future<FileStatus> MemoryFileSystem::status(std::string path) { return doStatus(std::move(path)); }
Future<std::string> MemoryFileSystem::readAll(std::string path) { return doRead(std::move(path)); }
Future<void> MemoryFileSystem::writeAndFlush(std::string path, std::string bytes, FileMode mode) {
  return doWrite(std::move(path), std::move(bytes), mode);
}
Future<void> MemoryFileSystem::replace(std::string target, std::string bytes, std::string temporary, FileMode mode) {
  return doReplace(std::move(target), std::move(bytes), std::move(temporary), mode);
}
Future<void> MemoryFileSystem::rename(std::string from, std::string to) { return doRename(std::move(from), std::move(to)); }
Future<void> MemoryFileSystem::remove(std::string path) { return doRemove(std::move(path)); }
Future<void> MemoryFileSystem::narrowMode(std::string path, FileMode mode) { return doNarrowMode(std::move(path), mode); }
Future<void> MemoryFileSystem::createDirectories(std::string path) { return doCreateDirectories(std::move(path)); }
Future<std::vector<DirectoryEntry>> MemoryFileSystem::list(std::string folder) { return doList(std::move(folder)); }
Future<std::string> MemoryFileSystem::canonical(std::string path) { return doCanonical(std::move(path)); }

Task<FileStatus> MemoryFileSystem::doStatus(std::string path) {
  co_await enter(FileOp::status, path);
  FileStatus out;
  if (auto it = _files.find(path); it != _files.end()) {
    out.kind = FileKind::regular;
    out.modified = it->second.modified;
    out.size = it->second.text.size();
  } else if (_folders.count(path) != 0) {
    out.kind = FileKind::directory;
  }
  co_return out;
}

Task<std::string> MemoryFileSystem::doRead(std::string path) {
  co_await enter(FileOp::read, path);
  auto it = _files.find(path);
  if (it == _files.end()) throw FileSystemException("read", path, "no such file");
  co_return it->second.text;
}

Task<> MemoryFileSystem::doWrite(std::string path, std::string bytes, FileMode mode) {
  co_await enter(FileOp::write, path);
  if (_folders.count(parentPath(path)) == 0) throw FileSystemException("write", path, "no such folder");
  _made.emplace_back(path, mode);
  _files[path] = File{std::move(bytes), _clock.wallNow(), mode};
}

Task<> MemoryFileSystem::doReplace(std::string target, std::string bytes, std::string temporary, FileMode mode) {
  std::exception_ptr failure;
  try {
    co_await doWrite(temporary, std::move(bytes), mode);
    co_await doRename(temporary, target);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    _files.erase(temporary);
    std::rethrow_exception(failure);
  }
}

Task<> MemoryFileSystem::doRename(std::string from, std::string to) {
  co_await enter(FileOp::rename, from + " -> " + to);
  auto it = _files.find(from);
  if (it == _files.end()) throw FileSystemException("rename", from, "no such file");
  if (_folders.count(parentPath(to)) == 0) throw FileSystemException("rename", to, "no such folder");
  File moved = std::move(it->second);
  _files.erase(it);
  _files[to] = std::move(moved);
}

Task<> MemoryFileSystem::doRemove(std::string path) {
  co_await enter(FileOp::remove, path);
  if (_files.erase(path) == 0) throw FileSystemException("delete", path, "no such file");
}

Task<> MemoryFileSystem::doNarrowMode(std::string path, FileMode mode) {
  co_await enter(FileOp::narrowMode, path);
  auto it = _files.find(path);
  if (it == _files.end()) throw FileSystemException("chmod", path, "no such file");
  it->second.mode = it->second.mode & mode;
}

Task<> MemoryFileSystem::doCreateDirectories(std::string path) {
  co_await enter(FileOp::createDirectories, path);
  for (std::string folder = path; !folder.empty() && _folders.insert(folder).second;) {
    const std::string up = parentPath(folder);
    if (up == folder) break;
    folder = up;
  }
}

Task<std::vector<DirectoryEntry>> MemoryFileSystem::doList(std::string folder) {
  co_await enter(FileOp::list, folder);
  if (_folders.count(folder) == 0) throw FileSystemException("list", folder, "no such folder");
  std::vector<DirectoryEntry> out;
  for (const auto& [path, file] : _files) {
    if (parentPath(path) == folder) out.push_back({fileName(path), FileStatus{FileKind::regular, file.modified}});
  }
  co_return out;
}

Task<std::string> MemoryFileSystem::doCanonical(std::string path) {
  co_await enter(FileOp::canonical, path);
  if (_files.count(path) == 0 && _folders.count(path) == 0) throw FileSystemException("resolve", path, "no such file");
  co_return path;
}

}  // namespace korvel::app
