#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/utils/file_system.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

enum class FileOp { status, read, write, rename, remove, narrowMode, createDirectories, list, canonical };

// A file system in memory for tests: files with their texts and times, folders, and
// faults on demand. Paths are compared as texts; a file's folder is its parent path.
//
//   MemoryFileSystem files(clock);
//   files.put("/p/a.json", "{}");
//   files.failNext(FileOp::rename, "a.json", 3);   // the next 3 renames touching a.json fail
//   files.hold(FileOp::write);                     // writes wait until release()
//
// Used on the executor's thread; the object must outlive the operations it answered.
class MemoryFileSystem final : public FileSystem {
 public:
  explicit MemoryFileSystem(const time::Clock& clock) : _clock(clock) {}

  toolkit::async::Future<FileStatus> status(std::string path) override;
  toolkit::async::Future<std::string> readAll(std::string path) override;
  toolkit::async::Future<void> writeAndFlush(std::string path, std::string bytes, FileMode mode) override;
  toolkit::async::Future<void> rename(std::string from, std::string to) override;
  // A write of the temporary and a rename, each with its own faults and holds.
  toolkit::async::Future<void> replace(std::string target, std::string bytes, std::string temporary,
                                       FileMode mode) override;
  toolkit::async::Future<void> remove(std::string path) override;
  toolkit::async::Future<void> narrowMode(std::string path, FileMode mode) override;
  toolkit::async::Future<void> createDirectories(std::string path) override;
  toolkit::async::Future<std::vector<DirectoryEntry>> list(std::string folder) override;
  toolkit::async::Future<std::string> canonical(std::string path) override;

  // Setting up and looking.
  void put(const std::string& path, std::string text);
  void putWithTime(const std::string& path, std::string text, time::WallTime modified);
  std::optional<std::string> text(const std::string& path) const;
  bool exists(const std::string& path) const { return _files.count(path) != 0; }
  // The mode the file was made with (put() makes files kOwnerOnly).
  std::optional<FileMode> mode(const std::string& path) const;
  // The names of the files directly in folder, sorted.
  std::vector<std::string> names(const std::string& folder) const;

  // Faults: the next `times` operations of this kind whose path (either path of a rename)
  // contains `fragment` fail with a FileSystemException.
  void failNext(FileOp op, std::string fragment, int times = 1);
  // Every operation of this kind fails until cleared.
  void failAlways(FileOp op, std::string fragment);
  void clearFaults();

  // Holding: operations of this kind wait until release() lets all waiting ones go.
  void hold(FileOp op) { _held.insert(op); }
  void release();
  std::size_t waitingCount() const { return _waiting.size(); }

  // Every operation asked for, in order, with its path ("from -> to" for a rename).
  const std::vector<std::pair<FileOp, std::string>>& calls() const { return _calls; }
  // Every file made (writeAndFlush, and the temporary of a replace), with its mode, in order.
  const std::vector<std::pair<std::string, FileMode>>& madeFiles() const { return _made; }
  std::size_t count(FileOp op, const std::string& fragment = "") const;

 private:
  struct File {
    std::string text;
    time::WallTime modified;
    FileMode mode = kOwnerOnly;
  };
  struct Fault {
    FileOp op;
    std::string fragment;
    int remaining;  // negative: always
  };

  // Records the call, waits while the kind is held and throws an injected fault.
  toolkit::async::Task<> enter(FileOp op, std::string path);
  void throwFault(FileOp op, const std::string& path);

  toolkit::async::Task<FileStatus> doStatus(std::string path);
  toolkit::async::Task<std::string> doRead(std::string path);
  toolkit::async::Task<> doWrite(std::string path, std::string bytes, FileMode mode);
  toolkit::async::Task<> doReplace(std::string target, std::string bytes, std::string temporary, FileMode mode);
  toolkit::async::Task<> doRename(std::string from, std::string to);
  toolkit::async::Task<> doRemove(std::string path);
  toolkit::async::Task<> doNarrowMode(std::string path, FileMode mode);
  toolkit::async::Task<> doCreateDirectories(std::string path);
  toolkit::async::Task<std::vector<DirectoryEntry>> doList(std::string folder);
  toolkit::async::Task<std::string> doCanonical(std::string path);

  const time::Clock& _clock;
  std::map<std::string, File> _files;
  std::set<std::string> _folders;
  std::vector<Fault> _faults;
  std::set<FileOp> _held;
  std::vector<toolkit::async::Completer<void>> _waiting;
  std::vector<std::pair<FileOp, std::string>> _calls;
  std::vector<std::pair<std::string, FileMode>> _made;
};

}  // namespace korvel::app
