#pragma once

// FileSystem: the app's file operations, asynchronous so that an implementation may take
// its time (or, in tests, be held and failed on purpose) without blocking the event loop.
//
//   FileStatus s = co_await files.status(path);            // never follows a final link
//   std::string text = co_await files.readAll(path);
//   co_await files.replace(target, text, tmp, kOwnerOnly);  // the durable replace
//   co_await files.writeAndFlush(tmp, text, kOwnerOnly);    // or its steps: a new file, flushed,
//   co_await files.rename(tmp, target);                     // then moved over target
//
// Files are made with the mode the caller gives from their first byte (kOwnerOnly for
// anything that holds a token, a key or a configuration).
//
// Every failure is a FileSystemException naming the operation and the path. Paths are
// UTF-8 texts in the platform's form.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"
#include "lib/files/durable_replace.h"

namespace korvel::app {

using files::FileMode;
using files::kOwnerOnly;

class FileSystemException : public toolkit::async::AppException {
 public:
  FileSystemException(std::string operation, std::string path, std::string reason);

  const std::string& operation() const { return _operation; }
  const std::string& path() const { return _path; }

 private:
  std::string _operation;
  std::string _path;
};

enum class FileKind { none, regular, directory, symlink, other };

struct FileStatus {
  FileKind kind = FileKind::none;
  time::WallTime modified{};
  // Bytes of a regular file (0 for anything else).
  std::uint64_t size = 0;

  bool exists() const { return kind != FileKind::none; }
};

struct DirectoryEntry {
  std::string name;  // the entry's name inside the folder, no path
  FileStatus status;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The entry at path itself (a link is reported as a link); kind none when absent.
  virtual toolkit::async::Future<FileStatus> status(std::string path) = 0;
  virtual toolkit::async::Future<std::string> readAll(std::string path) = 0;
  // Makes a new file at path with mode (an entry already at path is removed first, so the
  // file has its mode from its first moment), writes the bytes, flushes them to the disk and
  // closes; on a failure the file is removed and the error passed on.
  virtual toolkit::async::Future<void> writeAndFlush(std::string path, std::string bytes, FileMode mode) = 0;
  // Moves from over to, replacing what is at to (a link at to is replaced, not followed); the
  // rename reaches the disk too.
  virtual toolkit::async::Future<void> rename(std::string from, std::string to) = 0;
  // The durable replace (platform/toolkit/io): writeAndFlush of temporary (in target's
  // folder) with mode, then rename over target. On a failure the temporary is removed and
  // target keeps what it held.
  virtual toolkit::async::Future<void> replace(std::string target, std::string bytes, std::string temporary,
                                               FileMode mode) = 0;
  virtual toolkit::async::Future<void> remove(std::string path) = 0;
  // Takes from the file every permission that mode does not grant (files::narrowMode).
  virtual toolkit::async::Future<void> narrowMode(std::string path, FileMode mode) = 0;
  // Creates the folder and its missing parents; an existing folder is fine.
  virtual toolkit::async::Future<void> createDirectories(std::string path) = 0;
  // The folder's entries, not recursively, in no particular order.
  virtual toolkit::async::Future<std::vector<DirectoryEntry>> list(std::string folder) = 0;
  // The final target of a chain of links, as an absolute path with every link and dot
  // resolved; fails when the chain is broken.
  virtual toolkit::async::Future<std::string> canonical(std::string path) = 0;
};

// The folder part of a path ("" for a bare name) and the joining of a folder and a name.
std::string parentPath(const std::string& path);
std::string fileName(const std::string& path);
std::string joinPath(const std::string& folder, const std::string& name);

// Removes what is at path if anything is; never fails (a leftover is removed by the next
// write of that name, or by the next pass that looks for it).
toolkit::async::Future<void> removeIfPresent(std::shared_ptr<FileSystem> files, std::string path);

}  // namespace korvel::app
