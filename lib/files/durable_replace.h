#pragma once

// Replacing a file so that a crash leaves the old content or the new one, never a mix, and
// so that a file holding a secret never exists with looser permissions than its own:
//
//   if (auto ec = replaceFile(target, text, {.mode = kOwnerOnly})) ...;
//
// which is, step by step (for callers that act between the steps):
//
//   writeNewFile(temporary, text, mode);   // a new file made with mode, written, on the disk
//   renameDurably(temporary, target);      // moved over the target; the rename on the disk too
//
// A file is created with its final mode in the same call that makes it (the process's umask
// can narrow the mode, never widen it), so there is no moment at which another local user
// could open it. A leftover of the temporary's name is removed first instead of being
// reused: a descriptor someone holds on it never sees the new bytes.

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace korvel::files {

using FileMode = std::filesystem::perms;

// Read and write for the file's owner, nothing for anyone else (0600).
inline constexpr FileMode kOwnerOnly = FileMode::owner_read | FileMode::owner_write;

// A file made by createNewFile, open for writing only, at its start. Closes on destruction.
class NewFile {
 public:
  NewFile() = default;
  ~NewFile();
  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&& other) noexcept;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  bool isOpen() const { return _fd >= 0; }
  // Writes what the system takes in one call (possibly fewer bytes than given).
  std::error_code writeSome(std::string_view bytes, std::size_t& written);
  std::error_code writeAll(std::string_view bytes);
  // The file's data on the disk, not in a cache.
  std::error_code flushToDisk();
  // Idempotent; a failed close still gives the descriptor up.
  std::error_code close();

 private:
  friend std::error_code createNewFile(const std::filesystem::path& path, FileMode mode, NewFile& file);
  int _fd = -1;
};

// Creates path only when nothing has that name (a link at path counts, and is not
// followed), with mode. std::errc::file_exists when the name is taken.
std::error_code createNewFile(const std::filesystem::path& path, FileMode mode, NewFile& file);

// A new file at path, made with mode, holding bytes, flushed to the disk and closed. An entry
// already at path is removed first. On a failure the file is removed again.
std::error_code writeNewFile(const std::filesystem::path& path, std::string_view bytes, FileMode mode);

// Moves from over to in one step (replacing to; a link at to is replaced, not followed),
// then writes the folder's entries through to the disk. An error of either step is returned.
std::error_code renameDurably(const std::filesystem::path& from, const std::filesystem::path& to);

// Takes from the regular file at path every permission that mode does not grant (a link at
// path is not followed). For files made by an older build, or kept by a rename, whose mode
// was looser than the caller's.
std::error_code narrowMode(const std::filesystem::path& path, FileMode mode);

struct ReplaceOptions {
  FileMode mode = kOwnerOnly;
  // In the target's folder, so that the rename stays on one file system; empty: the
  // target's path followed by ".tmp".
  std::filesystem::path temporary;
};

// The durable replace: writeNewFile of the temporary, then renameDurably over the target. On
// any failure the temporary is removed and the target keeps its old content.
std::error_code replaceFile(const std::filesystem::path& target, std::string_view bytes,
                            const ReplaceOptions& options = {});

}  // namespace korvel::files
