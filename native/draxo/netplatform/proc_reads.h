#pragma once

// What /proc tells about processes: a process's executable, its start time, and which
// process holds a socket (by the socket's inode).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace korvel::core::netplatform {

// The process's executable path (the target of <procRoot>/<pid>/exe); "" when unreadable.
std::string processImagePath(const std::string& procRoot, std::uint32_t pid);

// The process's start time in clock ticks after boot (field 22 of <procRoot>/<pid>/stat).
std::optional<std::uint64_t> processStartTime(const std::string& procRoot, std::uint32_t pid);
// The same field from the text of a stat file.
std::optional<std::uint64_t> parseStartTime(std::string_view stat);
// The CPU time the process used so far, user plus system, in clock ticks (fields 14 and 15).
std::optional<std::uint64_t> processCpuTicks(const std::string& procRoot, std::uint32_t pid);
// A numeric field (counted from 1, as proc(5) does) of the text of a stat file; the command
// name may hold any bytes, so the fields are counted after its closing parenthesis.
std::optional<std::uint64_t> parseStatField(std::string_view stat, int field);

// For each wanted inode, the first process (in the order /proc lists them) holding a
// descriptor on that socket. Stops when all are found or after maxDescriptors entries.
std::unordered_map<std::uint64_t, std::uint32_t> socketOwners(const std::string& procRoot,
                                                              const std::unordered_set<std::uint64_t>& wanted,
                                                              std::size_t maxDescriptors = 1u << 20);

}  // namespace korvel::core::netplatform
