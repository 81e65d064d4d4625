#pragma once

// PipeError: why a pipe operation failed, as the control pipe server reports it.

#include <cstdint>
#include <string>

#include "platform/win/errors/win32_error.h"

namespace korvel::platform::win {

struct PipeError {
  enum class Kind {
    // Opening was refused: the name is served by another process already (a first instance
    // that is not the first), or the caller may not open it.
    accessDenied,
    // No pipe of that name exists.
    notFound,
    // The other end went away (broken pipe).
    disconnected,
    other,
  };

  Kind kind = Kind::other;
  // The system's own code: a Win32 error code (win32_error.h) in the sim, errno on Linux.
  std::uint32_t code = 0;
  // Readable text for messages and logs ("windows error 5", "Permission denied (errno 13)").
  std::string text;

  friend bool operator==(const PipeError&, const PipeError&) = default;
};

}  // namespace korvel::platform::win
