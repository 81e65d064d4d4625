#pragma once

// What app code needs of the operating system to make a file write durable, without
// including an OS header itself. Replacing a file goes through durable_replace.h, which
// builds on these:
//
//   if (auto ec = flushToDisk(f)) ...;         // a stream's bytes are on the disk, not in a cache
//   if (auto ec = syncFolder(folder)) ...;     // ... and so is a rename in the folder
//
// currentProcessId() names this process in temporary file names.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace korvel::files {

// Flushes the stream's buffer and then the file's data to the disk. An empty error code on
// success.
std::error_code flushToDisk(std::FILE* file);

// Writes the folder's entries (a rename or a new file in it) through to the disk.
std::error_code syncFolder(const std::filesystem::path& folder);

std::uint64_t currentProcessId();

}  // namespace korvel::files
