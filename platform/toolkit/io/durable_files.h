#pragma once

// What app code needs of the operating system to make a file write durable, without
// including an OS header itself:
//
//   std::FILE* f = std::fopen(tmp, "wb"); ... std::fwrite(...);
//   if (auto ec = flushToDisk(f)) ...;         // the bytes are on the disk, not in a cache
//   std::filesystem::rename(tmp, target);
//   if (auto ec = syncFolder(folder)) ...;     // ... and so is the rename
//
// currentProcessId() names this process in temporary file names.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace korvel::toolkit::io {

// Flushes the stream's buffer and then the file's data to the disk. An empty error code on
// success.
std::error_code flushToDisk(std::FILE* file);

// Writes the folder's entries (a rename or a new file in it) through to the disk.
std::error_code syncFolder(const std::filesystem::path& folder);

std::uint64_t currentProcessId();

}  // namespace korvel::toolkit::io
