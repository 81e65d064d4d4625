#pragma once

// PipeError: why a pipe operation failed, as the control pipe server reports it.

#include <cstdint>
#include <string>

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
  // The system's own code: a Win32 error code in the sim, errno on Linux.
  std::uint32_t code = 0;
  // Readable text for messages and logs ("windows error 5", "Permission denied (errno 13)").
  std::string text;

  friend bool operator==(const PipeError&, const PipeError&) = default;
};

// "windows error " followed by the code as an unsigned decimal number.
std::string WindowsErrorText(std::uint32_t code);

// The Win32 codes the sim reports.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorBrokenPipe = 109;
inline constexpr std::uint32_t kErrorPipeNotConnected = 233;
inline constexpr std::uint32_t kErrorOperationAborted = 995;

}  // namespace korvel::platform::win
