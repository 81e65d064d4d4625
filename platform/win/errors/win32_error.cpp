/*
 * Turns numeric Win32 codes into text, either as the system's own sentence or as a plain number.
 * SystemMessage looks the code up in a fixed table, and Win32ErrorText builds on it, falling back
 * to the number when there is no sentence to show.
 */
#include "platform/win/errors/win32_error.h"

#include <map>

#include "lib/text/trim.h"

namespace korvel::platform::win {

// The table is built once, at the first call, and callers get a copy of the entry. It holds fewer
// codes than Win32Error lists: 50, for one, gives nullopt.
std::optional<std::string> SystemMessage(std::uint32_t code) {
  static const std::map<std::uint32_t, std::string> kMessages = {
      {0, "The operation completed successfully.\r\n"},
      {2, "The system cannot find the file specified.\r\n"},
      {3, "The system cannot find the path specified.\r\n"},
      {5, "Access is denied.\r\n"},
      {6, "The handle is invalid.\r\n"},
      {13, "The data is invalid.\r\n"},
      {31, "A device attached to the system is not functioning.\r\n"},
      {80, "The file exists.\r\n"},
      {87, "The parameter is incorrect.\r\n"},
      {112, "There is not enough space on the disk.\r\n"},
      {145, "The directory is not empty.\r\n"},
      {183, "Cannot create a file when that file already exists.\r\n"},
      {1060, "The specified service does not exist as an installed service.\r\n"},
      {1223, "The operation was canceled by the user.\r\n"},
      {1300, "Not all privileges or groups referenced are assigned to the caller.\r\n"},
      {1307, "This security ID may not be assigned as the owner of this object.\r\n"},
      {1313, "A specified privilege does not exist.\r\n"},
      {1338, "The security descriptor structure is invalid.\r\n"},
      {1460, "This operation returned because the timeout period expired.\r\n"},
  };
  if (auto it = kMessages.find(code); it != kMessages.end()) {
    return it->second;
  }
  return std::nullopt;
}

// The code is unsigned, so large ones do not turn negative: 0x80320025 is written "windows error
// 2150760485".
std::string WindowsErrorText(std::uint32_t code) { return "windows error " + std::to_string(code); }

std::string Win32ErrorText(std::uint32_t code) {
  if (auto message = SystemMessage(code)) {
    // A view into message, which lives until the end of the outer if. 87 becomes "The parameter is
    // incorrect. (87)", with the line break cut off ahead of the number.
    const std::string_view trimmed = text::trimEnd(*message);
    if (!trimmed.empty()) {
      return std::string(trimmed) + " (" + std::to_string(code) + ")";
    }
  }
  // Reached when there is no message, or one with nothing left after trimming: 50 gives "Win32
  // error 50".
  return "Win32 error " + std::to_string(code);
}

}  // namespace korvel::platform::win
