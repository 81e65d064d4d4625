#pragma once

// SimFileSystem: the simulated file system of the file port, a facet of the shared SimHost.
// Files are byte strings under Windows path texts (compared case-insensitively, "/" taken
// as "\"); folders exist when added (a file's folder must exist to create it there).
//
//   auto& fs = host.facet<SimFileSystem>();
//   fs.addFolder("C:\\Users\\alice\\Documents");
//   fs.denyWrites("C:\\Users\\alice\\Documents");         // creation there: accessDenied
//   fs.failNext(FileOp::write, FileError::ioError);       // the next write fails once
//   fs.setWritableByNonAdministrators("C:\\Tools", true);
//   fs.openByOther("C:\\Tools\\a.log", FileAccess::write);   // sharingViolation while shared read-only

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/win/files/file_port.h"

namespace korvel::platform::win::sim {

enum class FileOp { createNew, openForAppend, write, flush, close, remove, moveReplace };

// What an open asks to do with the file.
enum class FileAccess { read, write };

class SimFileSystem {
 public:
  SimFileSystem() = default;
  explicit SimFileSystem(SimHost&) {}

  void addFolder(const std::string& folder);
  void denyWrites(const std::string& folder);
  void putFile(const std::string& path, std::vector<std::uint8_t> bytes);
  std::optional<std::vector<std::uint8_t>> read(const std::string& path) const;
  bool exists(const std::string& path) const;
  // Files directly in `folder`, as stored.
  std::vector<std::string> filesIn(const std::string& folder) const;
  // The next `count` calls of `op` fail with `error`.
  void failNext(FileOp op, FileError error, int count = 1);
  // write() hands over at most this many bytes per call (0: all).
  void setWriteChunk(std::size_t bytes);
  void setWritableByNonAdministrators(const std::string& folder, bool writable);
  // What an open of `path` by another process would get from the share modes of the opens
  // the port holds: none, or sharingViolation. Ownership and folders are not judged here.
  FileError openByOther(const std::string& path, FileAccess access) const;

  // The port's operations (handles are names of open files).
  FileError create(const std::string& path);
  FileError openAppend(const std::string& path, FileShare share);
  FileError closeAppend(const std::string& path);
  WriteResult write(const std::string& path, std::span<const std::uint8_t> bytes);
  FileError flush(const std::string& path);
  FileError close(const std::string& path);
  FileError remove(const std::string& path);
  FileError moveReplace(const std::string& from, const std::string& to);
  bool isWritableByNonAdministrators(const std::string& folder) const;

 private:
  static std::string keyOf(const std::string& path);
  std::optional<FileError> injected(FileOp op);

  mutable std::mutex _mutex;
  std::set<std::string> _folders;
  std::set<std::string> _readOnlyFolders;
  std::set<std::string> _openToEveryone;
  std::map<std::string, std::pair<std::string, std::vector<std::uint8_t>>> _files;  // key -> (path, bytes)
  std::set<std::string> _open;
  // Opens for appending: the share mode they all grant and how many there are.
  std::map<std::string, std::pair<FileShare, int>> _appending;
  std::map<FileOp, std::pair<FileError, int>> _failures;
  std::size_t _writeChunk = 0;
};

}  // namespace korvel::platform::win::sim
