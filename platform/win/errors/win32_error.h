#pragma once

// Win32Error: the one table of the Win32 result codes (GetLastError values) that the host
// port reports, and the text they are written with.
//
//   PipeError{PipeError::Kind::accessDenied, code(Win32Error::accessDenied),
//             WindowsErrorText(Win32Error::accessDenied)};         // "windows error 5"
//
// Only the codes some part of the port gives or tells apart are listed.

#include <cstdint>
#include <string>

namespace korvel::platform::win {

enum class Win32Error : std::uint32_t {
  fileNotFound = 2,        // ERROR_FILE_NOT_FOUND: no such file, pipe or task
  pathNotFound = 3,        // ERROR_PATH_NOT_FOUND: no such folder
  accessDenied = 5,        // ERROR_ACCESS_DENIED
  brokenPipe = 109,        // ERROR_BROKEN_PIPE: the other end of a pipe closed
  pipeNotConnected = 233,  // ERROR_PIPE_NOT_CONNECTED: no client on this pipe instance
};

constexpr std::uint32_t code(Win32Error error) { return static_cast<std::uint32_t>(error); }

// "windows error " followed by the code as an unsigned decimal number.
std::string WindowsErrorText(std::uint32_t code);
inline std::string WindowsErrorText(Win32Error error) { return WindowsErrorText(code(error)); }

}  // namespace korvel::platform::win
