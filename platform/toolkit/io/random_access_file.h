#pragma once

// RandomAccessFile: an open file read and written at explicit offsets, for stores that
// append to a file, repair its tail and read it back in bounded chunks:
//
//   RandomAccessFile f;
//   if (auto ec = openReadWrite(path, kOwnerOnly, f)) ...;   // made with the mode if absent
//   std::uint64_t length = 0; f.length(length);
//   f.writeAt(length, "line\n"); f.flushToDisk();
//   std::size_t got = 0; f.readAt(offset, buffer, got);      // 0 bytes at the end
//
// A file that does not exist is created with `mode` from its first byte; an existing file
// keeps its own mode. A link at the path is not followed. Closes on destruction.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

#include "lib/files/durable_replace.h"

namespace korvel::toolkit::io {

class RandomAccessFile {
 public:
  RandomAccessFile() = default;
  ~RandomAccessFile();
  RandomAccessFile(RandomAccessFile&& other) noexcept;
  RandomAccessFile& operator=(RandomAccessFile&& other) noexcept;
  RandomAccessFile(const RandomAccessFile&) = delete;
  RandomAccessFile& operator=(const RandomAccessFile&) = delete;

  bool isOpen() const { return _fd >= 0; }
  std::error_code length(std::uint64_t& bytes) const;
  // Reads up to buffer.size() bytes at offset; `read` 0 at the end of the file.
  std::error_code readAt(std::uint64_t offset, std::span<char> buffer, std::size_t& read) const;
  // Writes every byte at offset.
  std::error_code writeAt(std::uint64_t offset, std::string_view bytes);
  std::error_code truncate(std::uint64_t length);
  // The file's data on the disk, not in a cache.
  std::error_code flushToDisk();
  // Idempotent; a failed close still gives the descriptor up.
  std::error_code close();

 private:
  friend std::error_code openReadWrite(const std::filesystem::path& path, files::FileMode mode, RandomAccessFile& file);
  friend std::error_code openReadOnly(const std::filesystem::path& path, RandomAccessFile& file);
  int _fd = -1;
};

// Opens path for reading and writing, creating it with mode when absent.
std::error_code openReadWrite(const std::filesystem::path& path, files::FileMode mode, RandomAccessFile& file);
// Opens an existing path for reading only; std::errc::no_such_file_or_directory when absent.
std::error_code openReadOnly(const std::filesystem::path& path, RandomAccessFile& file);

}  // namespace korvel::toolkit::io
