#pragma once

// What the owner lookup reads of the system: the owner tables and a process's image path;
// a source that also knows process start times is a Starts as well, which lets the lookup
// notice a process id reused during a read.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/runtime/result.h"
#include "native/draxo/appowner/socket.h"

namespace korvel::core::appowner {

class Source {
 public:
  virtual ~Source() = default;
  // Every TCP and UDP socket of the system with its owning process, IPv4 then IPv6.
  virtual runtime::Result<std::vector<Socket>> Sockets() = 0;
  // The process's executable path, or "" when it cannot be read.
  virtual std::string ImagePath(std::uint32_t pid) = 0;
};

class Starts {
 public:
  virtual ~Starts() = default;
  // The process's start time in the system's own units, or nothing when it cannot be read.
  virtual std::optional<std::uint64_t> Started(std::uint32_t pid) = 0;
};

}  // namespace korvel::core::appowner
