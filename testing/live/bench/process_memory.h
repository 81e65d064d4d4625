#pragma once

// The memory a running process holds: its resident set (VmRSS of /proc/<pid>/status).

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace korvel::testing::live {

// Bytes resident now; nullopt when the process is gone or its status unreadable.
std::optional<std::uint64_t> processResidentBytes(pid_t pid);

}  // namespace korvel::testing::live
