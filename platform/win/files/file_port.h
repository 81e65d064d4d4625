#pragma once

// The file operations of writing a document safely: create a new file exclusively, write,
// flush to disk, close, delete, move over a target with write-through; open a log for
// appending with a share mode; and whether a folder is open to writing by users who are not
// administrators.
//
//   auto files = makeLinuxFilePort();
//   auto created = files->createNew(tmp);             // fails with FileError::exists
//   created.file->write(bytes);  created.file->flush();  created.file->close();
//   files->moveReplace(tmp, target);                  // replaced in one step, on disk
//
// Paths are UTF-8 texts: native paths on Linux, Windows paths ("C:\Users\...") in the sim.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace korvel::platform::win {

namespace sim {
class SimHost;
}

enum class FileError {
  none,
  exists,        // createNew: the name is taken
  notFound,      // the file or its folder does not exist
  accessDenied,  // no permission
  ioError,       // the device failed (disk full, ...)
  sharingViolation,  // another open of the file does not share the access asked for
};

// What other opens of a file may do while this one holds it open (the share mode).
enum class FileShare {
  none,       // nothing: no other open at all
  read,       // others may read it; writing, deleting and renaming it are refused
  readWrite,  // others may read and write it; deleting and renaming are refused
};

struct WriteResult {
  FileError error = FileError::none;
  std::size_t written = 0;
};

// An open file, written from the start. close() is idempotent; the destructor closes.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Writes some of `bytes` (possibly fewer than asked) and says how many.
  virtual WriteResult write(std::span<const std::uint8_t> bytes) = 0;
  // Flushes the file's buffers to the disk.
  virtual FileError flush() = 0;
  virtual FileError close() = 0;
};

// The first bytes of a file, at most as many as asked for.
struct ReadResult {
  FileError error = FileError::none;
  std::vector<std::uint8_t> bytes;
  // The file holds more than was read.
  bool truncated = false;
};

struct CreateResult {
  FileError error = FileError::none;
  std::unique_ptr<WritableFile> file;  // set when error is none
};

class FilePort {
 public:
  virtual ~FilePort() = default;

  // Creates `path` for writing only if no file has that name; no sharing, normal attributes.
  // Linux: readable and writable by its owner alone (0600) from the moment it exists.
  virtual CreateResult createNew(const std::string& path) = 0;
  // Opens `path` for appending, creating it when missing: every write goes to the end.
  // `share` says what others may do meanwhile; an open that others' share modes refuse
  // fails with sharingViolation. Linux has no share modes: there `share` is not enforced.
  virtual CreateResult openForAppend(const std::string& path, FileShare share) = 0;
  virtual FileError remove(const std::string& path) = 0;
  // Reads at most `maxBytes` from the start of `path`, letting others read, write and
  // delete it meanwhile (a log another program is writing).
  virtual ReadResult readUpTo(const std::string& path, std::size_t maxBytes) = 0;
  // Moves `from` to `to` in one step, replacing an existing `to`; returns once the move is
  // on disk (Linux: rename, then fsync of the folder).
  virtual FileError moveReplace(const std::string& from, const std::string& to) = 0;
  // Whether users other than administrators can change what lies in `folder` (create,
  // replace or rename its entries), through the folder itself or a folder above it.
  // Linux: the folder or a parent up to "/" is writable by its group or others (a sticky
  // folder counts only for entries that others own) or is owned by a user other than root
  // and the process's own user. A folder that cannot be inspected counts as writable.
  virtual bool isWritableByNonAdministrators(const std::string& folder) = 0;
};

std::unique_ptr<FilePort> makeLinuxFilePort();
// Over the host's SimFileSystem facet (sim_file_system.h).
std::unique_ptr<FilePort> makeSimFilePort(sim::SimHost& host);

}  // namespace korvel::platform::win
